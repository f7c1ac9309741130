// Puts what the board sent on the page. Everything that came over the network is set with
// textContent only: race codes, bibs, times and the message are text, never markup.

import { runUrl, startOrderUrl } from "./board_link.js";
import { clockText, courseClock, markFresh, tickClocks } from "./clocks.js";
import { el } from "./elements.js";
import { isFollowed } from "./follows.js";
import { agoText } from "./link_state.js";
import { renderPhase } from "./phase_banner.js";
import { raceTitle } from "./race_code.js";
import { shownRows } from "./row_filter.js";
import { columnsFor, hasRank, isSecondRun } from "./run_columns.js";

export const OUT_NAMES = { DNS: "スタート棄権", DNF: "途中棄権", DSQ: "失格" };
const LINK_TEXTS = { live: "ライブ", retry: "再接続中…", wait: "接続中…", offline: "オフライン" };
const WAITING_FOR_RACES = "レースを待っています…";
const START_ORDER_TITLE = "2本目スタート順";

function runTitle(run) {
  return `${run}本目`;
}

function make(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = text;
  return node;
}

// The race chooser, the run buttons (and the second run's start order when `orderShown` says the
// page shows it), the big screen's title and the CSV link, from a ViewChoice.
export function renderChooser(choice, orderShown = false) {
  const view = choice.view;
  const races = choice.orderedRaces();
  const options = races.map((r) => {
    const designated = choice.designated && choice.designated.race === r.race;
    const option = make("option", "", `${designated ? "● " : ""}${raceTitle(r.race, r)}`);
    option.title = r.race;
    option.value = r.race;
    return option;
  });
  if (!options.length) options.push(make("option", "", WAITING_FOR_RACES));
  el.raceSelect.replaceChildren(...options);
  el.raceSelect.disabled = races.length === 0;
  if (view) el.raceSelect.value = view.race;

  const race = races.find((r) => view && r.race === view.race);
  const runs = race && Array.isArray(race.runs) ? race.runs.slice().sort((a, b) => a - b) : [];
  const buttons = runs.map((run) => {
    const b = make("button", "run-button", runTitle(run));
    b.type = "button";
    b.dataset.run = String(run);
    b.setAttribute("aria-pressed", !orderShown && Number(view.run) === Number(run) ? "true" : "false");
    if (choice.isDesignated({ race: race.race, run })) {
      b.classList.add("is-designated");
      b.title = "現在のレース";
    }
    return b;
  });
  // Once run 1 has results, the second run's start order is a view of its own.
  if (runs.includes(1)) {
    const b = make("button", "run-button order-button", START_ORDER_TITLE);
    b.type = "button";
    b.dataset.order = "2";
    b.setAttribute("aria-pressed", orderShown ? "true" : "false");
    buttons.push(b);
  }
  el.runChoice.replaceChildren(...buttons);
  el.runChoice.hidden = buttons.length < 2;

  const categories = race && Array.isArray(race.categories) ? race.categories : [];
  const chosen = el.categorySelect.value;
  el.categorySelect.replaceChildren(make("option", "", "すべて"), ...categories.map((c) => {
    const option = make("option", "", String(c));
    option.value = String(c);
    return option;
  }));
  el.categorySelect.firstChild.value = "";
  el.categorySelect.value = categories.includes(chosen) ? chosen : "";
  el.categorySelect.hidden = categories.length === 0;

  el.screenTitle.textContent = view
    ? `${raceTitle(view.race, race)}　${orderShown ? START_ORDER_TITLE : runTitle(view.run)}`
    : WAITING_FOR_RACES;
  if (view) {
    el.csvLink.href = orderShown ? `${startOrderUrl(view.race)}.csv` : `${runUrl(view)}.csv`;
    el.csvLink.download = orderShown ? `${view.race}-start-order.csv` : `${view.race}-${view.run}.csv`;
    el.printLink.href = `print/${encodeURIComponent(view.race)}/${view.run}`;
  }
}

// A followed racer's result is marked as new for a while after it changed.
const NEW_FOR_MS = 3 * 60 * 1000;

function rowOf(className, row, race) {
  const tr = make("tr", className);
  tr.dataset.bib = String(row.bib);
  tr.dataset.changed = row.changed || "";
  if (row.corrected) tr.classList.add("is-corrected");
  if (isFollowed(race, row.bib)) {
    tr.classList.add("is-followed");
    if (row.changed && Date.now() - Date.parse(row.changed) < NEW_FOR_MS) tr.classList.add("is-new");
  }
  return tr;
}

function followCell(race, row) {
  const td = make("td", "col-follow");
  const star = make("button", "star", isFollowed(race, row.bib) ? "★" : "☆");
  star.type = "button";
  star.dataset.follow = String(row.bib);
  star.setAttribute("aria-pressed", isFollowed(race, row.bib) ? "true" : "false");
  star.setAttribute("aria-label", "フォロー");
  td.appendChild(star);
  return td;
}

// The name, with the team under it (beside it where there is room).
function nameCell(row) {
  const td = make("td", "col-name");
  td.appendChild(make("span", "racer-name", row.name || ""));
  if (row.team) td.appendChild(make("span", "racer-team", row.team));
  if (row.corrected) {
    const mark = make("span", "corrected-mark", "訂正");
    const at = Date.parse(row.corrected);
    if (Number.isFinite(at)) mark.title = `${clockText(new Date(at))} 訂正`;
    td.appendChild(mark);
  }
  return td;
}

function cellOf(column, row, race) {
  if (column.key === "follow") return followCell(race, row);
  if (column.key === "name") return nameCell(row);
  return make("td", `col-${column.key}`, column.text(row));
}



// The table of the run `view` shows, from its standings `data` (null while there are none).
export function renderRun(view, data, filter = { category: "", search: "" }) {
  const columns = columnsFor(view ? view.run : 1, !!filter.category);
  const race = view ? view.race : "";
  el.head.replaceChildren(...columns.map(({ key, label }) => {
    const th = make("th", `col-${key}`, label);
    th.scope = "col";
    return th;
  }));
  el.ranking.classList.toggle("is-run2", !!view && isSecondRun(view.run));
  el.ranking.classList.remove("is-order");
  el.course.hidden = false;
  renderPhase(view && data ? data.phase : null);

  const pick = (rows) =>
    shownRows(Array.isArray(rows) ? rows : [], race, filter.category, filter.search);
  const ranked = data ? pick(data.ranked) : [];
  const out = data ? pick(data.out) : [];

  el.ranked.replaceChildren(...ranked.map((row) => {
    const tr = rowOf(hasRank(row) ? "" : "unranked", row, race);
    for (const column of columns) tr.appendChild(cellOf(column, row, race));
    return tr;
  }));

  el.out.replaceChildren(...out.map((row) => {
    const tr = rowOf(`out-${String(row.status).toLowerCase()}`, row, race);
    tr.appendChild(make("td", "col-rank col-status", String(row.status)));
    tr.appendChild(followCell(race, row));
    tr.appendChild(make("td", "col-bib", String(row.bib)));
    tr.appendChild(nameCell(row));
    const note = make("td", "col-note", OUT_NAMES[row.status] || "");
    note.colSpan = columns.length - 4;
    tr.appendChild(note);
    return tr;
  }));

  el.empty.hidden = ranked.length + out.length > 0;
  el.empty.textContent = view ? "まだ記録はありません。" : "レースの記録を待っています。";

  el.next.textContent = data && data.next ? String(data.next) : "—";
  if (data && data.next && data.nextRacer && data.nextRacer.name)
    el.next.appendChild(make("span", "next-name", data.nextRacer.name));
  if (data && data.next) {
    const target = toBeatOf(data.nextToBeat);
    if (target) el.next.appendChild(target);
  }
  renderOnCourse(data && Array.isArray(data.onCourse) ? data.onCourse : []);
  markFresh();
}

// "トップ 58.50  3位 59.00": the run time that would lead, and in a second run the one that would
// reach third, as the board made them; each part kept on one line. Null when there is neither.
function toBeatOf(toBeat) {
  if (!toBeat || typeof toBeat !== "object") return null;
  const parts = [];
  if (typeof toBeat.lead === "string") parts.push(`トップ ${toBeat.lead}`);
  if (typeof toBeat.third === "string") parts.push(`3位 ${toBeat.third}`);
  if (!parts.length) return null;
  const span = make("span", "racer-target");
  for (const part of parts) span.appendChild(make("span", "racer-target-part", part));
  return span;
}

// The second run's start order (null while there is none): the racers still to start, the next
// one marked, as the board ordered them.
export function renderStartOrder(view, order, filter = { category: "", search: "" }) {
  const race = view ? view.race : "";
  const heads = [["order", "順"], ["bib", "ゼッケン"], ["name", "氏名・所属"],
    ["run1rank", "1本目順位"], ["run1", "1本目"]];
  el.head.replaceChildren(...heads.map(([key, label]) => {
    const th = make("th", `col-${key}`, label);
    th.scope = "col";
    return th;
  }));
  el.ranking.classList.remove("is-run2");
  el.ranking.classList.add("is-order");
  el.course.hidden = true;
  renderPhase(null);
  const rows = order && Array.isArray(order.order) ? order.order : [];
  const waiting = rows.filter((row) => !row.started);
  // The viewer's search narrows the list; the order itself stays the board's.
  const wanted = new Set(shownRows(waiting, race, "", filter.search).map((row) => row.bib));
  el.ranked.replaceChildren(...waiting.filter((row) => wanted.has(row.bib)).map((row) => {
    const tr = rowOf("", row, race);
    if (order.next === row.bib) tr.classList.add("is-next");
    tr.appendChild(make("td", "col-order", String(row.order)));
    const bib = make("td", "col-bib", String(row.bib));
    if (order.next === row.bib) bib.appendChild(make("span", "next-mark", "次"));
    tr.appendChild(bib);
    tr.appendChild(nameCell(row));
    tr.appendChild(make("td", "col-run1rank", String(row.run1Rank)));
    tr.appendChild(make("td", "col-run1", String(row.run1 || "").trim()));
    return tr;
  }));
  el.out.replaceChildren();
  el.empty.hidden = waiting.length > 0;
  el.empty.textContent = rows.length ? "全員がスタートしました。" : "1本目の結果を待っています。";
  markFresh();
}

function renderOnCourse(list) {
  el.onCourse.replaceChildren(...list.map((entry) => {
    const li = make("li", "racer");
    li.appendChild(make("span", "racer-bib", String(entry.bib)));
    if (entry.name) li.appendChild(make("span", "racer-name", entry.name));
    li.appendChild(courseClock(entry.since));
    const target = toBeatOf(entry.toBeat);
    if (target) li.appendChild(target);
    return li;
  }));
  el.onCourseNone.hidden = list.length > 0;
  el.onCourseCount.textContent = list.length > 1 ? `${list.length}人` : "";
  tickClocks();
}

let lastMessage = null;

export function renderMessage(body) {
  lastMessage = body;
  const text = body && typeof body.text === "string" ? body.text : "";
  el.tickerText.textContent = text;
  el.ticker.hidden = text === "";
  el.ticker.classList.remove("is-scrolling");
  const band = el.tickerWindow.clientWidth;
  if (text && el.tickerText.scrollWidth > band) {
    // Too long for one line: let it travel, at a reading pace.
    const distance = el.tickerText.scrollWidth - band;
    el.tickerText.style.setProperty("--ticker-distance", `${distance}px`);
    el.tickerText.style.setProperty("--ticker-seconds", `${4 + distance / 30}s`);
    el.ticker.classList.add("is-scrolling");
  }
}

// A new width may make the message fit, or no longer fit.
export function refitMessage() {
  renderMessage(lastMessage);
}

// The day too when it is not today's.
function copyTime(ms) {
  const date = new Date(ms);
  const today = new Date().toDateString() === date.toDateString();
  return today ? clockText(date) : `${date.getMonth() + 1}/${date.getDate()} ${clockText(date)}`;
}

// What a LinkState shows: the link's state, how long since the board was heard, and over the
// data a plain mark when it is no longer kept current (the data greyed beneath it).
export function showLink(shown) {
  el.link.textContent = LINK_TEXTS[shown.link];
  el.link.className = `link link-${shown.link}`;
  const now = Date.now();
  if (shown.heardMs !== null) {
    el.updated.textContent = agoText(shown.heardMs, clockText, now - shown.heardMs);
    el.updated.dateTime = new Date(now - shown.heardMs).toISOString();
  } else {
    el.updated.textContent = shown.copyOf ? copyTime(shown.copyOf) : "--";
  }
  el.main.classList.toggle("is-stale", shown.mark !== "");
  el.dataMark.hidden = shown.mark === "";
  const copy = shown.copyOf ? `　${copyTime(shown.copyOf)} 時点` : "";
  el.dataMark.textContent = { stale: "更新停止", offline: `オフライン${copy}` }[shown.mark] || "";
}

export function showFetched(ok) {
  el.problem.textContent = ok ? "" : "結果を取得できません。再試行しています…";
  el.problem.hidden = ok;
}

export function showScreenMode() {
  document.documentElement.classList.add("screen");
  document.body.classList.add("screen");
  el.screenLink.href = "./";
  el.screenLink.textContent = "通常表示";
}

// A new race or run starts at the top of its table.
export function scrollToTop() {
  el.tableWindow.scrollTop = 0;
}

// The big screen turns the table a page at a time, the head staying, and starts again at the top.
export function turnPage() {
  const w = el.tableWindow;
  if (w.scrollHeight <= w.clientHeight + 2) return;
  const head = el.head.getBoundingClientRect().height;
  const atEnd = w.scrollTop + w.clientHeight >= w.scrollHeight - 2;
  w.scrollTop = atEnd ? 0 : w.scrollTop + w.clientHeight - head;
}
