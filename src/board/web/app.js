// The results page: what it holds of the board, which run it shows, and what sets it going. The
// parts: board_link (requests and the live notices), view_choice (which race and run), render (the
// page itself), run_columns (a run's table), clocks (the board's time and what ticks by it),
// elements (the page's elements by id), phase_banner (where the run's results stand), link_state
// (what the page says of its link), sw.js (the offline copy, on secure origins). No build step: the
// browser loads them as they stand, every one named in index.html so that it asks for all of them
// at once.

import { fetchJson, followBoard, forgetBody, link, loader, runUrl, startOrderUrl } from "./board_link.js";
import { startClocks } from "./clocks.js";
import { el } from "./elements.js";
import { toggleFollow } from "./follows.js";
import { flashFinish, newFinish } from "./finish_flash.js";
import { staleAfterFrom } from "./link_state.js";
import { startPhaseClock } from "./phase_banner.js";
import * as page from "./render.js";
import { ViewChoice, hashOf, sameView, viewFromHash } from "./view_choice.js";

const SCREEN_VIEW_MS = 20000;
const SCREEN_PAGE_MS = 8000;

const screenMode = new URLSearchParams(location.search).get("screen") === "1";
const choice = new ViewChoice();
let standings = null;  // the shown run's, as the board sent them
// The shown race's second-run start order instead of a run's table; `startOrder` as the board
// sent it.
let orderShown = false;
let startOrder = null;

const renderChooser = () => page.renderChooser(choice, orderShown);
const filter = () => ({ category: el.categorySelect.value, search: el.search.value });
const renderRun = () => orderShown
  ? page.renderStartOrder(choice.view, startOrder, filter())
  : page.renderRun(choice.view, standings, filter());

// ---- what the page holds ---------------------------------------------------------------------

const load = (what) => loader(what, page.showFetched);

const loadRaces = load(async () => {
  const body = await fetchJson("api/races");
  if (!body) return;
  choice.takeRaces(body);
  if (!showView(choice.followed(), false)) renderChooser();
});

// The start order of the race shown, for the category chosen (the board orders a category's
// racers among themselves).
async function loadStartOrder(view) {
  const category = el.categorySelect.value;
  const url = startOrderUrl(view.race) + (category ? `?category=${encodeURIComponent(category)}` : "");
  let body = await fetchJson(url);
  if (!orderShown || choice.view !== view) return;
  if (!body && (!startOrder || startOrder.url !== url)) {
    forgetBody(url);
    body = await fetchJson(url);
  }
  if (!body) return;
  startOrder = { ...body, url };
  renderRun();
}

const loadRun = load(async () => {
  const view = choice.view;
  if (view && orderShown) return loadStartOrder(view);
  if (!view) {
    standings = null;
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
    forgetBody(url);
    if (choice.view === view) {
      standings = null;
      renderRun();
    }
    return;
  }
  if (choice.view !== view) return;  // the viewer chose another run meanwhile
  if (body) {
    const finish = newFinish(standings, body);
    standings = body;
    if (finish) flashFinish(el.flash, finish);
  } else if (!standings || standings.race !== view.race || standings.run !== view.run) {
    // A 304 for a run we no longer hold: ask for the whole body.
    forgetBody(url);
    standings = await fetchJson(url);
  } else {
    return;  // unchanged: leave the table (and the big screen's page) as it is
  }
  renderRun();
});

const loadMessage = load(async () => {
  const body = await fetchJson("api/message");
  if (body) page.renderMessage(body);
});

function loadAll() {
  loadRaces().then(loadRun);
  loadMessage();
}

function onNotice(notice) {
  if (notice.topic === "message") {
    loadMessage();
  } else if (notice.topic === "race") {
    // A new title or start list: the chooser and, for the race shown, its names.
    loadRaces().then(() => {
      if (choice.view && choice.view.race === notice.race) loadRun();
    });
  } else if (notice.topic === "designated") {
    loadRaces().then(loadRun);
  } else if (notice.topic === "run") {
    if (!choice.knowsRun(notice.race, notice.run)) loadRaces();
    // The start order moves with either run of its race.
    const orderMoved = orderShown && choice.view && choice.view.race === notice.race;
    if (orderMoved || sameView(notice, choice.view)) loadRun();
  }
}

// ---- which run is shown ------------------------------------------------------------------------

// Shows `view` when it differs from the one shown: the chooser, the table (empty until its
// standings come) and a request for them. False when nothing changed.
function showView(view, byViewer) {
  if (!choice.choose(view, byViewer)) return false;
  orderShown = false;
  standings = null;
  page.scrollToTop();
  if (!screenMode && byViewer && choice.view) history.replaceState(null, "", hashOf(choice.view));
  renderChooser();
  renderRun();
  loadRun();
  return true;
}

function showStartOrder() {
  if (orderShown) return;
  orderShown = true;
  startOrder = null;
  page.scrollToTop();
  renderChooser();
  renderRun();
  loadRun();
}

function wireControls() {
  el.raceSelect.addEventListener("change", () => {
    const view = choice.viewOfRace(el.raceSelect.value);
    if (view) showView(view, true);
  });
  el.runChoice.addEventListener("click", (event) => {
    if (!choice.view) return;
    if (event.target.closest("button[data-order]")) return showStartOrder();
    const button = event.target.closest("button[data-run]");
    if (!button) return;
    const run = Number(button.dataset.run);
    if (orderShown && run === choice.view.run) {
      orderShown = false;
      renderChooser();
      renderRun();
      loadRun();
      return;
    }
    showView({ race: choice.view.race, run }, true);
  });
  el.categorySelect.addEventListener("change", () => {
    renderRun();
    if (orderShown) loadRun();
  });
  el.search.addEventListener("input", renderRun);
  el.ranking.addEventListener("click", (event) => {
    const star = event.target.closest("button[data-follow]");
    if (!star || !choice.view) return;
    toggleFollow(choice.view.race, star.dataset.follow);
    renderRun();
  });
  window.addEventListener("hashchange", () => {
    const view = viewFromHash(location.hash);
    if (view) showView(view, true);
  });
  window.addEventListener("resize", page.refitMessage);
  document.addEventListener("visibilitychange", () => {
    if (!document.hidden) loadAll();
  });
}

// ---- start -------------------------------------------------------------------------------------

function start() {
  if (screenMode) {
    page.showScreenMode();
  } else {
    const fromHash = viewFromHash(location.hash);
    if (fromHash) choice.startAt(fromHash);
  }
  wireControls();
  renderChooser();
  renderRun();
  const showLink = () => page.showLink(link.shown(Date.now()));
  showLink();
  loadAll();
  followBoard({
    refresh: loadAll,
    onNotice,
    onLinkChange: showLink,
    staleAfterMs: staleAfterFrom(location.search),
  });
  keepOfflineCopy();

  startClocks();
  startPhaseClock();
  if (screenMode) {
    setInterval(() => {
      const view = choice.nextOnScreen();
      if (view) showView(view, false);
    }, SCREEN_VIEW_MS);
    setInterval(page.turnPage, SCREEN_PAGE_MS);
  }
}

// Where the browser allows a service worker (a secure origin), it keeps the page and its last
// answers for a visit without network. Registered once the page has loaded, so that on a weak
// link its first fetches do not compete with the page's own, and find them in the browser's
// cache. A new worker in charge (the first, or one with a new, empty cache) has the page ask
// again, so that it sees and keeps what the page holds.
function keepOfflineCopy() {
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.addEventListener("controllerchange", loadAll);
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js", { type: "module" }).catch(() => {
      // Without it the page works as on plain http.
    });
  });
}

start();
