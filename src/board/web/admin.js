// The operator's page: a race's title and start list, and the feed of the last reports. Every
// request is relative, so the page works from the board's own machine (/admin) and under the
// secret path (/zefa/TOKEN/admin) alike. What the board sends is set with textContent only.

const $ = (id) => document.getElementById(id);
const FEED_MS = 3000;

function make(tag, text) {
  const node = document.createElement(tag);
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

function raceCode() {
  return $("race").value.trim();
}

function say(where, text, ok) {
  where.textContent = text;
  where.className = `admin-result ${ok ? "is-ok" : "is-error"}`;
}

async function put(path, body, type) {
  const response = await fetch(path, { method: "PUT", body, headers: { "Content-Type": type } });
  const text = await response.text();
  if (!response.ok) throw new Error(text.trim() || `${response.status}`);
  return JSON.parse(text);
}

const racePath = (race) => `api/races/${encodeURIComponent(race)}`;

async function sendTitle(event) {
  event.preventDefault();
  const race = raceCode();
  if (!race) return say($("title-result"), "レースコードを入力してください。", false);
  try {
    const body = await put(racePath(race), JSON.stringify({ title: $("title").value }),
      "application/json");
    say($("title-result"), `保存しました: ${body.title}`, true);
  } catch (e) {
    say($("title-result"), `保存できません: ${e.message}`, false);
  }
}

async function sendList(file) {
  const race = raceCode();
  if (!race) return say($("list-result"), "レースコードを入力してください。", false);
  if (!file) return;
  try {
    const body = await put(`${racePath(race)}/start-list`, file, "text/csv");
    say($("list-result"), `${file.name}: ${body.racers}人を登録しました（先頭の${body.first.length}人を表示）`, true);
    $("list-rows").replaceChildren(...body.first.map((r) => {
      const tr = make("tr");
      for (const key of ["bib", "name", "kana", "team", "category"]) tr.appendChild(make("td", r[key]));
      return tr;
    }));
  } catch (e) {
    say($("list-result"), `${file.name}: 登録できません（前のリストのまま）: ${e.message}`, false);
    $("list-rows").replaceChildren();
  }
}

async function loadRaces() {
  try {
    const body = await (await fetch("api/races")).json();
    $("race-list").replaceChildren(...body.races.map((r) => {
      const option = make("option");
      option.value = r.race;
      if (r.title) option.label = r.title;
      return option;
    }));
    if (!raceCode() && body.races.length) $("race").value = (body.designated || body.races[0]).race;
    const shown = body.races.find((r) => r.race === raceCode());
    if (shown && shown.title && !$("title").value) $("title").value = shown.title;
  } catch (e) {
    // No races yet, or the board is away: the operator types the code.
  }
}

async function loadFeed() {
  try {
    const body = await (await fetch("api/feed")).json();
    $("feed-rows").replaceChildren(...body.feed.slice(0, 30).map((f) => {
      const tr = make("tr");
      tr.appendChild(make("td", new Date(f.received).toLocaleTimeString("ja-JP")));
      tr.appendChild(make("td", f.peer));
      tr.appendChild(make("td", f.script));
      tr.appendChild(make("td", f.taken === "ok" ? "OK" : `× ${f.reason}`));
      tr.appendChild(make("td", decodeURIComponent(f.target.split("?")[1] || "").slice(0, 120)));
      return tr;
    }));
  } catch (e) {
    // Shown again at the next turn.
  }
}

$("title-form").addEventListener("submit", sendTitle);
$("file").addEventListener("change", () => sendList($("file").files[0]));
const drop = $("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("is-over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("is-over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("is-over");
  sendList(event.dataTransfer.files[0]);
});

loadRaces();
loadFeed();
setInterval(loadFeed, FEED_MS);
