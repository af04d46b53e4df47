// The web build end to end, as a player plays it: the page opened from the local stack signs
// in by typing into its fields, starts a ranked match against a bot, places a water plant with
// a worker, is reloaded, is signed in again by its cookie, resumes the match and finds the
// building where it stood. Clicks and keys are real browser input on the canvas; the page probe
// ("qa_probe=1") only tells where the controls, the worker and a free site are. Pictures:
// web-menu.png and web-colony.png; the figures (download size, time to the first colony frame,
// frame times) are printed and written to web-figures.json beside them.
"use strict";

const fs = require("fs");
const https = require("https");
const path = require("path");
const { SKIP, Stack, launchBrowser, artReview, runTest, probe, until, pagePoint } =
  require("./harness");

const PAGE_DIR = process.env.VORTANA_WEB_PAGE_DIR || "";
const NAME = "Web Oyuncusu";
const PASSWORD = "uzun bir parola 7";
const BUILD_CAPTION = "Su Üretim Tesisi";
const TUTORIAL_CLOSE = "ÖĞRETİCİYİ KAPAT";
const TUTORIAL_NEVER = "Bir daha gösterme (bu kullanıcı hesabı)";

if (!PAGE_DIR || !fs.existsSync(path.join(PAGE_DIR, "index.html"))) {
  console.log(`no web build at ${PAGE_DIR || "(unset)"}: skipped (cmake --preset web first)`);
  process.exit(SKIP);
}

function register(stack) {
  const body = JSON.stringify({ username: NAME, password: PASSWORD });
  return new Promise((resolve, reject) => {
    const request = https.request(`${stack.host}/api/index.php?action=register`, {
      method: "POST",
      ca: fs.readFileSync(path.join(stack.data, "tls", "ca.pem")),
      headers: { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(body) },
    }, (reply) => {
      let text = "";
      reply.on("data", (d) => { text += d; });
      reply.on("end", () => resolve({ status: reply.statusCode, text }));
    });
    request.on("error", reject);
    request.end(body);
  });
}

async function controls(page) {
  return (await probe(page, "controls")).controls || [];
}

async function control(page, test, what) {
  return until(what, async () => (await controls(page)).find((c) => !c.disabled && test(c)) || null);
}

async function clickAt(page, screen, at) {
  const p = await pagePoint(page, screen, at);
  await page.mouse.click(p.x, p.y);
}

async function clickControl(page, screen, c) {
  const [x, y, w, h] = c.rect;
  await clickAt(page, screen, [x + w / 2, y + h / 2]);
}

// The state once the online match shows its colony with the connection up.
async function colonyShown(page) {
  return until("the colony of the match", async () => {
    const s = await probe(page, "state");
    const o = s.online;
    // Once the map has centred itself on the colony: its workers and a free site in view.
    const inView = (at) => at[0] > 0 && at[1] > 0 && at[0] < s.screen[0] && at[1] < s.screen[1];
    const c = o && o.started && o.connection_ready ? o.colony : null;
    return c && c.site && c.workers.some((w) => inView(w.at)) ? s : null;
  }, 90000, 250);
}

// Before the page's own scripts: each animation-frame callback timed, which is where the game
// does a frame's work (its step, its drawing calls), so the figure is the frame's own time and
// not only the interval the browser paces frames at.
const FRAME_TIMER = `(() => {
  const request = window.requestAnimationFrame.bind(window);
  window.vortanaFrameWork = [];
  window.requestAnimationFrame = (callback) => request((t) => {
    const start = performance.now();
    try {
      callback(t);
    } finally {
      const work = window.vortanaFrameWork;
      work.push(performance.now() - start);
      if (work.length > 600) work.shift();
    }
  });
})();`;

async function frameWork(page) {
  const work = await page.evaluate(() => window.vortanaFrameWork.slice(-120));
  work.sort((a, b) => a - b);
  const at = (q) => work[Math.min(work.length - 1, Math.floor(q * work.length))];
  return { median_ms: at(0.5), p95_ms: at(0.95), frames: work.length };
}

// Frame intervals in the page over about two seconds.
async function frameTimes(page) {
  const deltas = await page.evaluate(() => new Promise((resolve) => {
    const out = [];
    let last = null;
    const step = (t) => {
      if (last !== null) out.push(t - last);
      last = t;
      if (out.length < 120) requestAnimationFrame(step);
      else resolve(out);
    };
    requestAnimationFrame(step);
  }));
  deltas.sort((a, b) => a - b);
  const at = (q) => deltas[Math.min(deltas.length - 1, Math.floor(q * deltas.length))];
  return { median_ms: at(0.5), p95_ms: at(0.95), frames: deltas.length };
}

// What the page's own files weighed on the first load: bytes as stored and as sent.
async function downloadSize(page) {
  return page.evaluate(() => {
    const files = {};
    for (const e of performance.getEntries()) {
      if (!("decodedBodySize" in e) || !new URL(e.name).pathname.startsWith("/vortana/web/")) continue;
      const name = new URL(e.name).pathname.replace("/vortana/web/", "") || "index.html";
      if (!/\.(html|js|wasm|data)$/.test(name) && name !== "index.html") continue;
      files[name] = { plain: e.decodedBodySize, sent: e.encodedBodySize };
    }
    return files;
  });
}

runTest(async (t) => {
  const stack = await new Stack({ webDir: PAGE_DIR }).start();
  const figures = {};
  let browser = null;
  let page = null;
  const lines = [];
  try {
    const made = await register(stack);
    t.check(made.status === 201, `the account is made: ${made.status} ${made.text}`);
    browser = await launchBrowser({ keyHash: stack.certificateKeyHash() });
    await browser.context.addInitScript(FRAME_TIMER);
    page = await browser.context.newPage();
    page.on("console", (m) => lines.push(m.text()));
    page.on("pageerror", (e) => lines.push(`page error: ${e}`));
    const url = `${stack.host}/vortana/web/?qa_probe=1`;

    const opened = Date.now();
    await page.goto(url);
    let state = await until("the menu with its sign-in fields", async () => {
      const s = await probe(page, "state", 5000);
      return s.menu && s.busy === false ? s : null;
    }, 120000, 500);
    figures.menu_ready_ms = Date.now() - opened;
    const screen = state.screen;
    t.check(state.signed_in === false, "a new browser starts signed out");

    // Signing in by typing, as a player does.
    const nameField = await control(page, (c) => c.name === "AccountUsername", "the name field");
    const passwordField = await control(page, (c) => c.name === "AccountPassword", "the password field");
    t.check(passwordField.secret === true, "the password field hides its text");
    await page.screenshot({ path: artReview("web-menu.png") });
    await clickControl(page, screen, nameField);
    await page.keyboard.type(NAME, { delay: 20 });
    await clickControl(page, screen, passwordField);
    await page.keyboard.type(PASSWORD, { delay: 20 });
    await clickControl(page, screen, await control(page, (c) => c.name === "AccountLogin", "sign-in"));
    state = await until("the sign-in", async () => {
      const s = await probe(page, "state");
      return s.signed_in ? s : null;
    });
    t.check(state.user === NAME, `signed in as the account: ${state.user}`);
    const cookies = await browser.context.cookies(`${stack.host}/api/index.php`);
    const session = cookies.find((c) => c.name === "vortana_session");
    const flags = session ? { path: session.path, httpOnly: session.httpOnly, secure: session.secure,
                              sameSite: session.sameSite } : null;
    t.check(flags && flags.httpOnly && flags.secure && flags.sameSite === "Strict",
            `the session is an HttpOnly, Secure, SameSite=Strict cookie: ${JSON.stringify(flags)}`);
    t.check(!(await page.evaluate(() => document.cookie)).includes("vortana_session"),
            "the page's script cannot read the session");

    // A new account is shown the tutorial: "do not show again", then closed, as a player does.
    const never = await control(page, (c) => c.kind === "check" && c.caption === TUTORIAL_NEVER,
                                "the tutorial's choice not to show it again");
    await clickControl(page, screen, never);
    await clickControl(page, screen,
                       await control(page, (c) => c.caption === TUTORIAL_CLOSE, "the tutorial's close"));
    await until("the tutorial closed", async () =>
      ((await controls(page)).some((c) => c.caption === TUTORIAL_CLOSE) ? null : true), 10000);

    // A ranked match against one bot through the menu's button.
    const ranked = await control(page, (c) => c.name === "RankedBots", "the ranked match button");
    const asked = Date.now();
    await clickControl(page, screen, ranked);
    state = await colonyShown(page);
    figures.first_colony_frame_ms = Date.now() - asked;
    t.check(state.online.room.length > 0, `the match's room: ${state.online.room}`);
    const before = state.online.colony.buildings.length;

    // A worker chosen on the map, the water plant chosen from its buildings, the site clicked.
    const colony = state.online.colony;
    t.check(colony.workers.length > 0 && colony.site, `a worker and a free site: ${JSON.stringify(colony)}`);
    const inView = (at) => at[0] > 0 && at[1] > 0 && at[0] < screen[0] && at[1] < screen[1];
    const isChoice = (c) => !c.disabled && c.kind === "button" && c.caption.startsWith(BUILD_CAPTION);
    // Workers walk to work as the match begins, so a worker seen a moment ago may have moved
    // on: click one where it stands now, preferring one standing still, and again, as a player
    // would, when the click found nobody.
    let choice = null;
    for (let attempt = 0; attempt < 8 && !choice; ++attempt) {
      const seen = (await probe(page, "state")).online.colony.workers;
      await new Promise((resolve) => setTimeout(resolve, 300));
      const now = (await probe(page, "state")).online.colony.workers.filter((w) => inView(w.at));
      const standing = now.find((w) => seen.some((s) => s.id === w.id &&
        Math.hypot(s.at[0] - w.at[0], s.at[1] - w.at[1]) < 1));
      const worker = standing || now[0];
      if (!worker) continue;
      await clickAt(page, screen, worker.at);
      choice = await until("the worker's buildings", async () =>
        (await controls(page)).find(isChoice) || null, 3000).catch(() => null);
    }
    if (!choice) throw new Error("no worker's click showed the water plant among its buildings");
    await clickControl(page, screen, choice);
    await until("the placement", async () => {
      const s = await probe(page, "state");
      return s.online.colony.placement === "water_plant" ? s : null;
    }, 10000);
    const site = colony.site.cell;
    await clickAt(page, screen, colony.site.at);
    const sameSite = (b) => b.kind === "water_plant" && b.cell[0] === site[0] && b.cell[1] === site[1];
    state = await until("the building in the room's state", async () => {
      const s = await probe(page, "state");
      return s.online && s.online.colony && s.online.colony.buildings.some(sameSite) ? s : null;
    }, 30000);
    t.check(state.online.colony.buildings.length === before + 1, "one building more");
    figures.frame_interval_in_colony = await frameTimes(page);
    figures.frame_work_in_colony = await frameWork(page);
    const logged = lines.find((l) => /first colony frame drawn \d+ ms/.test(l));
    if (logged) figures.client_first_colony_frame = logged.replace(/^.*first colony frame/, "first colony frame");
    await page.screenshot({ path: artReview("web-colony.png") });
    figures.download = await downloadSize(page);

    // The page reloaded: the cookie signs it in again, and the saved match comes back whole.
    await page.reload();
    state = await until("the session check after the reload", async () => {
      const s = await probe(page, "state", 5000);
      return s.busy === false && s.signed_in ? s : null;
    }, 120000, 500);
    t.check(state.user === NAME, "the reloaded page is signed in by its cookie");
    const resume = await control(page, (c) => c.name === "ResumeRankedBots", "the saved match");
    t.check(!(await controls(page)).some((c) => c.caption === TUTORIAL_CLOSE),
            "the tutorial stays closed for this account");
    await clickControl(page, screen, resume);
    state = await colonyShown(page);
    const again = await until("the building after the reload", async () => {
      const s = await probe(page, "state");
      const c = s.online && s.online.colony;
      return c && c.buildings.some(sameSite) ? s : null;
    }, 30000);
    t.check(Boolean(again), `the water plant stands at ${site} after the reload`);

    const errors = lines.filter((l) => /page error|abort|exception/i.test(l));
    t.check(errors.length === 0, `no page errors: ${errors.join(" | ")}`);
  } catch (e) {
    // What the page showed and said when it got stuck.
    if (page) {
      await page.screenshot({ path: artReview("web-failure.png") }).catch(() => {});
      const last = await probe(page, "state", 3000).catch(() => null);
      console.log("last state:", JSON.stringify(last));
    }
    console.log(lines.slice(-40).join("\n"));
    throw e;
  } finally {
    if (browser) await browser.close();
    const { ok, left } = stack.stop();
    t.check(ok && left.length === 0, `the stack stops and leaves nothing: ${JSON.stringify(left)}`);
    const total = (key) => Object.values(figures.download || {}).reduce((n, f) => n + f[key], 0);
    if (figures.download) figures.download_total = { plain: total("plain"), sent: total("sent") };
    fs.writeFileSync(artReview("web-figures.json"), JSON.stringify(figures, null, 2));
    console.log("WEB FIGURES", JSON.stringify(figures));
  }
});
