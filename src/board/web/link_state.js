// What the page can tell about its link to the board, from what it heard and when: the socket's
// state, how long since the board was last heard from (any frame on the socket, a beat included,
// or any answer from the network), and whether what is shown is the offline copy the service
// worker kept. No page in here: the caller shows what `shown(now)` says.

export const STALE_AFTER_MS = 75000;

export class LinkState {
  constructor(staleAfterMs = STALE_AFTER_MS, now = Date.now()) {
    this.staleAfterMs = staleAfterMs;
    this.socket = "wait";     // "wait" until it first opens, then "live" or "retry"
    this.heardAt = null;      // when the board last said anything
    this.since = now;         // counts as heard for the stale mark: a page just opened is not stale
    this.offlineCopyOf = null;  // the board's time of the copy shown, while offline
  }

  socketOpen(now) {
    this.socket = "live";
    this.heard(now);
  }

  socketLost() {
    this.socket = "retry";
  }

  heard(now) {
    this.heardAt = now;
    this.offlineCopyOf = null;
  }

  // An answer that came from the service worker's copy because the network failed; `date` is
  // when that copy came from the board (NaN when unknown).
  servedOffline(date) {
    this.offlineCopyOf = Number.isFinite(date) ? date : 0;
  }

  // {link: "wait" | "live" | "retry" | "offline", mark: "" | "stale" | "offline",
  //  heardMs: ms since heard or null, copyOf: the offline copy's time or null}
  shown(now) {
    const offline = this.offlineCopyOf !== null;
    const last = this.heardAt === null ? this.since : this.heardAt;
    const stale = now - last >= this.staleAfterMs;
    return {
      link: offline ? "offline" : this.socket,
      mark: offline ? "offline" : stale ? "stale" : "",
      heardMs: this.heardAt === null ? null : Math.max(0, now - this.heardAt),
      copyOf: offline && this.offlineCopyOf ? this.offlineCopyOf : null,
    };
  }
}

// The page's stale threshold: `?stale=SECONDS` in its address (tests shorten it), else 75 s.
export function staleAfterFrom(search) {
  const seconds = Number(new URLSearchParams(search).get("stale"));
  return seconds > 0 ? seconds * 1000 : STALE_AFTER_MS;
}

// "12 秒前", "3 分前", and the clock time after an hour.
export function agoText(ms, clockText, at) {
  const s = Math.floor(ms / 1000);
  if (s < 60) return `${s} 秒前`;
  if (s < 3600) return `${Math.floor(s / 60)} 分前`;
  return clockText(new Date(at));
}
