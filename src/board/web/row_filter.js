// Which rows the viewer asked for: one category, and a search by bib, name or kana as typed.
// Rows of followed racers come first, each part keeping the board's order.

import { isFollowed } from "./follows.js";

// Full-width digits and letters as half-width, katakana and hiragana alike, no blanks, lower case:
// "ｻﾄｳ" aside, what a viewer types finds what the list says.
export function searchText(text) {
  return String(text || "")
    .normalize("NFKC")
    .replace(/[\u3041-\u3096]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 0x60))
    .replace(/\s+/g, "")
    .toLowerCase();
}

function matches(row, wanted) {
  if (!wanted) return true;
  if (/^\d+$/.test(wanted) && /^\d+$/.test(String(row.bib).trim()))
    return String(Number(row.bib)).startsWith(String(Number(wanted)));
  return searchText(row.name).includes(wanted) || searchText(row.kana).includes(wanted) ||
    searchText(row.bib).includes(wanted);
}

// `rows` as shown: in `category` ("" for all), matching `search`, followed ones first.
export function shownRows(rows, race, category, search) {
  const wanted = searchText(search);
  const kept = rows.filter((row) => (!category || row.category === category) && matches(row, wanted));
  const first = kept.filter((row) => isFollowed(race, row.bib));
  return first.concat(kept.filter((row) => !isFollowed(race, row.bib)));
}
