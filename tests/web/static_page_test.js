// The page's side of the web path without the web build: nginx serves a small page of the same
// kinds of file (html, js, a WebAssembly module, a data file) from /vortana/web/, and chromium,
// trusting the local stack's certificate and nothing more, loads it, compiles the module by
// streaming (which needs application/wasm), and signs in and out through the services as the
// game's page does: the session only in an HttpOnly cookie, every later call signed in by it.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { Stack, launchBrowser, runTest } = require("./harness");

// (module (func (export "add") (param i32 i32) (result i32) local.get 0 local.get 1 i32.add))
const ADD_WASM = Buffer.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x07, 0x01, 0x60, 0x02, 0x7f, 0x7f, 0x01,
  0x7f, 0x03, 0x02, 0x01, 0x00, 0x07, 0x07, 0x01, 0x03, 0x61, 0x64, 0x64, 0x00, 0x00, 0x0a, 0x09,
  0x01, 0x07, 0x00, 0x20, 0x00, 0x20, 0x01, 0x6a, 0x0b,
]);

const PAGE_SCRIPT = `"use strict";
async function call(address, method, body, client) {
  const options = {method, credentials: "same-origin", cache: "no-store", redirect: "error",
                   headers: {"Content-Type": "application/json", "X-VG-Client": client}};
  if (method !== "GET") options.body = JSON.stringify(body || {});
  return (await fetch(address, options)).json();
}
(async () => {
  const out = {};
  const module = await WebAssembly.instantiateStreaming(fetch("add.wasm"));
  out.sum = module.instance.exports.add(2, 3);
  out.data = (await (await fetch("assets.data", {cache: "no-store"})).arrayBuffer()).byteLength;
  const account = {username: "Sayfa Oyuncusu", password: "yeterince uzun"};
  out.registered = (await call("/api/index.php?action=register", "POST", account, "vortana-web")).ok;
  const login = await call("/api/index.php?action=login", "POST", account, "pelvo");
  out.login = login.ok === true && typeof login.token === "string" ? login.token.length : -1;
  out.script_cookies = document.cookie;
  out.me = ((await call("/api/index.php?action=me", "GET", null, "pelvo")).user || {}).username;
  out.saved = await call("/vortana/service/preferences", "POST",
                         {version: "0.21.0", tutorial_hidden: true}, "vortana");
  out.listed = await call("/vortana/service/solo", "POST", {version: "0.21.0", action: "list"},
                          "vortana");
  out.logout = (await call("/api/index.php?action=logout", "POST", {}, "pelvo")).ok;
  out.after = (await call("/api/index.php?action=me", "GET", null, "pelvo")).error;
  console.log("STATIC PAGE " + JSON.stringify(out));
})().catch((e) => console.log("STATIC PAGE FAILED " + e));
`;

function writePage(folder) {
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "index.html"),
                   '<!doctype html><meta charset="utf-8"><title>page</title>' +
                   '<script src="page.js"></script>');
  fs.writeFileSync(path.join(folder, "page.js"), PAGE_SCRIPT);
  fs.writeFileSync(path.join(folder, "add.wasm"), ADD_WASM);
  fs.writeFileSync(path.join(folder, "assets.data"), Buffer.alloc(4096, 7));
  // Beside the page in a build folder, never served.
  fs.writeFileSync(path.join(folder, "CMakeCache.txt"), "not for the web");
}

// Opens the page and waits for its one report line; null when none came.
async function pageReport(context, url) {
  const page = await context.newPage();
  const responses = new Map();
  page.on("response", (r) => responses.set(new URL(r.url()).pathname, r));
  const line = new Promise((resolve) => {
    page.on("console", (m) => {
      if (m.text().startsWith("STATIC PAGE")) resolve(m.text());
    });
  });
  let loadError = null;
  await page.goto(url).catch((e) => { loadError = String(e); });
  const text = loadError ? null : await Promise.race([
    line, new Promise((resolve) => setTimeout(() => resolve(null), 20000)),
  ]);
  return { page, responses, text, loadError };
}

runTest(async (t) => {
  const pageDir = fs.mkdtempSync(path.join(os.tmpdir(), "vortana-static-page-"));
  writePage(pageDir);
  const stack = await new Stack({ webDir: pageDir }).start();
  try {
    // Without being told the host's key, the browser refuses the local CA's certificate.
    const untrusting = await launchBrowser();
    try {
      const { loadError } = await pageReport(untrusting.context, `${stack.host}/vortana/web/`);
      t.check(loadError && /CERT|certificate/i.test(loadError),
              `an untold browser refuses the host: ${loadError}`);
    } finally {
      await untrusting.close();
    }

    const browser = await launchBrowser({ keyHash: stack.certificateKeyHash() });
    try {
      const { page, responses, text } = await pageReport(browser.context, `${stack.host}/vortana/web/`);
      t.check(text && text.startsWith("STATIC PAGE {"), `the page reports: ${text}`);
      const out = text && text.startsWith("STATIC PAGE {") ? JSON.parse(text.slice(12)) : {};
      t.check(out.sum === 5, "the module compiles by streaming and runs");
      t.check(out.data === 4096, "the data file arrives whole");
      t.check(out.registered === true && out.login === 64, `the page signs in: ${JSON.stringify(out)}`);
      t.check(out.script_cookies === "", `the page's script sees no cookie: "${out.script_cookies}"`);
      t.check(out.me === "Sayfa Oyuncusu", `"me" is signed in by the cookie alone: ${out.me}`);
      t.check(out.saved && out.saved.tutorial_hidden === true, "a change by the page is taken");
      t.check(out.listed && out.listed.ok === true && Array.isArray(out.listed.rooms),
              "the saved matches are listed");
      t.check(out.logout === true && out.after === "unauthorized", "sign-out ends the cookie session");

      const cookies = await browser.context.cookies(stack.host + "/api/index.php");
      t.check(cookies.every((c) => c.name !== "vortana_session" || c.value === ""),
              "no session cookie is left after the sign-out");

      const type = (p) => (responses.get(p) ? responses.get(p).headers()["content-type"] : "none");
      t.check(type("/vortana/web/add.wasm") === "application/wasm", "the module is application/wasm");
      t.check(type("/vortana/web/page.js").startsWith("text/javascript"), "the script is javascript");
      t.check(type("/vortana/web/").startsWith("text/html"), "the page is html");
      const caching = responses.get("/vortana/web/page.js").headers()["cache-control"];
      t.check(caching === "no-cache", `the page's files are revalidated on every load: ${caching}`);

      // Asked from the page itself, which trusts the host as the game's page does.
      const fetched = (address) => page.evaluate(async (a) => {
        const r = await fetch(a, { cache: "no-store" });
        return { status: r.status, text: await r.text() };
      }, address);
      t.check((await fetched("CMakeCache.txt")).status === 404,
              "other files of the page folder are not served");
      t.check((await fetched("qa-fixture.json")).status === 404,
              "no fixture is served until the harness puts one there");
      stack.writeBesidePage("qa-fixture.json", '{"code": "ABCDEF"}');
      const fixture = await fetched("qa-fixture.json");
      t.check(fixture.status === 200 && JSON.parse(fixture.text).code === "ABCDEF",
              "the fixture the harness writes is served beside the page");
    } finally {
      await browser.close();
    }
  } finally {
    const { ok, left } = stack.stop();
    t.check(ok, "scripts/services stop succeeds");
    t.check(left.length === 0, `no process is left: ${JSON.stringify(left)}`);
    fs.rmSync(pageDir, { recursive: true, force: true });
  }
});
