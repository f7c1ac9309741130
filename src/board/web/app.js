// The results page. The board pushes a small notice over the WebSocket for every change; the page
// then asks again with If-None-Match, so an unchanged resource costs a 304. Without the socket it
// polls the same way every 5 s and keeps trying to reconnect.
//
// Everything that came over the network is put on the page with textContent only: race codes,
// bibs, times and the message are text, never markup.
"use strict";

(() => {
  const POLL_MS = 5000;
  const FRESH_MS = 60 * 1000;
  const RECONNECT_FIRST_MS = 1000;
  const RECONNECT_MOST_MS = 30000;
  const SCREEN_VIEW_MS = 20000;
  const SCREEN_PAGE_MS = 8000;

  const params = new URLSearchParams(location.search);
  const screenMode = params.get("screen") === "1";

  const $ = (id) => document.getElementById(id);
  const el = {
    link: $("link"),
    updated: $("updated"),
    raceSelect: $("race-select"),
    runChoice: $("run-choice"),
    screenTitle: $("screen-title"),
    ticker: $("ticker"),
    tickerText: $("ticker-text"),
    next: $("next"),
    onCourse: $("on-course"),
    onCourseNone: $("on-course-none"),
    onCourseCount: $("on-course-count"),
    ranking: $("ranking"),
    head: $("ranking-head"),
    ranked: $("ranked"),
    out: $("out"),
    empty: $("empty"),
    tableWindow: $("table-window"),
    csvLink: $("csv-link"),
    screenLink: $("screen-link"),
    problem: $("problem"),
  };

  const state = {
    races: [],           // [{race, runs, updated}] as the board lists them
    designated: null,    // {race, run} or null
    view: null,          // {race, run} shown now
    followDesignated: true,
    viewerChose: false,  // a run the viewer picked stays, whatever begins elsewhere
    run: null,           // the shown run's standings
    etags: new Map(),    // url -> ETag of the body we hold
    clockOffset: 0,      // board clock minus our clock, ms
    live: false,
  };

  // ---- texts -------------------------------------------------------------------------------

  const CATEGORY_NAMES = { AL: "アルペン", CC: "クロスカントリー" };
  const OUT_NAMES = { DNS: "スタート棄権", DNF: "途中棄権", DSQ: "失格" };

  // "AL2026121501" reads as "アルペン 12/15 第1レース"; any other code is shown as it is.
  function raceTitle(code) {
    const m = /^(AL|CC)(\d{4})(\d{2})(\d{2})(\d{2})$/.exec(code);
    if (!m) return code;
    return `${CATEGORY_NAMES[m[1]]} ${Number(m[3])}/${Number(m[4])} 第${Number(m[5])}レース`;
  }

  function runTitle(run) {
    return `${run}本目`;
  }

  function two(n) {
    return String(n).padStart(2, "0");
  }

  function clockText(date) {
    return `${date.getHours()}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
  }

  // Time on course as the timing board shows it: m:ss.t, h:mm:ss past the hour.
  function elapsedText(ms) {
    if (!(ms >= 0)) ms = 0;
    const tenths = Math.floor(ms / 100);
    const s = Math.floor(tenths / 10);
    const h = Math.floor(s / 3600);
    const m = Math.floor((s % 3600) / 60);
    if (h > 0) return `${h}:${two(m)}:${two(s % 60)}`;
    return `${m}:${two(s % 60)}.${tenths % 10}`;
  }

  // The board sends times as the timing application does, right-aligned with leading blanks.
  function timeText(t) {
    return typeof t === "string" ? t.trim() : "";
  }

  function boardNow() {
    return Date.now() + state.clockOffset;
  }

  function isFresh(iso) {
    const t = Date.parse(iso || "");
    return Number.isFinite(t) && boardNow() - t < FRESH_MS;
  }

  // ---- fetching ----------------------------------------------------------------------------

  // GET with the ETag of what we hold; null when the body has not changed.
  async function fetchJson(url) {
    const headers = {};
    const etag = state.etags.get(url);
    if (etag) headers["If-None-Match"] = etag;
    const res = await fetch(url, { headers, cache: "no-store" });
    const date = Date.parse(res.headers.get("Date") || "");
    if (Number.isFinite(date)) state.clockOffset = date - Date.now();
    if (res.status === 304) return null;
    if (!res.ok) {
      const error = new Error(`${url}: ${res.status}`);
      error.status = res.status;
      throw error;
    }
    const body = await res.json();
    const newTag = res.headers.get("ETag");
    if (newTag) state.etags.set(url, newTag);
    else state.etags.delete(url);
    return body;
  }

  // One request at a time per resource; notices that arrive meanwhile make one more request.
  function loader(load) {
    let running = null;
    let again = false;
    const run = async () => {
      if (running) {
        again = true;
        return running;
      }
      running = (async () => {
        do {
          again = false;
          try {
            await load();
            showProblem("");
          } catch (e) {
            showProblem("結果を取得できません。再試行しています…");
          }
        } while (again);
      })();
      try {
        await running;
      } finally {
        running = null;
      }
    };
    return run;
  }

  function runUrl(view) {
    return `api/races/${encodeURIComponent(view.race)}/runs/${encodeURIComponent(view.run)}`;
  }

  const loadRaces = loader(async () => {
    const body = await fetchJson("api/races");
    if (!body) return;
    state.races = Array.isArray(body.races) ? body.races : [];
    state.designated = body.designated && body.designated.race ? body.designated : null;
    chooseView();
    renderChooser();
  });

  const loadRun = loader(async () => {
    const view = state.view;
    if (!view) {
      state.run = null;
      renderRun();
      return;
    }
    const url = runUrl(view);
    let body;
    try {
      body = await fetchJson(url);
    } catch (e) {
      // A designated run that has no report yet: nothing to show, nothing wrong.
      if (e.status !== 404) throw e;
      state.etags.delete(url);
      if (state.view === view) {
        state.run = null;
        renderRun();
      }
      return;
    }
    if (state.view !== view) return;  // the viewer chose another run meanwhile
    if (body) {
      state.run = body;
    } else if (!state.run || state.run.race !== view.race || state.run.run !== view.run) {
      // A 304 for a run we no longer hold: ask for the whole body.
      state.etags.delete(url);
      state.run = await fetchJson(url);
    } else {
      return;  // unchanged: leave the table (and the big screen's page) as it is
    }
    renderRun();
  });

  const loadMessage = loader(async () => {
    const body = await fetchJson("api/message");
    if (body) renderMessage(body);
  });

  function loadAll() {
    loadRaces().then(loadRun);
    loadMessage();
  }

  // ---- which run is shown --------------------------------------------------------------------

  function sameView(a, b) {
    return !!a && !!b && a.race === b.race && Number(a.run) === Number(b.run);
  }

  function latestRunOf(race) {
    const runs = race.runs || [];
    return runs.length ? Math.max(...runs) : 1;
  }

  // The races in the order the page offers them: the designated one first.
  function orderedRaces() {
    const d = state.designated;
    if (!d) return state.races.slice();
    const first = state.races.filter((r) => r.race === d.race);
    return first.concat(state.races.filter((r) => r.race !== d.race));
  }

  function setView(view, byViewer) {
    const changed = !sameView(view, state.view);
    if (byViewer) {
      state.followDesignated = !state.designated || sameView(view, state.designated);
      state.viewerChose = !(state.designated && sameView(view, state.designated));
    }
    if (!changed) return false;
    state.view = view ? { race: view.race, run: Number(view.run) } : null;
    state.run = null;
    el.tableWindow.scrollTop = 0;
    if (!screenMode && byViewer && state.view) {
      history.replaceState(null, "", `#${encodeURIComponent(view.race)}/${view.run}`);
    }
    return true;
  }

  function chooseView() {
    let view = state.view;
    if (state.followDesignated && state.designated) view = state.designated;
    if (!state.viewerChose && !state.designated && view) {
      // Nobody chose and nothing is designated: go on to the second run when it begins.
      const race = state.races.find((r) => r.race === view.race);
      if (race && latestRunOf(race) > Number(view.run)) view = { race: race.race, run: latestRunOf(race) };
    }
    if (!view || !state.races.some((r) => r.race === view.race)) {
      if (state.designated) {
        view = state.designated;
      } else if (state.races.length) {
        // No designation: the race that moved last, at its latest run.
        const latest = state.races.reduce((a, b) =>
          Date.parse(b.updated || 0) > Date.parse(a.updated || 0) ? b : a);
        view = { race: latest.race, run: latestRunOf(latest) };
      } else {
        view = null;
      }
    }
    if (setView(view, false)) {
      renderRun();
      loadRun();
    }
  }

  function viewFromHash() {
    const m = /^#([^/]+)\/(\d+)$/.exec(location.hash);
    if (!m) return null;
    try {
      return { race: decodeURIComponent(m[1]), run: Number(m[2]) };
    } catch (e) {
      return null;
    }
  }

  // ---- rendering -----------------------------------------------------------------------------

  function make(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  function renderChooser() {
    const races = orderedRaces();
    const select = el.raceSelect;
    const options = [];
    for (const r of races) {
      const designated = state.designated && state.designated.race === r.race;
      const option = make("option", "", `${designated ? "● " : ""}${raceTitle(r.race)}`);
      option.title = r.race;
      option.value = r.race;
      options.push(option);
    }
    if (!options.length) options.push(make("option", "", "レースを待っています…"));
    select.replaceChildren(...options);
    select.disabled = races.length === 0;
    if (state.view) select.value = state.view.race;

    const race = races.find((r) => state.view && r.race === state.view.race);
    const runs = race && Array.isArray(race.runs) ? race.runs.slice().sort((a, b) => a - b) : [];
    const buttons = runs.map((run) => {
      const b = make("button", "run-button", runTitle(run));
      b.type = "button";
      b.dataset.run = String(run);
      const current = state.view && Number(state.view.run) === Number(run);
      b.setAttribute("aria-pressed", current ? "true" : "false");
      if (state.designated && sameView(state.designated, { race: race.race, run })) {
        b.classList.add("is-designated");
        b.title = "現在のレース";
      }
      return b;
    });
    el.runChoice.replaceChildren(...buttons);
    el.runChoice.hidden = buttons.length < 2;

    el.screenTitle.textContent = state.view
      ? `${raceTitle(state.view.race)}　${runTitle(state.view.run)}`
      : "レースを待っています…";
    if (state.view) {
      el.csvLink.href = `${runUrl(state.view)}.csv`;
      el.csvLink.download = `${state.view.race}-${state.view.run}.csv`;
    }
  }

  function columnsFor(run) {
    if (Number(run) >= 2) {
      return [
        ["rank", "順位"], ["bib", "ゼッケン"], ["run1", "1本目"], ["time", "2本目"],
        ["total", "合計"], ["behind", "差"],
      ];
    }
    return [["rank", "順位"], ["bib", "ゼッケン"], ["time", "タイム"], ["behind", "差"]];
  }

  function renderRun() {
    const data = state.run;
    const view = state.view;
    const columns = columnsFor(view ? view.run : 1);
    el.head.replaceChildren(...columns.map(([key, label]) => {
      const th = make("th", `col-${key}`, label);
      th.scope = "col";
      return th;
    }));
    el.ranking.classList.toggle("is-run2", !!view && Number(view.run) >= 2);

    const ranked = data && Array.isArray(data.ranked) ? data.ranked : [];
    const out = data && Array.isArray(data.out) ? data.out : [];

    el.ranked.replaceChildren(...ranked.map((row) => {
      const tr = make("tr", row.rank === null || row.rank === undefined ? "unranked" : "");
      tr.dataset.bib = String(row.bib);
      tr.dataset.changed = row.changed || "";
      for (const [key] of columns) {
        let text;
        if (key === "rank") text = row.rank === null || row.rank === undefined ? "" : String(row.rank);
        else if (key === "bib") text = String(row.bib);
        else text = timeText(row[key]);
        tr.appendChild(make("td", `col-${key}`, text));
      }
      return tr;
    }));

    el.out.replaceChildren(...out.map((row) => {
      const tr = make("tr", `out-${String(row.status).toLowerCase()}`);
      tr.dataset.bib = String(row.bib);
      tr.dataset.changed = row.changed || "";
      tr.appendChild(make("td", "col-rank col-status", String(row.status)));
      tr.appendChild(make("td", "col-bib", String(row.bib)));
      const note = make("td", "col-note", OUT_NAMES[row.status] || "");
      note.colSpan = columns.length - 2;
      tr.appendChild(note);
      return tr;
    }));

    el.empty.hidden = ranked.length + out.length > 0;
    el.empty.textContent = view ? "まだ記録はありません。" : "レースの記録を待っています。";

    el.next.textContent = data && data.next ? String(data.next) : "—";
    renderOnCourse(data && Array.isArray(data.onCourse) ? data.onCourse : []);
    el.updated.textContent = data && data.updated ? clockText(new Date(data.updated)) : "--:--:--";
    if (data && data.updated) el.updated.dateTime = data.updated;
    markFresh();
  }

  function renderOnCourse(list) {
    el.onCourse.replaceChildren(...list.map((entry) => {
      const li = make("li", "racer");
      li.appendChild(make("span", "racer-bib", String(entry.bib)));
      const clock = make("span", "racer-clock", "");
      const since = Date.parse(entry.since || "");
      clock.dataset.since = Number.isFinite(since) ? String(since) : "";
      li.appendChild(clock);
      return li;
    }));
    el.onCourseNone.hidden = list.length > 0;
    el.onCourseCount.textContent = list.length > 1 ? `${list.length}人` : "";
    tickClocks();
  }

  function tickClocks() {
    const now = boardNow();
    for (const clock of el.onCourse.querySelectorAll(".racer-clock")) {
      const since = Number(clock.dataset.since);
      clock.textContent = clock.dataset.since ? elapsedText(now - since) : "";
    }
  }

  function markFresh() {
    for (const tr of document.querySelectorAll("#ranked tr, #out tr")) {
      tr.classList.toggle("is-fresh", isFresh(tr.dataset.changed));
    }
  }

  let lastMessage = null;

  function renderMessage(body) {
    lastMessage = body;
    const text = body && typeof body.text === "string" ? body.text : "";
    el.tickerText.textContent = text;
    el.ticker.hidden = text === "";
    el.ticker.classList.remove("is-scrolling");
    const band = el.ticker.querySelector(".ticker-window").clientWidth;
    if (text && el.tickerText.scrollWidth > band) {
      // Too long for one line: let it travel, at a reading pace.
      const distance = el.tickerText.scrollWidth - band;
      el.tickerText.style.setProperty("--ticker-distance", `${distance}px`);
      el.tickerText.style.setProperty("--ticker-seconds", `${4 + distance / 30}s`);
      el.ticker.classList.add("is-scrolling");
    }
  }

  function showLink(kind) {
    const texts = { live: "ライブ", retry: "再接続中…", wait: "接続中…" };
    el.link.textContent = texts[kind];
    el.link.className = `link link-${kind}`;
  }

  function showProblem(text) {
    el.problem.textContent = text;
    el.problem.hidden = !text;
  }

  // ---- the live link -------------------------------------------------------------------------

  let socket = null;
  let pollTimer = null;
  let reconnectDelay = RECONNECT_FIRST_MS;
  let reconnectTimer = null;

  function startPolling() {
    if (pollTimer) return;
    pollTimer = setInterval(loadAll, POLL_MS);
  }

  function stopPolling() {
    clearInterval(pollTimer);
    pollTimer = null;
  }

  function onNotice(event) {
    let notice;
    try {
      notice = JSON.parse(event.data);
    } catch (e) {
      return;
    }
    if (!notice || typeof notice !== "object") return;
    if (notice.topic === "message") {
      loadMessage();
    } else if (notice.topic === "designated") {
      loadRaces().then(loadRun);
    } else if (notice.topic === "run") {
      const known = state.races.find((r) => r.race === notice.race);
      if (!known || !(known.runs || []).includes(Number(notice.run))) loadRaces();
      if (sameView(notice, state.view)) loadRun();
    }
  }

  function connect() {
    reconnectTimer = null;
    let url;
    try {
      url = new URL("live", location.href);
      url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
      socket = new WebSocket(url.href);
    } catch (e) {
      scheduleReconnect();
      return;
    }
    socket.addEventListener("open", () => {
      state.live = true;
      reconnectDelay = RECONNECT_FIRST_MS;
      stopPolling();
      showLink("live");
      loadAll();  // whatever changed while we were away
    });
    socket.addEventListener("message", onNotice);
    socket.addEventListener("close", () => {
      socket = null;
      state.live = false;
      showLink("retry");
      startPolling();
      scheduleReconnect();
    });
    socket.addEventListener("error", () => {
      // "close" follows and does the work.
    });
  }

  function scheduleReconnect() {
    if (reconnectTimer) return;
    // Many phones losing the venue's network at once should not come back in one wave.
    const delay = reconnectDelay * (0.75 + Math.random() * 0.5);
    reconnectDelay = Math.min(reconnectDelay * 2, RECONNECT_MOST_MS);
    reconnectTimer = setTimeout(connect, delay);
  }

  // ---- big screen ------------------------------------------------------------------------------

  // The day's races in turn, each at its latest run, the designated one first.
  function nextScreenView() {
    const list = orderedRaces().map((r) =>
      state.designated && r.race === state.designated.race
        ? { race: r.race, run: Number(state.designated.run) }
        : { race: r.race, run: latestRunOf(r) });
    if (list.length < 2) return;
    const at = list.findIndex((v) => state.view && v.race === state.view.race);
    const view = list[(at + 1) % list.length];
    state.followDesignated = false;
    if (setView(view, false)) {
      renderChooser();
      renderRun();
      loadRun();
    }
  }

  function turnPage() {
    const w = el.tableWindow;
    if (w.scrollHeight <= w.clientHeight + 2) return;
    const head = el.head.getBoundingClientRect().height;
    const atEnd = w.scrollTop + w.clientHeight >= w.scrollHeight - 2;
    w.scrollTop = atEnd ? 0 : w.scrollTop + w.clientHeight - head;
  }

  // ---- start -----------------------------------------------------------------------------------

  function wireControls() {
    el.raceSelect.addEventListener("change", () => {
      const race = state.races.find((r) => r.race === el.raceSelect.value);
      if (!race) return;
      const run = state.designated && state.designated.race === race.race
        ? Number(state.designated.run)
        : latestRunOf(race);
      if (setView({ race: race.race, run }, true)) {
        renderChooser();
        renderRun();
        loadRun();
      }
    });
    el.runChoice.addEventListener("click", (event) => {
      const button = event.target.closest("button[data-run]");
      if (!button || !state.view) return;
      if (setView({ race: state.view.race, run: Number(button.dataset.run) }, true)) {
        renderChooser();
        renderRun();
        loadRun();
      }
    });
    window.addEventListener("hashchange", () => {
      const view = viewFromHash();
      if (view && setView(view, true)) {
        renderChooser();
        renderRun();
        loadRun();
      }
    });
  }

  function start() {
    document.documentElement.classList.toggle("screen", screenMode);
    document.body.classList.toggle("screen", screenMode);
    if (screenMode) el.screenLink.href = "./";
    if (screenMode) el.screenLink.textContent = "通常表示";
    const fromHash = screenMode ? null : viewFromHash();
    if (fromHash) {
      state.view = fromHash;
      state.followDesignated = false;
      state.viewerChose = true;
    }
    wireControls();
    renderChooser();
    renderRun();
    showLink("wait");
    loadAll();
    connect();
    // Until the first socket opens, polling keeps the page current.
    startPolling();

    setInterval(tickClocks, 100);
    setInterval(markFresh, 5000);
    if (screenMode) {
      setInterval(nextScreenView, SCREEN_VIEW_MS);
      setInterval(turnPage, SCREEN_PAGE_MS);
    }
    window.addEventListener("resize", () => renderMessage(lastMessage));
    document.addEventListener("visibilitychange", () => {
      if (!document.hidden) loadAll();
    });
  }

  start();
})();
