// The announcer's view: one screen at the finish, big type, no scrolling. The next three to start
// (in run 2 with their run-1 rank and time), those on course with their running time and the times
// to beat, the last finisher's rank, behind and category rank, the top three, how many are still
// to start, and the operator's note on each racer. It follows the board like the page: a live
// notice, then a conditional GET. Text from the board is set with textContent only.

import { fetchJson, followBoard, forgetBody, loader, runUrl, startOrderUrl } from "./board_link.js";
import { boardNow, clockText, elapsedText } from "./clocks.js";
import { isLeader, lastFinisher, newFinish, finishTexts } from "./finish_flash.js";
import { PHASE_LABELS, detailOf } from "./phase_banner.js";
import { raceTitle } from "./race_code.js";
import { ViewChoice, sameView } from "./view_choice.js";

const NEXT_SHOWN = 3;
const COURSE_SHOWN = 3;
const NEW_FINISH_MS = 6000;
const TICK_MS = 100;
const LINK_TEXTS = { live: "ライブ", retry: "再接続中…", wait: "接続中…", offline: "オフライン" };

const $ = (id) => document.getElementById(id);
const el = {
  title: $("sp-title"), run: $("sp-run"), phase: $("sp-phase"), phaseLabel: $("sp-phase-label"),
  phaseDetail: $("sp-phase-detail"), left: $("sp-left"), link: $("sp-link"), clock: $("sp-clock"),
  nextList: $("sp-next-list"), nextNone: $("sp-next-none"), courseList: $("sp-course-list"),
  courseNone: $("sp-course-none"), courseCount: $("sp-course-count"), finish: $("sp-finish"),
  finishNone: $("sp-finish-none"), topList: $("sp-top-list"), topNone: $("sp-top-none"),
  problem: $("sp-problem"),
};

// A race and run named in the address (?race=AL2026121501&run=2) stay; else the desk's designated
// run, as on the page.
const asked = (() => {
  const query = new URLSearchParams(location.search);
  const run = Number(query.get("run"));
  return query.get("race") && run >= 1 ? { race: query.get("race"), run } : null;
})();

const choice = new ViewChoice();
let standings = null;  // the shown run's, as the board sent them
let order = null;      // in run 2: the start order, as the board sent it
let newFinishUntil = 0;

function make(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null && text !== "") node.textContent = String(text);
  return node;
}

const trimmed = (t) => (typeof t === "string" ? t.trim() : "");

// ---- what is shown -----------------------------------------------------------------------------

// The bib, the name and under it team, category and the operator's note.
function racerLines(row, extra) {
  const head = make("div", "sp-racer-head");
  head.appendChild(make("span", "sp-bib", String(row.bib)));
  head.appendChild(make("span", "sp-name", row.name || ""));
  const detail = make("div", "sp-racer-detail");
  if (row.team) detail.appendChild(make("span", "sp-team", row.team));
  if (row.category) detail.appendChild(make("span", "sp-category", row.category));
  for (const part of extra || []) detail.appendChild(part);
  const lines = [head, detail];
  if (row.note) lines.push(make("div", "sp-note", row.note));
  return lines;
}

// "トップ 58.50 ・ 3位 59.00" as the board made them; null when there is neither.
function toBeatOf(toBeat) {
  if (!toBeat || typeof toBeat !== "object") return null;
  const box = make("div", "sp-tobeat");
  if (typeof toBeat.lead === "string") box.appendChild(make("span", "sp-tobeat-lead", `トップ ${toBeat.lead}`));
  if (typeof toBeat.third === "string") box.appendChild(make("span", "sp-tobeat-third", `3位 ${toBeat.third}`));
  return box.childElementCount ? box : null;
}

// Bibs as numbers: the start list may write "7" where the timing application sends "007".
const sameBib = (a, b) => a !== null && a !== undefined && b !== null && b !== undefined &&
  Number(a) === Number(b);

// The racers of the board's start order not yet started: run 1's is the start list's, run 2's
// made from run 1; null when the board has none (no start list in run 1).
function waitingInOrder() {
  if (!order || !Array.isArray(order.order) || !order.order.length) return null;
  return order.order.filter((row) => !row.started);
}

// The next three to start, from the start order's next on; without an order the announced next
// starter alone.
function nextStarters() {
  if (!standings) return [];
  const waiting = waitingInOrder();
  if (waiting) {
    const at = Math.max(0, waiting.findIndex((row) => row.bib === order.next));
    return waiting.slice(at, at + NEXT_SHOWN);
  }
  if (!standings.next) return [];
  return [{ bib: standings.next, ...(standings.nextRacer || {}) }];
}

function renderNext() {
  const rows = nextStarters();
  el.nextList.replaceChildren(...rows.map((row, i) => {
    const li = make("li", i === 0 ? "sp-item is-first" : "sp-item");
    const extra = [];
    if (row.run1Rank) extra.push(make("span", "sp-run1", `1本目 ${row.run1Rank}位 ${trimmed(row.run1)}`));
    li.append(...racerLines(row, extra));
    if (sameBib(row.bib, standings.next)) {
      const target = toBeatOf(standings.nextToBeat);
      if (target) li.appendChild(target);
    }
    return li;
  }));
  el.nextNone.hidden = rows.length > 0;
  const waiting = waitingInOrder();
  el.left.textContent = waiting ? `スタート待ち ${waiting.length}人` : "";
}

function renderCourse() {
  const list = standings && Array.isArray(standings.onCourse) ? standings.onCourse : [];
  el.courseList.replaceChildren(...list.slice(0, COURSE_SHOWN).map((row) => {
    const li = make("li", "sp-item");
    const lines = racerLines(row);
    const clock = make("span", "sp-running");
    const since = Date.parse(row.since || "");
    clock.dataset.since = Number.isFinite(since) ? String(since) : "";
    lines[0].appendChild(clock);
    li.append(...lines);
    const target = toBeatOf(row.toBeat);
    if (target) li.appendChild(target);
    return li;
  }));
  el.courseNone.hidden = list.length > 0;
  el.courseCount.textContent = list.length > COURSE_SHOWN ? `${list.length}人` : "";
  tick();
}

function renderFinish() {
  const row = lastFinisher(standings);
  el.finishNone.hidden = !!row;
  if (!row) return el.finish.replaceChildren();
  const texts = finishTexts(row);
  const figures = make("div", "sp-figures");
  figures.appendChild(make("span", "sp-rank", texts.rank));
  figures.appendChild(isLeader(row) ? make("span", "sp-leader", "トップ！")
    : make("span", "sp-behind", texts.behind));
  const extra = [make("span", "sp-time", texts.time)];
  if (texts.category) extra.push(make("span", "sp-category-rank", `クラス ${row.categoryRank}位`));
  el.finish.replaceChildren(...racerLines(row, extra), figures);
  el.finish.classList.toggle("is-leader", isLeader(row));
  el.finish.classList.toggle("is-new", Date.now() < newFinishUntil);
}

function renderTop() {
  const rows = standings && Array.isArray(standings.ranked)
    ? standings.ranked.filter((row) => row.rank && row.rank <= 3).slice(0, 4) : [];
  el.topList.replaceChildren(...rows.map((row) => {
    const li = make("li", "sp-top-row");
    li.appendChild(make("span", "sp-top-rank", String(row.rank)));
    li.appendChild(make("span", "sp-bib", String(row.bib)));
    li.appendChild(make("span", "sp-name", row.name || ""));
    li.appendChild(make("span", "sp-top-time", trimmed(row.total) || trimmed(row.time)));
    li.appendChild(make("span", "sp-top-behind", trimmed(row.behind)));
    return li;
  }));
  el.topNone.hidden = rows.length > 0;
}

function renderHead() {
  const view = choice.view;
  const race = view && choice.races.find((r) => r.race === view.race);
  el.title.textContent = view ? raceTitle(view.race, race) : "レースを待っています…";
  el.run.textContent = view ? `${view.run}本目` : "";
  const phase = standings && standings.phase && PHASE_LABELS[standings.phase.phase]
    ? standings.phase : null;
  el.phase.hidden = !phase;
  if (phase) {
    el.phase.className = `sp-phase phase-${phase.phase}`;
    el.phaseLabel.textContent = PHASE_LABELS[phase.phase];
  }
}

function render() {
  renderHead();
  renderNext();
  renderCourse();
  renderFinish();
  renderTop();
}

function tick() {
  const now = boardNow();
  el.clock.textContent = clockText(new Date(now));
  for (const clock of el.courseList.querySelectorAll(".sp-running")) {
    const since = Number(clock.dataset.since);
    clock.textContent = clock.dataset.since ? elapsedText(now - since) : "";
  }
  // While the run is raced the label says it all; the bar keeps its room for the title.
  const phase = standings && standings.phase;
  if (phase && PHASE_LABELS[phase.phase])
    el.phaseDetail.textContent = phase.phase === "live" ? "" : detailOf(phase);
  if (newFinishUntil && Date.now() >= newFinishUntil) {
    newFinishUntil = 0;
    el.finish.classList.remove("is-new");
  }
}

// ---- what is held ------------------------------------------------------------------------------

function showFetched(ok) {
  el.problem.textContent = ok ? "" : "結果を取得できません。再試行しています…";
  el.problem.hidden = ok;
}

// The body of `url`, also when the board answers 304 for one we no longer hold; null on 404.
async function fetchHeld(url, held) {
  try {
    const body = await fetchJson(url);
    if (body || held) return body || held;
    forgetBody(url);
    return await fetchJson(url);
  } catch (e) {
    if (e.status === 404) {
      forgetBody(url);
      return null;
    }
    throw e;
  }
}

// The board orders the starts of runs 1 and 2.
const startOrderOf = (view) =>
  view.run === 2 ? startOrderUrl(view.race) : `api/races/${encodeURIComponent(view.race)}/runs/1/start-order`;

const loadRaces = loader(async () => {
  const body = await fetchJson("api/races");
  if (!body) return;
  choice.takeRaces(body);
  const view = asked || choice.followed();
  if (!sameView(view, choice.view)) {
    choice.choose(view, false);
    standings = null;
    order = null;
  }
  renderHead();
}, showFetched);

const loadRun = loader(async () => {
  const view = choice.view;
  if (!view) return render();
  const held = standings && sameView(standings, view) ? standings : null;
  const body = await fetchHeld(runUrl(view), held);
  if (choice.view !== view) return;
  if (view.run <= 2) {
    const url = startOrderOf(view);
    const heldOrder = order && order.url === url ? order : null;
    order = await fetchHeld(url, heldOrder);
    if (order) order.url = url;
  } else {
    order = null;
  }
  if (body && newFinish(held, body)) newFinishUntil = Date.now() + NEW_FINISH_MS;
  standings = body;
  render();
}, showFetched);

function loadAll() {
  loadRaces().then(loadRun);
}

function onNotice(notice) {
  if (notice.topic === "race" || notice.topic === "designated") {
    loadAll();
  } else if (notice.topic === "run") {
    if (!choice.knowsRun(notice.race, notice.run)) loadRaces();
    // Run 2's start order moves with run 1 too; run 1's with the start list (a "race" notice).
    if (choice.view && choice.view.race === notice.race) loadRun();
  }
}

function showLink(kind) {
  el.link.textContent = LINK_TEXTS[kind];
  el.link.className = `sp-link link-${kind}`;
}

render();
showLink("wait");
loadAll();
// onLink hears the socket open and close; a board link that reports its state by onLinkChange
// instead is given a hearer that does nothing, so that it never calls what is not there.
followBoard({ refresh: loadAll, onNotice, onLink: showLink, onLinkChange: () => {} });
setInterval(tick, TICK_MS);
document.addEventListener("visibilitychange", () => {
  if (!document.hidden) loadAll();
});
