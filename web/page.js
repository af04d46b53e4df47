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
    setStatus: function(text) {
      if (text) say("VORTANA yükleniyor… " + text.replace(/^Downloading data\.\.\. /, ""));
    },
    onAbort: function() { window.vortanaFailed(); },
    print: function(text) { console.log(text); },
    printErr: function(text) { console.warn(text); }
  };
})();
