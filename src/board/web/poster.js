// The spectators' poster: the race's title, the page's address as text and its QR code, drawn
// by the board. The race is the one of ?race=, else the designated one. Text from the board is
// set with textContent only.

import { raceTitle } from "./race_code.js";

const $ = (id) => document.getElementById(id);

async function getJson(url) {
  const response = await fetch(url, { cache: "no-store" });
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return response.json();
}

async function build() {
  const [poster, races] = await Promise.all([getJson("api/poster"), getJson("api/races")]);
  const asked = new URLSearchParams(location.search).get("race");
  const code = asked || (races.designated && races.designated.race) || "";
  const race = (races.races || []).find((r) => r.race === code);
  $("po-title").textContent = code ? raceTitle(code, race) : "";
  $("po-address").textContent = poster.address;
  if (poster.qrCode) {
    $("po-code").addEventListener("load", () => {
      document.body.dataset.ready = "true";
    });
    $("po-code").src = "qr.svg";
    $("po-code").hidden = false;
  } else {
    document.body.dataset.ready = "true";
  }
}

$("po-print").addEventListener("click", () => window.print());
build().catch(() => {
  $("po-address").textContent = "アドレスを取得できません。";
  document.body.dataset.ready = "true";
});
