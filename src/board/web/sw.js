// The page's service worker. Browsers run one only on a secure origin (https, or the machine
// itself), so a venue's phones on plain http never get it; the page works as before without.
//
// Online it changes nothing: every request goes to the board as it would without a worker, so an
// updated board never has an old page shown. It keeps what went by: the page's files and the
// last whole answer of each API resource; when the network fails it answers from that copy,
// marked so the page can say it is offline. The cache's name carries VERSION (raise it when this
// file's way of keeping changes): a new worker drops every other cache when it takes over.

import { COPY_HEADER, keptKind } from "./offline_copy.js";

const VERSION = "1";
const CACHE = `sokuho-page-${VERSION}`;
const KEPT_AT = "Sokuho-Kept-At";  // on each copy: when it came

const scope = () => self.registration.scope;

// The path below the page's folder, without the query: one copy for "?screen=1" and for "".
function pathOf(url) {
  const u = new URL(url);
  u.search = "";
  u.hash = "";
  return u.href.startsWith(scope()) ? u.href.slice(scope().length) : null;
}

function keyOf(path, kind) {
  return new URL(kind === "page" && path === "" ? "index.html" : path, scope()).href;
}

// The files index.html names, as it names them: their one list.
async function keepPage(cache) {
  const page = await fetch(keyOf("", "page"), { cache: "no-cache" });
  if (page.status !== 200) return;
  const text = await page.clone().text();
  await cache.put(keyOf("", "page"), stamped(page));
  const names = new Set();
  for (const m of text.matchAll(/\b(?:href|src)="([^"#?]+)"/g)) {
    const path = pathOf(new URL(m[1], scope()).href);
    if (path !== null && keptKind(path) === "page" && path !== "index.html") names.add(path);
  }
  await Promise.all([...names].map(async (path) => {
    const file = await fetch(keyOf(path, "page"), { cache: "no-cache" });
    if (file.status === 200) await cache.put(keyOf(path, "page"), stamped(file));
  }));
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    try {
      await keepPage(await caches.open(CACHE));
    } catch (e) {
      // No network now: the files are kept as the page loads them.
    }
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const path = pathOf(request.url);
  const kind = path === null ? null : keptKind(path);
  if (!kind) return;
  event.respondWith(answer(event, request, keyOf(path, kind)));
});

async function answer(event, request, key) {
  const cache = await caches.open(CACHE);
  let response;
  try {
    response = await fetch(request);
  } catch (e) {
    const copy = await cache.match(key);
    if (!copy) throw e;
    return marked(copy);
  }
  if (response.status === 200) {
    event.waitUntil(keep(cache, key, response.clone()));
  } else if (response.status === 304) {
    // The page holds the body; the copy may be an older one, or none (the page fetched it before
    // this worker ran): fetch the whole body once for the copy.
    event.waitUntil(keepWhole(cache, key, request.headers.get("If-None-Match")));
  }
  return response;
}

async function keep(cache, key, response) {
  const held = await cache.match(key);
  const tag = response.headers.get("ETag");
  if (held && tag && held.headers.get("ETag") === tag) return;  // the same bytes: no write
  await cache.put(key, stamped(response));
}

function stamped(response) {
  const headers = new Headers(response.headers);
  headers.set(KEPT_AT, new Date().toISOString());
  const { status, statusText } = response;
  return new Response(response.body, { status, statusText, headers });
}

async function keepWhole(cache, key, tag) {
  const held = await cache.match(key);
  if (held && tag && held.headers.get("ETag") === tag) return;
  try {
    const whole = await fetch(key, { cache: "no-store" });
    if (whole.status === 200) await cache.put(key, stamped(whole));
  } catch (e) {
    // Kept the next time.
  }
}

function marked(copy) {
  const headers = new Headers(copy.headers);
  headers.set(COPY_HEADER, copy.headers.get(KEPT_AT) || "");
  headers.delete(KEPT_AT);
  return new Response(copy.body, { status: copy.status, statusText: copy.statusText, headers });
}
