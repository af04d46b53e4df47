// What every browser test of the web build shares: the local stack (scripts/services: nginx
// with TLS from its own CA in front of vortana-services) on free ports in a throw-away data
// folder, and Debian's chromium, headless in a fresh profile, trusting that stack's certificate
// alone. Settings come from the environment CTest sets:
//   VORTANA_SERVICES_SCRIPT  scripts/services
//   VORTANA_SERVICES_BIN     vortana-services (its vortana-room beside it unless VORTANA_ROOM_BIN)
//   VORTANA_CHROMIUM         the browser (default: chromium on PATH)
//   VORTANA_ART_REVIEW       the folder review pictures go to
"use strict";

const childProcess = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");

// The exit code CTest counts as a skipped test.
const SKIP = 77;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function findOnPath(name) {
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir || ".", name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch (_) {
      // not here
    }
  }
  return null;
}

// The processes whose command line names the folder (the services, nginx and the rooms).
function processesNaming(folder) {
  const found = [];
  for (const pid of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    let line;
    try {
      line = fs.readFileSync(`/proc/${pid}/cmdline`).toString().replace(/\0/g, " ");
    } catch (_) {
      continue;
    }
    if (line.includes(folder) && Number(pid) !== process.pid) found.push({ pid: Number(pid), line });
  }
  return found;
}

class Stack {
  // `webDir` is the page folder nginx serves at /vortana/web/.
  constructor({ webDir, roomBin } = {}) {
    this.script = process.env.VORTANA_SERVICES_SCRIPT;
    this.binary = process.env.VORTANA_SERVICES_BIN;
    if (!this.script || !this.binary) throw new Error("VORTANA_SERVICES_SCRIPT and _BIN are needed");
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), "vortana-web-"));
    this.data = path.join(this.folder, "data");
    this.webDir = webDir;
    this.roomBin = roomBin || process.env.VORTANA_ROOM_BIN || "";
  }

  async start() {
    this.httpsPort = await freePort();
    const servicesPort = await freePort();
    const roomLow = 29500 + Math.floor(Math.random() * 100) * 4;
    this.env = {
      ...process.env,
      VORTANA_DATA: this.data,
      VORTANA_HTTPS_PORT: String(this.httpsPort),
      VORTANA_SERVICES_PORT: String(servicesPort),
      VORTANA_SERVICES_BIN: this.binary,
      VORTANA_HASH_COST: "test",
      VORTANA_ROOM_PORTS: `${roomLow}-${roomLow + 3}`,
      ASAN_OPTIONS: "detect_leaks=0",
    };
    if (this.webDir) this.env.VORTANA_WEB_DIR = this.webDir;
    if (this.roomBin) this.env.VORTANA_ROOM_BIN = this.roomBin;
    const started = this.run("start");
    if (started.status !== 0) {
      throw new Error(`scripts/services start failed:\n${started.stdout}${started.stderr}`);
    }
    this.host = `https://localhost:${this.httpsPort}`;
    return this;
  }

  run(command) {
    return childProcess.spawnSync(this.script, [command], {
      env: this.env, encoding: "utf8", timeout: 120000,
    });
  }

  // The base64 SHA-256 of the host certificate's public key: what chromium is told to trust.
  certificateKeyHash() {
    const pem = fs.readFileSync(path.join(this.data, "tls", "server.pem"));
    const spki = new crypto.X509Certificate(pem).publicKey.export({ type: "spki", format: "der" });
    return crypto.createHash("sha256").update(spki).digest("base64");
  }

  // A file the QA pages find beside the page ("qa-fixture.json").
  writeBesidePage(name, text) {
    fs.mkdirSync(path.join(this.data, "web"), { recursive: true, mode: 0o700 });
    fs.writeFileSync(path.join(this.data, "web", name), text);
  }

  // Stops the stack and returns the processes it left behind (killed), if any.
  stop() {
    const stopped = this.run("stop");
    const left = processesNaming(this.data);
    for (const { pid } of left) {
      try {
        process.kill(pid, "SIGKILL");
      } catch (_) {
        // already gone
      }
    }
    fs.rmSync(this.folder, { recursive: true, force: true });
    return { ok: stopped.status === 0, left };
  }
}

// Chromium headless in a fresh profile. With `keyHash` it trusts the certificate whose public
// key has that hash and nothing else beyond the system's roots; there is no blanket ignore.
async function launchBrowser({ keyHash } = {}) {
  const executablePath = process.env.VORTANA_CHROMIUM || findOnPath("chromium");
  if (!executablePath) throw new Error("chromium is missing (scripts/setup installs it)");
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vortana-chromium-"));
  const args = [
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync",
  ];
  if (keyHash) args.push(`--ignore-certificate-errors-spki-list=${keyHash}`);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args,
    // The sandbox needs an unprivileged user; as root chromium runs only without it.
    chromiumSandbox: process.getuid() !== 0,
    viewport: { width: 1280, height: 720 },
  });
  const close = async () => {
    await context.close().catch(() => {});
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// The page probe of a page opened with "qa_probe=1": one request through the page-global
// variable, the reply the game gives after its next frame.
let probeNumber = 0;
async function probe(page, ask, timeout = 15000) {
  const id = ++probeNumber;
  await page.evaluate((request) => {
    window.vortana_probe_reply = undefined;
    window.vortana_probe_request = request;
  }, JSON.stringify({ id, ask }));
  const reply = await page.waitForFunction((wanted) => {
    const text = window.vortana_probe_reply;
    if (typeof text !== "string") return null;
    const value = JSON.parse(text);
    return value.id === wanted ? value : null;
  }, id, { timeout, polling: 50 });
  return reply.jsonValue();
}

// Polls `probeOnce` (an async function giving a value or null) until it gives a value.
async function until(what, probeOnce, timeout = 30000, interval = 200) {
  const giveUp = Date.now() + timeout;
  let last = null;
  while (Date.now() < giveUp) {
    last = await probeOnce().catch((e) => { console.log(`(${what}: ${e.message})`); return null; });
    if (last) return last;
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// The page point of a point in the game's screen pixels: the canvas may be drawn larger or
// smaller than the game's screen.
async function pagePoint(page, screen, at) {
  const box = await page.locator("canvas").first().boundingBox();
  return {
    x: box.x + (at[0] * box.width) / screen[0],
    y: box.y + (at[1] * box.height) / screen[1],
  };
}

function artReview(name) {
  const folder = process.env.VORTANA_ART_REVIEW || path.join(os.tmpdir(), "vortana-art-review");
  fs.mkdirSync(folder, { recursive: true });
  return path.join(folder, name);
}

// A test's checks: each one printed, the failures counted, the exit code from them.
class Checks {
  constructor() {
    this.failures = [];
    this.count = 0;
  }
  check(condition, what) {
    this.count += 1;
    if (!condition) {
      this.failures.push(what);
      console.log("FAIL:", what);
    } else {
      console.log("ok:", what);
    }
    return condition;
  }
  finish() {
    console.log(`${this.count - this.failures.length} passed, ${this.failures.length} failed`);
    return this.failures.length ? 1 : 0;
  }
}

// Runs `body(checks)` and exits with its result; a thrown error fails the test.
function runTest(body) {
  const checks = new Checks();
  body(checks)
    .then(() => process.exit(checks.finish()))
    .catch((e) => {
      console.error(e && e.stack ? e.stack : e);
      checks.finish();
      process.exit(1);
    });
}

module.exports = {
  SKIP, Stack, launchBrowser, artReview, runTest, processesNaming, freePort, probe, until, pagePoint,
};
