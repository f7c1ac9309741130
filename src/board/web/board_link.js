// The page's link to the board. The board pushes a small notice over the WebSocket for every
// change; the page then asks again with If-None-Match, so an unchanged resource costs a 304.
// Without the socket it polls the same way every 5 s and keeps trying to reconnect. `link` (a
// LinkState) hears everything that comes from the board, for the page to say how current it is.

import { takeBoardDate } from "./clocks.js";
import { LinkState } from "./link_state.js";
import { COPY_HEADER } from "./offline_copy.js";

const POLL_MS = 5000;
const RECONNECT_FIRST_MS = 1000;
const RECONNECT_MOST_MS = 30000;
// On a path that died, a request or a socket's opening could wait for ever and hold up the ones
// after it.
const ANSWER_MOST_MS = 20000;
const OPENING_MOST_MS = 15000;
// The board sends a beat every 30 s: a socket silent for this share of the stale threshold has
// lost its path (a proxy that dropped it says nothing) and is replaced.
const SILENT_SHARE = 0.6;

const etags = new Map();  // url -> ETag of the body we hold

export const link = new LinkState();
let linkChanged = () => {};

export function runUrl(view) {
  return `api/races/${encodeURIComponent(view.race)}/runs/${encodeURIComponent(view.run)}`;
}

function timeLimit() {
  const has = typeof AbortSignal.timeout === "function";
  return has ? AbortSignal.timeout(ANSWER_MOST_MS) : undefined;
}

// The second run's start order of a race.
export function startOrderUrl(race) {
  return `api/races/${encodeURIComponent(race)}/runs/2/start-order`;
}

// GET with the ETag of what we hold; null when the body has not changed. A failed answer throws
// an Error with its status.
export async function fetchJson(url) {
  const headers = {};
  const etag = etags.get(url);
  if (etag) headers["If-None-Match"] = etag;
  const res = await fetch(url, { headers, cache: "no-store", signal: timeLimit() });
  if (res.headers.has(COPY_HEADER)) {
    link.servedOffline(Date.parse(res.headers.get(COPY_HEADER)));
  } else {
    takeBoardDate(res.headers.get("Date"));
    link.heard(Date.now());
  }
  linkChanged();
  if (res.status === 304) return null;
  if (!res.ok) {
    const error = new Error(`${url}: ${res.status}`);
    error.status = res.status;
    throw error;
  }
  const body = await res.json();
  const newTag = res.headers.get("ETag");
  if (newTag) etags.set(url, newTag);
  else etags.delete(url);
  return body;
}

// The next fetchJson of `url` asks for the whole body.
export function forgetBody(url) {
  etags.delete(url);
}

// One request at a time per resource; calls that arrive meanwhile make one more request.
// `settled(ok)` hears how each attempt went.
export function loader(load, settled) {
  let running = null;
  let again = false;
  return async () => {
    if (running) {
      again = true;
      return running;
    }
    running = (async () => {
      do {
        again = false;
        try {
          await load();
          settled(true);
        } catch (e) {
          settled(false);
        }
      } while (again);
    })();
    try {
      await running;
    } finally {
      running = null;
    }
  };
}

// Keeps the page current: notices over the socket while it is open, `refresh` every 5 s while it
// is not (from now until the first socket opens, too). `onNotice(notice)` gets each notice as an
// object (a beat is only a sign of life, never a notice); `onLinkChange()` hears whenever `link`
// changed. `staleAfterMs`: how long without a word from the board makes the page stale.
export function followBoard({ refresh, onNotice, onLinkChange, staleAfterMs }) {
  link.staleAfterMs = staleAfterMs;
  linkChanged = onLinkChange;
  let pollTimer = null;
  let reconnectDelay = RECONNECT_FIRST_MS;
  let reconnectTimer = null;
  let socket = null;  // the one socket whose events count
  let lastFrameAt = 0;

  function startPolling() {
    if (pollTimer) return;
    pollTimer = setInterval(refresh, POLL_MS);
  }

  function stopPolling() {
    clearInterval(pollTimer);
    pollTimer = null;
  }

  function takeFrame(event) {
    lastFrameAt = Date.now();
    link.heard(lastFrameAt);
    linkChanged();
    let notice;
    try {
      notice = JSON.parse(event.data);
    } catch (e) {
      return;
    }
    if (notice && typeof notice === "object" && notice.topic !== "beat") onNotice(notice);
  }

  function connect() {
    reconnectTimer = null;
    let s;
    try {
      const url = new URL("live", location.href);
      url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
      s = new WebSocket(url.href);
    } catch (e) {
      scheduleReconnect();
      return;
    }
    socket = s;
    const openingTimer = setTimeout(() => giveUp(s), OPENING_MOST_MS);
    s.addEventListener("open", () => {
      clearTimeout(openingTimer);
      if (socket !== s) return;
      reconnectDelay = RECONNECT_FIRST_MS;
      lastFrameAt = Date.now();
      stopPolling();
      link.socketOpen(lastFrameAt);
      linkChanged();
      refresh();  // whatever changed while we were away
    });
    s.addEventListener("message", (event) => {
      if (socket === s) takeFrame(event);
    });
    s.addEventListener("close", () => {
      clearTimeout(openingTimer);
      if (socket === s) lost();
    });
    // "error" is followed by "close", which does the work.
  }

  function lost() {
    socket = null;
    link.socketLost();
    linkChanged();
    startPolling();
    scheduleReconnect();
  }

  // Without waiting for a close that a dead path would never bring.
  function giveUp(s) {
    if (socket !== s) return;
    lost();
    s.close();
  }

  function scheduleReconnect() {
    if (reconnectTimer) return;
    // Many phones losing the venue's network at once should not come back in one wave.
    const delay = reconnectDelay * (0.75 + Math.random() * 0.5);
    reconnectDelay = Math.min(reconnectDelay * 2, RECONNECT_MOST_MS);
    reconnectTimer = setTimeout(connect, delay);
  }

  setInterval(() => {
    const silentMs = Date.now() - lastFrameAt;
    if (socket && socket.readyState === WebSocket.OPEN && silentMs > staleAfterMs * SILENT_SHARE)
      giveUp(socket);
    linkChanged();  // the age shown, and the stale mark when its time comes
  }, 1000);

  // The phone has a network again: no need to sit out the backoff.
  window.addEventListener("online", () => {
    if (socket) return;
    clearTimeout(reconnectTimer);
    reconnectTimer = null;
    reconnectDelay = RECONNECT_FIRST_MS;
    connect();
  });

  connect();
  startPolling();
}
