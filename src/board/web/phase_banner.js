// Where the shown run's results stand, big and plain, so that nobody takes unfinished standings
// for the final ones: 速報 while the run is raced, 非公式 with the protest time counting down,
// 抗議審議中, 正式. The countdown runs by the board's clock; when it reaches zero the board's own
// notice brings 正式.

import { boardNow, clockText } from "./clocks.js";
import { el } from "./elements.js";

export const PHASE_LABELS = { live: "速報", unofficial: "非公式", protest: "抗議審議中", official: "正式" };
const TICK_MS = 250;

let shown = null;  // the phase object of the run on the page, or null

function two(n) {
  return String(n).padStart(2, "0");
}

// "14:05" for what is left, never below zero.
function leftText(ms) {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${two(s % 60)}`;
}

export function detailOf(phase) {
  if (phase.phase === "live") return "競技中の速報です。結果は確定していません";
  if (phase.phase === "protest") return "抗議を審議中です。結果は確定していません";
  if (phase.phase === "official") {
    const at = Date.parse(phase.official || "");
    return Number.isFinite(at) ? `${clockText(new Date(at))} 確定` : "確定";
  }
  const ends = Date.parse(phase.protestEnds || "");
  const left = Number.isFinite(ends) ? ends - boardNow() : 0;
  const clock = left > 0 ? `抗議受付 残り ${leftText(left)}` : "抗議受付 終了";
  return phase.reopened ? `訂正があり再掲示しました ・ ${clock}` : clock;
}

// `phase` as the run's JSON has it; null hides the band (no run shown).
export function renderPhase(phase) {
  shown = phase && PHASE_LABELS[phase.phase] ? phase : null;
  el.phase.hidden = !shown;
  if (!shown) return;
  el.phase.className = `phase phase-${shown.phase}`;
  el.phaseLabel.textContent = PHASE_LABELS[shown.phase];
  tickPhase();
}

export function tickPhase() {
  if (shown) el.phaseDetail.textContent = detailOf(shown);
}

export function startPhaseClock() {
  setInterval(tickPhase, TICK_MS);
}
