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

// A category's view shows the ranks and gaps within the category, as the board made them.
const column = {
  rank: (label) => ({ key: "rank", label, text: (row) => (hasRank(row) ? String(row.rank) : "") }),
  categoryRank: (label) => ({
    key: "rank", label, text: (row) => (hasRank(row) && row.categoryRank ? String(row.categoryRank) : ""),
  }),
  follow: () => ({ key: "follow", label: "", text: () => "" }),
  bib: (label) => ({ key: "bib", label, text: (row) => String(row.bib) }),
  name: (label) => ({ key: "name", label, text: (row) => row.name || "" }),
  time: (key, label) => ({ key, label, text: (row) => timeText(row[key]) }),
};

function columns(byCategory, times) {
  return [
    byCategory ? column.categoryRank("順位") : column.rank("順位"), column.follow(),
    column.bib("ゼッケン"), column.name("氏名・所属"), ...times,
    byCategory ? column.time("categoryBehind", "差") : column.time("behind", "差"),
  ];
}

// [{key, label, text(row)}] in the order they stand; `key` names the cells' class, col-<key>.
export function columnsFor(run, byCategory = false) {
  return isSecondRun(run)
    ? columns(byCategory, [column.time("run1", "1本目"), column.time("time", "2本目"),
      column.time("total", "合計")])
    : columns(byCategory, [column.time("time", "タイム")]);
}
