// The board's clock as the page knows it, and what runs by it: the clocks of the racers on course
// and the marks on rows changed in the last minute. The page's own clock may be off; every answer's
// Date header says how far.

import { el } from "./elements.js";

const FRESH_MS = 60 * 1000;
const TICK_MS = 100;
const FRESH_CHECK_MS = 5000;

let offsetMs = 0;  // board clock minus ours

export function takeBoardDate(dateHeader) {
  const date = Date.parse(dateHeader || "");
  if (Number.isFinite(date)) offsetMs = date - Date.now();
}

export function boardNow() {
  return Date.now() + offsetMs;
}

function two(n) {
  return String(n).padStart(2, "0");
}

export function clockText(date) {
  return `${date.getHours()}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

// Time on course as the timing board shows it: m:ss.t, h:mm:ss past the hour.
export function elapsedText(ms) {
  if (!(ms >= 0)) ms = 0;
  const tenths = Math.floor(ms / 100);
  const s = Math.floor(tenths / 10);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  if (h > 0) return `${h}:${two(m)}:${two(s % 60)}`;
  return `${m}:${two(s % 60)}.${tenths % 10}`;
}

// A clock element for a racer on course since `sinceIso`; tickClocks keeps its text.
export function courseClock(sinceIso) {
  const clock = document.createElement("span");
  clock.className = "racer-clock";
  const since = Date.parse(sinceIso || "");
  clock.dataset.since = Number.isFinite(since) ? String(since) : "";
  return clock;
}

export function tickClocks() {
  const now = boardNow();
  for (const clock of el.onCourse.querySelectorAll(".racer-clock")) {
    const since = Number(clock.dataset.since);
    clock.textContent = clock.dataset.since ? elapsedText(now - since) : "";
  }
}

function isFresh(iso) {
  const t = Date.parse(iso || "");
  return Number.isFinite(t) && boardNow() - t < FRESH_MS;
}

// Rows carry the time of their own last change in data-changed.
export function markFresh() {
  for (const tr of document.querySelectorAll("#ranked tr, #out tr")) {
    tr.classList.toggle("is-fresh", isFresh(tr.dataset.changed));
  }
}

export function startClocks() {
  setInterval(tickClocks, TICK_MS);
  setInterval(markFresh, FRESH_CHECK_MS);
}
