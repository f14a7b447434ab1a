// The page around the game: turns the address's query into the host's command line, loads the
// resources of the screen's density with a progress bar, keeps the saved files in the browser's
// IndexedDB, and hears from the game when its files changed and when the run has ended.
//
// Query (all optional): autoplay=1 (the built-in player), games=N (with autoplay: end after N
// results), seed=N, fixeddt=1 (every frame advances one frame interval), scene=NAME,
// frames=N (the run ends after N frames).
"use strict";

(function () {
  const query = new URLSearchParams(location.search);
  const ratio = window.devicePixelRatio || 1;
  // As on the desktop: 320 dpi and more takes the "2x" resources.
  const dpi = Math.round(160 * ratio);
  const density = dpi >= 320 ? "2x" : "1x";
  // The saved files live here, in IndexedDB (web/main.cpp writes nowhere else that lasts).
  const savedFiles = "/data";

  const args = ["--data-dir", savedFiles, "--dpi", String(dpi), "--server", location.origin,
                "--width", String(Math.max(1, innerWidth)), "--height", String(Math.max(1, innerHeight))];
  const number = (name) => {
    const value = query.get(name);
    return value !== null && /^[0-9]{1,18}$/.test(value) ? value : null;
  };
  if (query.get("autoplay") === "1") args.push("--autoplay");
  if (number("games")) args.push("--games", number("games"));
  if (number("seed")) args.push("--seed", number("seed"));
  if (query.get("fixeddt") === "1") args.push("--fixed-dt");
  if (number("frames")) args.push("--frames", number("frames"));
  const scene = query.get("scene");
  if (scene && /^[A-Za-z0-9_-]{1,32}$/.test(scene)) args.push("--scene", scene);

  const loading = document.getElementById("loading");
  const fill = document.getElementById("fill");
  const message = document.getElementById("message");
  function progress(fraction) {
    const percent = Math.round(Math.min(1, Math.max(0, fraction)) * 100);
    fill.style.width = percent + "%";
    loading.setAttribute("aria-valuenow", String(percent));
  }
  function fail(text) {
    loading.hidden = false;
    loading.classList.add("failed");
    message.textContent = text;
  }

  // Saves go to IndexedDB after every change; one copy at a time, and one more when changes came
  // in meanwhile, so the newest state always ends up there.
  let syncing = false;
  let again = false;
  let waiting = [];
  function persist() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, (error) => {
      syncing = false;
      if (error) console.warn("tinktink: saving to the browser's storage failed", error);
      if (again) {
        again = false;
        persist();
        return;
      }
      const done = waiting;
      waiting = [];
      done.forEach((resolve) => resolve());
    });
  }

  const tinktink = {
    density: density,
    // The scenes entered so far, by the report's names; the run's end: the exit status and its
    // report (the desktop's --report JSON).
    scenes: [],
    result: null,
    // The game's web view: the page over the game in a frame of its own, closed with the button
    // or the back key. The frame runs no script of the page's and cannot reach the game.
    showView(url) {
      closeView();
      const view = document.createElement("div");
      view.id = "view";
      const frame = document.createElement("iframe");
      frame.setAttribute("sandbox", "allow-popups allow-popups-to-escape-sandbox");
      frame.setAttribute("referrerpolicy", "no-referrer");
      frame.src = url;
      const close = document.createElement("button");
      close.textContent = "閉じる";
      close.addEventListener("click", closeView);
      view.append(frame, close);
      document.body.appendChild(view);
      return true;
    },
    entered(name) {
      tinktink.scenes.push(name);
      window.dispatchEvent(new CustomEvent("tinktink-scene", { detail: name }));
    },
    persist: persist,
    // Resolves once every change so far is in IndexedDB.
    saved: () => (syncing ? new Promise((resolve) => waiting.push(resolve)) : Promise.resolve()),
    ended(status, report) {
      let parsed = null;
      try {
        parsed = report ? JSON.parse(report) : null;
      } catch (error) {
        console.warn("tinktink: unreadable report", error);
      }
      tinktink.result = { status: status, report: parsed };
      if (status !== 0) fail("エラーが起きました。ページを再読み込みしてください。");
      window.dispatchEvent(new CustomEvent("tinktink-ended", { detail: tinktink.result }));
    },
  };

  function closeView() {
    const view = document.getElementById("view");
    if (view) view.remove();
    document.getElementById("canvas").focus();
  }
  addEventListener("keydown", (event) => { if (event.key === "Escape") closeView(); });

  window.Module = {
    arguments: args,
    canvas: document.getElementById("canvas"),
    tinktink: tinktink,
    preRun: [function mountSavedFiles() {
      FS.mkdir(savedFiles);
      FS.mount(IDBFS, {}, savedFiles);
      Module.addRunDependency("saved-files");
      FS.syncfs(true, (error) => {
        if (error) console.warn("tinktink: the saved files could not be read", error);
        Module.removeRunDependency("saved-files");
      });
    }],
    // The packager reports the resources' download as "... (loaded/total)".
    setStatus(text) {
      const parts = /\((\d+)\/(\d+)\)/.exec(text || "");
      if (parts && Number(parts[2]) > 0) progress(0.95 * Number(parts[1]) / Number(parts[2]));
    },
    onRuntimeInitialized() {
      progress(1);
      loading.hidden = true;
    },
    onAbort(what) {
      fail("ゲームを始められませんでした。ページを再読み込みしてください。");
      console.error("tinktink: aborted", what);
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  };
  window.tinktink = tinktink;

  // Every save is copied as it happens; once more when the page goes costs little and catches
  // a file some other path changed.
  addEventListener("pagehide", () => { if (typeof FS !== "undefined" && Module.calledRun) persist(); });

  function load(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error("could not load " + src));
      document.body.appendChild(script);
    });
  }
  load("res-" + density + ".js").then(() => load("tinktink.js")).catch((error) => {
    console.error("tinktink:", error);
    fail("読み込めませんでした。通信を確かめて、ページを再読み込みしてください。");
  });
})();
