// The live connection page of the web QA build in the browser, against the real room of the
// local stack: the harness makes a ranked bot match for a fresh account, adds a second one-time
// ticket for the rejoin to the room's configuration, writes "qa-fixture.json" beside the page,
// and waits for the page's lines: the first building, the automatic reconnect, and
// "WEB LIVE CHECKS: PASS joins=2 building_preserved=true" after the 23 s pause and the 45 s
// that follow it.
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const https = require("https");
const path = require("path");
const { SKIP, Stack, launchBrowser, artReview, runTest } = require("./harness");

const PAGE_DIR = process.env.VORTANA_WEB_PAGE_DIR || "";
const QA_PAGE = process.env.VORTANA_WEB_QA_PAGE || "qa.html";
const PASS = "WEB LIVE CHECKS: PASS joins=2 building_preserved=true";
const VERSION = "0.21.0";

if (!PAGE_DIR || !fs.existsSync(path.join(PAGE_DIR, QA_PAGE))) {
  console.log(`no web QA page at ${path.join(PAGE_DIR || "(unset)", QA_PAGE)}: skipped`);
  process.exit(SKIP);
}

function call(stack, address, body, token) {
  const text = JSON.stringify(body);
  const headers = {
    "Content-Type": "application/json", "Content-Length": Buffer.byteLength(text),
    "X-VG-Client": "vortana",
  };
  if (token) headers["X-VG-Session"] = token;
  return new Promise((resolve, reject) => {
    const request = https.request(stack.host + address, {
      method: "POST", headers, ca: fs.readFileSync(path.join(stack.data, "tls", "ca.pem")),
    }, (reply) => {
      let out = "";
      reply.on("data", (d) => { out += d; });
      reply.on("end", () => {
        let parsed = null;
        try { parsed = JSON.parse(out); } catch (_) { /* not JSON */ }
        resolve({ status: reply.statusCode, body: parsed });
      });
    });
    request.on("error", reject);
    request.end(text);
  });
}

function roomConfigPath(stack, code) {
  return path.join(stack.data, "rooms", code, "room.json");
}

// A second one-time ticket for the room's one player, beside the one the service issued (the
// service keeps one ticket per account and room, so the rejoin's must come from here).
function newTicket() {
  return crypto.randomBytes(32).toString("hex");
}

// Puts the ticket's digest into the room's configuration unless it is there; true when added.
// The services write the configuration again as the room's life goes on (its members, their
// tickets), which drops a digest they never issued, so the harness keeps adding it back until
// the page has rejoined.
function addTicket(stack, code, ticket) {
  const file = roomConfigPath(stack, code);
  const config = JSON.parse(fs.readFileSync(file, "utf8"));
  const tickets = config.tickets || {};
  const digest = crypto.createHash("sha256").update(ticket).digest("hex");
  if (tickets[digest]) return false;
  const issued = Object.values(tickets).find((p) => p && p.id > 0);
  if (!issued) throw new Error("the room's configuration holds no ticket of its player");
  tickets[digest] = { ...issued, expires: Math.floor(Date.now() / 1000) + 600 };
  config.tickets = tickets;
  fs.writeFileSync(`${file}.tmp`, JSON.stringify(config));
  fs.renameSync(`${file}.tmp`, file);
  return true;
}

runTest(async (t) => {
  const stack = await new Stack({ webDir: PAGE_DIR }).start();
  let browser = null;
  let keeper = null;
  try {
    const account = { username: "Canli Sayfa", password: "uzun bir parola 7" };
    const made = await call(stack, "/api/index.php?action=register", account);
    const login = await call(stack, "/api/index.php?action=login", account);
    t.check(made.status === 201 && login.body && login.body.token, "an account signs in");
    const match = await call(stack, "/vortana/service/solo",
                             { version: VERSION, action: "new", bots: 1 }, login.body.token);
    t.check(match.status === 200 && match.body.ok, `a ranked bot match: room ${match.body.code}`);
    const code = match.body.code;
    const second = newTicket();
    addTicket(stack, code, second);
    let putBack = 0;
    keeper = setInterval(() => {
      try {
        if (addTicket(stack, code, second)) putBack += 1;
      } catch (_) {
        // caught mid-write: the next round reads it whole
      }
    }, 20);
    stack.writeBesidePage("qa-fixture.json", JSON.stringify({
      url: match.body.ws, code, tickets: [match.body.ticket, second],
    }));

    browser = await launchBrowser({ keyHash: stack.certificateKeyHash() });
    const page = await browser.context.newPage();
    const lines = [];
    const done = new Promise((resolve) => {
      page.on("console", (m) => {
        const text = m.text();
        lines.push(text);
        if (text.startsWith("WEB LIVE")) console.log(text);
        if (text.startsWith("WEB LIVE automatic_reconnect=")) {
          clearInterval(keeper);
          console.log(`(the rejoin's ticket was put back ${putBack} times)`);
        }
        if (text.startsWith("WEB LIVE CHECKS: ")) resolve(text);
      });
    });
    page.on("pageerror", (e) => lines.push(`page error: ${e}`));
    await page.goto(`${stack.host}/vortana/web/${QA_PAGE}?qa_online=1&qa_transport=1`);
    const last = await Promise.race([
      done, new Promise((resolve) => setTimeout(() => resolve(null), 180000)),
    ]);
    await page.screenshot({ path: artReview("web-live.png") });
    const live = lines.filter((l) => l.startsWith("WEB LIVE"));
    t.check(live.length === 3 && live[0].startsWith("WEB LIVE first_build_ms=") &&
            live[1].startsWith("WEB LIVE automatic_reconnect=true confirmed_buildings="),
            `the page's lines: ${JSON.stringify(live)}`);
    t.check(last === PASS, `the page passes: ${last}`);
    if (last !== PASS) console.log(lines.slice(-40).join("\n"));
  } finally {
    clearInterval(keeper);
    if (browser) await browser.close();
    const { ok, left } = stack.stop();
    t.check(ok && left.length === 0, `the stack stops and leaves nothing: ${JSON.stringify(left)}`);
  }
});
