// The printable results of one run, /print/{race}/{run}, for the notice board: an A4 sheet (or a
// sheet per category with ?by=category) with the race, where its results stand, the ranked rows,
// then DNS, DNF and DSQ, and the time it was printed. The browser's printing lays out the pages;
// print.css gives the page size and the page numbers. Text from the board is set with
// textContent only.

import { clockText } from "./clocks.js";
import { PHASE_LABELS } from "./phase_banner.js";
import { raceCodeParts, raceTitle } from "./race_code.js";
import { OUT_NAMES } from "./render.js";

const $ = (id) => document.getElementById(id);
const OUT_ORDER = ["DNS", "DNF", "DSQ"];

// The race and run of the address; the API is two steps up, wherever the board is mounted.
const [, raceText, runText] = /\/print\/([^/]+)\/(\d+)$/.exec(location.pathname) || [];
const race = raceText ? decodeURIComponent(raceText) : "";
const run = Number(runText);
const byCategory = new URLSearchParams(location.search).get("by") === "category";
const api = (path) => `../../api/${path}`;

function make(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null && text !== "") node.textContent = String(text);
  return node;
}

const trimmed = (t) => (typeof t === "string" ? t.trim() : "");

function dateText(date) {
  return `${date.getFullYear()}年${date.getMonth() + 1}月${date.getDate()}日`;
}

function dateTimeText(iso) {
  const at = Date.parse(iso || "");
  if (!Number.isFinite(at)) return "";
  const date = new Date(at);
  return `${dateText(date)} ${clockText(date)}`;
}

async function getJson(path) {
  const response = await fetch(api(path), { cache: "no-store" });
  if (!response.ok) {
    const error = new Error(`${path}: ${response.status}`);
    error.status = response.status;
    throw error;
  }
  return response.json();
}

// 速報, 非公式 with its posting time (and the end of the protest time), 抗議審議中, 正式 with its
// time.
function phaseLine(phase) {
  const state = phase && PHASE_LABELS[phase.phase] ? phase.phase : "live";
  const line = make("p", `pr-phase pr-phase-${state}`);
  line.appendChild(make("span", "pr-phase-label", PHASE_LABELS[state]));
  let detail = "";
  if (state === "live") detail = "競技中の速報です。結果は確定していません。";
  if (state === "unofficial") {
    detail = `掲示 ${dateTimeText(phase.posted)}`;
    if (phase.protestEnds) detail += ` ・ 抗議受付 ${clockText(new Date(Date.parse(phase.protestEnds)))} まで`;
  }
  if (state === "protest") detail = `掲示 ${dateTimeText(phase.posted)} ・ 抗議を審議中です。`;
  if (state === "official") detail = `確定 ${dateTimeText(phase.official)}`;
  line.appendChild(make("span", "pr-phase-detail", detail));
  return line;
}

function headOf(raceEntry, standings, category) {
  const head = make("header", "pr-head");
  head.appendChild(make("h1", "pr-title", raceTitle(race, raceEntry)));
  const parts = raceCodeParts(race);
  const facts = make("p", "pr-facts");
  facts.appendChild(make("span", "pr-fact", `レースコード ${race}`));
  if (parts) {
    facts.appendChild(make("span", "pr-fact", `${parts.year}年${parts.month}月${parts.day}日`));
    facts.appendChild(make("span", "pr-fact", `${parts.discipline}（${parts.disciplineName}）`));
  }
  facts.appendChild(make("span", "pr-fact pr-run", `${run}本目`));
  if (category) facts.appendChild(make("span", "pr-fact pr-category", `クラス ${category}`));
  head.appendChild(facts);
  head.appendChild(phaseLine(standings.phase));
  return head;
}

// The columns: run 1 has its time; run 2 the run-1 time, this run's and the total.
function columns(inCategory) {
  const rank = inCategory
    ? (row) => (row.rank !== null && row.rank !== undefined && row.categoryRank ? row.categoryRank : "")
    : (row) => (row.rank !== null && row.rank !== undefined ? row.rank : "");
  const behind = inCategory ? (row) => trimmed(row.categoryBehind) : (row) => trimmed(row.behind);
  const times = run >= 2
    ? [["run1", "1本目", (row) => trimmed(row.run1)], ["time", "2本目", (row) => trimmed(row.time)],
      ["total", "合計", (row) => trimmed(row.total)]]
    : [["time", "タイム", (row) => trimmed(row.time)]];
  return [["rank", "順位", rank], ["bib", "ゼッケン", (row) => row.bib], ["name", "氏名", (row) => row.name || ""],
    ["team", "所属", (row) => row.team || ""], ["category", "クラス", (row) => row.category || ""],
    ...times, ["behind", "差", behind]];
}

function tableOf(rows, inCategory) {
  const cols = columns(inCategory);
  const table = make("table", "pr-table");
  const headRow = make("tr");
  for (const [key, label] of cols) {
    const th = make("th", `col-${key}`, label);
    th.scope = "col";
    headRow.appendChild(th);
  }
  table.appendChild(make("thead")).appendChild(headRow);
  const body = table.appendChild(make("tbody"));
  for (const row of rows) {
    const tr = body.appendChild(make("tr", row.corrected ? "is-corrected" : ""));
    tr.dataset.bib = String(row.bib);
    for (const [key, , text] of cols) tr.appendChild(make("td", `col-${key}`, text(row)));
  }
  return table;
}

// DNS, DNF, DSQ, each with its racers.
function outOf(rows) {
  const box = make("section", "pr-out");
  for (const status of OUT_ORDER) {
    const them = rows.filter((row) => row.status === status);
    if (!them.length) continue;
    const group = box.appendChild(make("div", "pr-out-group"));
    group.appendChild(make("h2", "pr-out-head", `${status} ${OUT_NAMES[status]}（${them.length}人）`));
    const list = group.appendChild(make("ul", "pr-out-list"));
    for (const row of them) {
      const li = list.appendChild(make("li", "pr-out-racer"));
      li.appendChild(make("span", "pr-out-bib", row.bib));
      li.appendChild(make("span", "pr-out-name", row.name || ""));
      if (row.team) li.appendChild(make("span", "pr-out-team", row.team));
    }
  }
  return box;
}

function sheetOf(raceEntry, standings, category, printedAt) {
  const sheet = make("article", "pr-sheet");
  sheet.appendChild(headOf(raceEntry, standings, category));
  const ranked = Array.isArray(standings.ranked) ? standings.ranked : [];
  const out = Array.isArray(standings.out) ? standings.out : [];
  if (ranked.length) sheet.appendChild(tableOf(ranked, !!category));
  else sheet.appendChild(make("p", "pr-empty", "まだ記録はありません。"));
  if (out.length) sheet.appendChild(outOf(out));
  if (ranked.some((row) => row.corrected))
    sheet.appendChild(make("p", "pr-legend", "＊ 掲示後に訂正された行"));
  const foot = sheet.appendChild(make("footer", "pr-foot"));
  foot.appendChild(make("span", "pr-printed", `印刷 ${dateText(printedAt)} ${clockText(printedAt)}`));
  foot.appendChild(make("span", "pr-source", "速報 ライブリザルト"));
  return sheet;
}

async function build() {
  if (!race || !(run >= 1)) throw Object.assign(new Error("no such run"), { status: 404 });
  const races = await getJson("races");
  const raceEntry = (races.races || []).find((r) => r.race === race) || null;
  const runPath = `races/${encodeURIComponent(race)}/runs/${run}`;
  const printedAt = new Date();
  const sheets = [];
  const categories = raceEntry && Array.isArray(raceEntry.categories) ? raceEntry.categories : [];
  if (byCategory && categories.length) {
    for (const category of categories) {
      const standings = await getJson(`${runPath}?category=${encodeURIComponent(category)}`);
      sheets.push(sheetOf(raceEntry, standings, category, printedAt));
    }
  } else {
    sheets.push(sheetOf(raceEntry, await getJson(runPath), "", printedAt));
  }
  document.title = `${raceTitle(race, raceEntry)} ${run}本目 結果`;
  $("pr-pages").replaceChildren(...sheets);
  $("pr-by-category").hidden = byCategory || !categories.length;
  $("pr-whole").hidden = !byCategory;
  document.body.dataset.ready = "true";
}

$("pr-print").addEventListener("click", () => window.print());
build().catch((e) => {
  const problem = $("pr-problem");
  problem.textContent = e.status === 404 ? "このレース・本数の記録はありません。" : "結果を取得できません。";
  problem.hidden = false;
  document.body.dataset.ready = "true";
});
