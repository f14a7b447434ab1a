// The browser build played whole in headless Chromium, driven through the DevTools protocol
// (puppeteer-core against the system's Chromium): the page is served by the real tinktink-server
// at /play/, the built-in player plays one game (?autoplay=1&games=1), and the test checks the
// run's report, that the saved profile survives a reload of the page, and what was transferred.
// Screenshots of the title and the stage go to OUT for a person to look at.
//
//   node browser_test.mjs SERVER SITE OUT
//
// Chromium: TINKTINK_CHROMIUM, else chromium (or chromium-browser, google-chrome) on PATH.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [serverBinary, site, out] = process.argv.slice(2);
if (!serverBinary || !site || !out) {
  console.error("usage: node browser_test.mjs SERVER SITE OUT");
  process.exit(2);
}
// A whole game (its 80 s of play and the menus around it) in software WebGL takes about two
// minutes; a stuck page fails well before ctest's limit.
const kGameTimeoutMs = 480_000;
const kBudgetBytes = 15 * 1000 * 1000;

const failures = [];
function check(condition, what) {
  console.log(`${condition ? "ok" : "FAILED"}: ${what}`);
  if (!condition) failures.push(what);
}

function findChromium() {
  if (process.env.TINKTINK_CHROMIUM) return process.env.TINKTINK_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error("no Chromium found: install it (scripts/install-deps) or set TINKTINK_CHROMIUM");
}

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn(serverBinary, ["--host", "127.0.0.1", "--port", "0", "--web", site],
                         { stdio: ["ignore", "pipe", "pipe"] });
    let said = "";
    let errors = "";
    server.stderr.on("data", (chunk) => { errors += chunk; });
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const listening = /^listening on (\S+)/m.exec(said);
      if (listening) resolve({ server, base: listening[1].replace(/\/$/, "") });
    });
    server.on("exit", (code) => reject(new Error(`the server exited (${code}): ${errors}`)));
  });
}

async function openPage(browser, url, transferred) {
  const page = await browser.newPage();
  // A phone held upright.
  await page.setViewport({ width: 360, height: 640, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  // The page's own output goes to OUT/console.log; errors also here.
  page.on("console", (message) => {
    fs.appendFileSync(path.join(out, "console.log"), `${message.type()}: ${message.text()}\n`);
    if (message.type() === "error") console.log(`page error: ${message.text()}`);
  });
  page.on("pageerror", (error) => failures.push(`the page threw: ${error && error.message ? error.message : error}`));
  page.on("requestfailed", (request) => console.log(`request failed: ${request.url()}`));
  page.on("response", (response) => {
    if (response.status() >= 400) console.log(`${response.status()}: ${response.url()}`);
  });
  // Addresses the game opens in a new tab are recorded instead, as the desktop tests point the
  // opener at a recorder: a real tab would take the foreground and, rightly, pause the game.
  await page.evaluateOnNewDocument(() => {
    window.opened = [];
    window.open = (url) => { window.opened.push(String(url)); return null; };
  });
  const session = await page.createCDPSession();
  await session.send("Network.enable");
  const sizes = new Map();
  session.on("Network.responseReceived", (event) => sizes.set(event.requestId, event.response.url));
  session.on("Network.loadingFinished", (event) => {
    transferred.push({ url: sizes.get(event.requestId) || "", bytes: event.encodedDataLength });
  });
  await page.goto(url, { waitUntil: "load" });
  return page;
}

// A player closes the game's web view (the help it shows on a first start) to see the game.
async function closeWebView(page) {
  await page.evaluate(() => { const close = document.querySelector("#view button"); if (close) close.click(); });
}

function waitForScene(page, name, timeout) {
  return page.waitForFunction((wanted) => window.tinktink && window.tinktink.scenes.includes(wanted),
                              { timeout, polling: 50 }, name);
}

const chromium = findChromium();
const { server, base } = await startServer();
const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), "tinktink-chromium-"));
fs.mkdirSync(out, { recursive: true });
fs.rmSync(path.join(out, "console.log"), { force: true });
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profileDir,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
         // The sandbox cannot start as root; anyone else keeps it.
         ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});

try {
  const transferred = [];
  const started = Date.now();
  const page = await openPage(browser, `${base}/play/?autoplay=1&games=1&seed=7`, transferred);

  await waitForScene(page, "title", 60_000);
  const titleAfterMs = Date.now() - started;
  const firstScreenBytes = transferred.reduce((sum, entry) => sum + entry.bytes, 0);
  // Past the scene's fade-in.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await closeWebView(page);
  await page.screenshot({ path: path.join(out, "title.png") });

  await waitForScene(page, "game", 60_000);
  // Coins have fallen and the player has begun to chain by now.
  await new Promise((resolve) => setTimeout(resolve, 6000));
  await closeWebView(page);
  await page.screenshot({ path: path.join(out, "stage.png") });

  await page.waitForFunction(() => window.tinktink.result !== null, { timeout: kGameTimeoutMs, polling: 250 });
  const result = await page.evaluate(() => window.tinktink.result);
  await page.evaluate(() => window.tinktink.saved());
  fs.writeFileSync(path.join(out, "report.json"), JSON.stringify(result.report, null, 2));

  const report = result.report || {};
  const scenes = report.scenes || [];
  check(result.status === 0, `the run ended with status 0 (got ${result.status})`);
  for (const scene of ["Versioncheck", "title", "Prepare", "game", "Resultofgame"]) {
    check(scenes.includes(scene), `the run entered ${scene} (scenes: ${scenes.join(", ")})`);
  }
  // The login bonus needs the server's time: the game's own requests went through Fetch.
  const alerts = (report.alerts || []).map((alert) => alert.title);
  check(alerts.includes("ログインボーナス！"), `the login bonus was given (alerts: ${alerts.join(", ")})`);
  check(report.profile && report.profile.gamesplayed === 1, `the profile counts one game played`);
  check(report.frames > 300, `hundreds of frames were drawn (${report.frames})`);
  check(firstScreenBytes <= kBudgetBytes,
        `the title was playable after ${(firstScreenBytes / 1e6).toFixed(2)} MB transferred (budget 15 MB)`);

  // The same browser profile, the page loaded again: the game reads back what it saved (a short
  // run is enough: its report tells the profile it started with).
  const reloaded = [];
  const again = await openPage(browser, `${base}/play/?frames=120`, reloaded);
  await again.waitForFunction(() => window.tinktink.result !== null, { timeout: kGameTimeoutMs, polling: 250 });
  const second = await again.evaluate(() => window.tinktink.result);
  const secondProfile = (second.report || {}).profile || {};
  check(second.status === 0, `the reloaded page's run ended with status 0 (got ${second.status})`);
  check(secondProfile.gamesplayed === 1 && secondProfile.totalscore === report.profile.totalscore,
        `after a reload the saved profile is back (games ${secondProfile.gamesplayed}, total score ${secondProfile.totalscore} of ${report.profile.totalscore})`);
  const revalidated = reloaded.reduce((sum, entry) => sum + entry.bytes, 0);
  check(revalidated < firstScreenBytes / 10,
        `the reload revalidated the build instead of fetching it again (${(revalidated / 1e6).toFixed(2)} MB)`);

  const frame = report.frame_ms || {};
  const summary = {
    first_screen_bytes: firstScreenBytes,
    page_load_to_title_ms: ((report.launch_ms || {}).scenes || {}).title ?? null,
    title_seen_by_test_ms: titleAfterMs,
    frame_ms: frame,
    frames: report.frames,
    files: transferred,
  };
  fs.writeFileSync(path.join(out, "measurements.json"), JSON.stringify(summary, null, 2));
  console.log(`measured: ${JSON.stringify({ ...summary, files: undefined })}`);
} catch (error) {
  failures.push(String(error && error.stack ? error.stack : error));
} finally {
  await browser.close();
  server.kill("SIGTERM");
  fs.rmSync(profileDir, { recursive: true, force: true });
}

console.log(failures.length ? "browser test: failed" : "browser test: every check passed");
if (failures.length) {
  console.error(failures.join("\n"));
  process.exit(1);
}
