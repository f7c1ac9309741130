// What a run's table shows: its columns, their heads and each cell's text. The one place where the
// page treats a second run apart: its rows carry the bib's first-run time and the total beside this
// run's time, all as the board made them (the board ranks a second run by the total; the page adds
// up nothing).

export function isSecondRun(run) {
  return Number(run) >= 2;
}

export function hasRank(row) {
  return row.rank !== null && row.rank !== undefined;
}

// The board sends times as the timing application does, right-aligned with leading blanks.
function timeText(t) {
  return typeof t === "string" ? t.trim() : "";
}

const column = {
  rank: (label) => ({ key: "rank", label, text: (row) => (hasRank(row) ? String(row.rank) : "") }),
  bib: (label) => ({ key: "bib", label, text: (row) => String(row.bib) }),
  time: (key, label) => ({ key, label, text: (row) => timeText(row[key]) }),
};

const FIRST_RUN = [
  column.rank("順位"), column.bib("ゼッケン"), column.time("time", "タイム"),
  column.time("behind", "差"),
];

const SECOND_RUN = [
  column.rank("順位"), column.bib("ゼッケン"), column.time("run1", "1本目"),
  column.time("time", "2本目"), column.time("total", "合計"), column.time("behind", "差"),
];

// [{key, label, text(row)}] in the order they stand; `key` names the cells' class, col-<key>.
export function columnsFor(run) {
  return isSecondRun(run) ? SECOND_RUN : FIRST_RUN;
}
