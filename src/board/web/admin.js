// The operator's page: a race's title and start list, the race office's settings and each run's
// phase, and the feed of the last reports. Every
// request is relative, so the page works from the board's own machine (/admin) and under the
// secret path (/zefa/TOKEN/admin) alike. What the board sends is set with textContent only.

import { watchRelay } from "./relay_status.js";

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

const PHASE_NAMES = { live: "速報", unofficial: "非公式", protest: "抗議審議中", official: "正式" };

function phaseText(phase) {
  const name = PHASE_NAMES[phase.phase] || String(phase.phase);
  if (phase.phase === "unofficial" && phase.protestEnds)
    return `${name}（抗議受付 ${new Date(phase.protestEnds).toLocaleTimeString("ja-JP")} まで）`;
  if (phase.phase === "official" && phase.official)
    return `${name}（${new Date(phase.official).toLocaleTimeString("ja-JP")}）`;
  return name;
}

async function sendSettings(event) {
  event.preventDefault();
  const race = raceCode();
  if (!race) return say($("settings-result"), "レースコードを入力してください。", false);
  const settings = {};
  for (const [id, key] of [["reverse", "reverse"], ["protest-minutes", "protestMinutes"]]) {
    if ($(id).value.trim() !== "") settings[key] = Number($(id).value);
  }
  if (!Object.keys(settings).length) return say($("settings-result"), "値を入力してください。", false);
  try {
    const body = await put(racePath(race), JSON.stringify(settings), "application/json");
    const said = [];
    if ("reverse" in body) said.push(`逆順 ${body.reverse}人`);
    if ("protestMinutes" in body) said.push(`抗議受付 ${body.protestMinutes}分`);
    say($("settings-result"), `保存しました: ${said.join("、")}`, true);
  } catch (e) {
    say($("settings-result"), `保存できません: ${e.message}`, false);
  }
}

async function showPhase() {
  const race = raceCode();
  const run = $("phase-run").value;
  if (!race || !run) return;
  // The public pages stand at the board's root, also when this page is under the secret path.
  $("print-link").href = `/print/${encodeURIComponent(race)}/${encodeURIComponent(run)}`;
  $("print-category-link").href = `${$("print-link").href}?by=category`;
  try {
    const body = await (await fetch(`${racePath(race)}/runs/${encodeURIComponent(run)}`)).json();
    $("phase-now").textContent = `いま: ${phaseText(body.phase)}`;
  } catch (e) {
    $("phase-now").textContent = "";
  }
}

async function sendPhase(phase) {
  const race = raceCode();
  const run = $("phase-run").value;
  if (!race || !run) return say($("phase-result"), "レースと本数を選んでください。", false);
  try {
    const body = await put(`${racePath(race)}/runs/${encodeURIComponent(run)}/phase`,
      JSON.stringify({ phase }), "application/json");
    say($("phase-result"), `${run}本目: ${phaseText(body)}`, true);
    $("phase-now").textContent = `いま: ${phaseText(body)}`;
  } catch (e) {
    say($("phase-result"), `変更できません: ${e.message}`, false);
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
    if (shown) {
      if (!$("reverse").value) $("reverse").value = String(shown.reverse);
      if (!$("protest-minutes").value) $("protest-minutes").value = String(shown.protestMinutes);
      const chosen = $("phase-run").value;
      $("phase-run").replaceChildren(...shown.runs.map((run) => {
        const option = make("option", `${run}本目`);
        option.value = String(run);
        return option;
      }));
      if (shown.runs.map(String).includes(chosen)) $("phase-run").value = chosen;
      showPhase();
    }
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
$("settings-form").addEventListener("submit", sendSettings);
$("phase-run").addEventListener("change", showPhase);
for (const button of document.querySelectorAll("button[data-phase]"))
  button.addEventListener("click", () => sendPhase(button.dataset.phase));
$("race").addEventListener("change", () => {
  // Another race: its own settings and runs, not the last one's.
  $("reverse").value = "";
  $("protest-minutes").value = "";
  $("phase-now").textContent = "";
  loadRaces();
});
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

// The spectators' poster: the address and its code, from the board's root also under the secret
// path.
fetch("/api/poster").then((r) => r.json()).then((poster) => {
  $("poster-address").textContent = poster.address;
  if (poster.qrCode) {
    $("poster-code").src = "/qr.svg";
    $("poster-code").hidden = false;
  }
}).catch(() => {});

loadRaces();
loadFeed();
setInterval(loadFeed, FEED_MS);
watchRelay($("relay-line"));
setInterval(showPhase, FEED_MS);
