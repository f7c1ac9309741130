// The racers a viewer follows, kept in this browser only (localStorage), by race and bib number
// ("007" and "7" are the same racer, as the board matches them).

const KEY = "sokuho.follows";

function bibKey(bib) {
  const digits = String(bib).trim();
  return /^\d+$/.test(digits) ? String(Number(digits)) : digits;
}

function load() {
  try {
    const list = JSON.parse(localStorage.getItem(KEY) || "[]");
    return new Set(Array.isArray(list) ? list.filter((x) => typeof x === "string") : []);
  } catch (e) {
    return new Set();
  }
}

const followed = load();

const keyOf = (race, bib) => `${race}\u0000${bibKey(bib)}`;

export function isFollowed(race, bib) {
  return followed.has(keyOf(race, bib));
}

// Follows or stops following; true when now followed.
export function toggleFollow(race, bib) {
  const key = keyOf(race, bib);
  if (followed.has(key)) followed.delete(key);
  else followed.add(key);
  try {
    localStorage.setItem(KEY, JSON.stringify([...followed]));
  } catch (e) {
    // A browser that keeps nothing still follows for as long as the page is open.
  }
  return followed.has(key);
}
