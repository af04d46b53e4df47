// The page around the web build: it mounts the browser's persistent storage on the game's data
// folder before the program starts, shows the loading line, and keeps the browser's own menus
// off the canvas.
"use strict";

(function() {
  var DATA = "/home/web_user/.local/share/vortana";
  var canvas = document.getElementById("canvas");
  var loading = document.getElementById("loading");

  function say(text, failed) {
    loading.textContent = text;
    loading.className = failed ? "failed" : "";
    loading.style.display = text ? "" : "none";
  }

  canvas.addEventListener("contextmenu", function(e) { e.preventDefault(); });
  canvas.addEventListener("mousedown", function() { canvas.focus(); });

  window.vortanaStarted = function() { say(""); };
  window.vortanaFailed = function() { say("VORTANA başlatılamadı.", true); };
  window.vortanaEnded = function() { say("VORTANA kapandı. Yeniden başlatmak için sayfayı yenileyin."); };

  window.Module = {
    canvas: canvas,
    // Saves of earlier visits come back from the browser's storage before main runs.
    preRun: [function() {
      FS.mkdirTree(DATA);
      FS.mount(IDBFS, {}, DATA);
      addRunDependency("vortana-storage");
      FS.syncfs(true, function(err) {
        if (err) console.warn("VORTANA: the browser's storage could not be read", err);
        removeRunDependency("vortana-storage");
      });
    }],
    // The loader's own lines: only the download's progress is shown, as "(bytes/total)".
    setStatus: function(text) {
      var progress = /\((\d+)\/(\d+)\)/.exec(text || "");
      if (progress) {
        var percent = Math.floor(100 * Number(progress[1]) / Math.max(1, Number(progress[2])));
        say("VORTANA yükleniyor… %" + percent);
      }
    },
    onAbort: function() { window.vortanaFailed(); },
    print: function(text) { console.log(text); },
    printErr: function(text) { console.warn(text); }
  };
})();
