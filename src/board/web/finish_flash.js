// The moment a racer finishes: rank, behind and category rank, big, for a few seconds, a new
// leader marked. Which row is that finish is found by comparing the run's rows before and after
// an answer of the board; the page and the announcer's view show it each in their own place.

import { hasRank } from "./run_columns.js";

const SHOWN_MS = 6000;

function changedMs(row) {
  const t = Date.parse(row && row.changed ? row.changed : "");
  return Number.isFinite(t) ? t : 0;
}

// The finisher whose row changed last (a ranked row with a readable time), or null.
export function lastFinisher(standings) {
  const rows = standings && Array.isArray(standings.ranked) ? standings.ranked : [];
  let last = null;
  for (const row of rows) {
    if (hasRank(row) && (!last || changedMs(row) > changedMs(last))) last = row;
  }
  return last;
}

// The finish that `after` brings over `before` (the same run's previous answer): its last
// finisher when that row is new or changed since; null for a first answer, another run, or
// nothing new.
export function newFinish(before, after) {
  if (!before || !after || before.race !== after.race || before.run !== after.run) return null;
  const row = lastFinisher(after);
  if (!row) return null;
  const earlier = (before.ranked || []).find((r) => r.bib === row.bib);
  if (earlier && earlier.changed === row.changed) return null;
  return row;
}

// A racer's run-1 rank could be a tie at the top: the leader is whoever has rank 1.
export function isLeader(row) {
  return !!row && row.rank === 1;
}

// The texts of a finish, for whoever shows it: "2位", "+0.35", "男子A 1位", the time.
export function finishTexts(row) {
  const time = String(row.total || row.time || "").trim();
  const category = row.category && row.categoryRank ? `${row.category} ${row.categoryRank}位` : "";
  return { rank: `${row.rank}位`, behind: String(row.behind || "").trim(), category, time };
}

function make(tag, className, text) {
  const node = document.createElement(tag);
  node.className = className;
  if (text) node.textContent = text;
  return node;
}

let hideTimer = null;

// Shows `row`'s finish in `box` (emptied and shown), for a few seconds.
export function flashFinish(box, row) {
  const texts = finishTexts(row);
  const top = make("div", "flash-top");
  top.appendChild(make("span", "flash-bib", String(row.bib)));
  top.appendChild(make("span", "flash-name", row.name || ""));
  const figures = make("div", "flash-figures");
  figures.appendChild(make("span", "flash-rank", texts.rank));
  if (isLeader(row)) figures.appendChild(make("span", "flash-leader", "トップ！"));
  else if (texts.behind) figures.appendChild(make("span", "flash-behind", texts.behind));
  const bottom = make("div", "flash-bottom");
  bottom.appendChild(make("span", "flash-time", texts.time));
  if (texts.category) bottom.appendChild(make("span", "flash-category", texts.category));
  box.replaceChildren(top, figures, bottom);
  box.classList.toggle("is-leader", isLeader(row));
  box.hidden = false;
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => {
    box.hidden = true;
  }, SHOWN_MS);
}
