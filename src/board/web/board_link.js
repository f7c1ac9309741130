// The page's link to the board. The board pushes a small notice over the WebSocket for every
// change; the page then asks again with If-None-Match, so an unchanged resource costs a 304.
// Without the socket it polls the same way every 5 s and keeps trying to reconnect.

import { takeBoardDate } from "./clocks.js";

const POLL_MS = 5000;
const RECONNECT_FIRST_MS = 1000;
const RECONNECT_MOST_MS = 30000;

const etags = new Map();  // url -> ETag of the body we hold

export function runUrl(view) {
  return `api/races/${encodeURIComponent(view.race)}/runs/${encodeURIComponent(view.run)}`;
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
  const res = await fetch(url, { headers, cache: "no-store" });
  takeBoardDate(res.headers.get("Date"));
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
// object; `onLink("live" | "retry")` hears the socket open and close.
export function followBoard({ refresh, onNotice, onLink }) {
  let pollTimer = null;
  let reconnectDelay = RECONNECT_FIRST_MS;
  let reconnectTimer = null;

  function startPolling() {
    if (pollTimer) return;
    pollTimer = setInterval(refresh, POLL_MS);
  }

  function stopPolling() {
    clearInterval(pollTimer);
    pollTimer = null;
  }

  function takeNotice(event) {
    let notice;
    try {
      notice = JSON.parse(event.data);
    } catch (e) {
      return;
    }
    if (notice && typeof notice === "object") onNotice(notice);
  }

  function connect() {
    reconnectTimer = null;
    let socket;
    try {
      const url = new URL("live", location.href);
      url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
      socket = new WebSocket(url.href);
    } catch (e) {
      scheduleReconnect();
      return;
    }
    socket.addEventListener("open", () => {
      reconnectDelay = RECONNECT_FIRST_MS;
      stopPolling();
      onLink("live");
      refresh();  // whatever changed while we were away
    });
    socket.addEventListener("message", takeNotice);
    socket.addEventListener("close", () => {
      onLink("retry");
      startPolling();
      scheduleReconnect();
    });
    socket.addEventListener("error", () => {
      // "close" follows and does the work.
    });
  }

  function scheduleReconnect() {
    if (reconnectTimer) return;
    // Many phones losing the venue's network at once should not come back in one wave.
    const delay = reconnectDelay * (0.75 + Math.random() * 0.5);
    reconnectDelay = Math.min(reconnectDelay * 2, RECONNECT_MOST_MS);
    reconnectTimer = setTimeout(connect, delay);
  }

  connect();
  startPolling();
}
