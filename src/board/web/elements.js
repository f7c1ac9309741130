// The page's elements by their ids in index.html, looked up once (a module runs after the document
// is parsed).

const $ = (id) => document.getElementById(id);

export const el = {
  link: $("link"),
  updated: $("updated"),
  raceSelect: $("race-select"),
  runChoice: $("run-choice"),
  screenTitle: $("screen-title"),
  filters: $("filters"),
  categorySelect: $("category-select"),
  search: $("search"),
  phase: $("phase"),
  phaseLabel: $("phase-label"),
  phaseDetail: $("phase-detail"),
  course: $("course"),
  ticker: $("ticker"),
  tickerWindow: document.querySelector("#ticker .ticker-window"),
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
  main: $("main"),
  dataMark: $("data-mark"),
  csvLink: $("csv-link"),
  screenLink: $("screen-link"),
  printLink: $("print-link"),
  problem: $("problem"),
  flash: $("flash"),
};
