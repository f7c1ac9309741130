// What the service worker (sw.js) keeps of the board for the page to open without a network, and
// how it tells the page that an answer is that copy. Shared by the worker and the page.

// Set on an answer the worker gave from its copy because the network failed; its value is when
// the copy came from the board (ISO 8601, this device's clock).
export const COPY_HEADER = "Sokuho-Offline-Copy";

// What the worker keeps of a request path below the page's folder ("" is the page itself): "page"
// for the page's own files, "api" for the read API's JSON, null for the rest, which goes to the
// network as if there were no worker (the live socket, the operator's page, the uploader's
// scripts, CSV downloads).
export function keptKind(path) {
  if (path === "" || path === "index.html") return "page";
  if (path.startsWith("api/")) return path.endsWith(".csv") ? null : "api";
  if (path.startsWith("admin")) return null;
  // The page's files, by their plain names or below the prefix naming the set (v/DIGEST/).
  return /^(v\/[0-9a-f]+\/)?[\w-]+\.(js|css|svg)$/.test(path) ? "page" : null;
}
