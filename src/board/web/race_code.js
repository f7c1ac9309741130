// What a race code says: "AL2026121501" is an alpine race (CC cross-country) on 2026-12-15, the
// day's first. The operator's title, when there is one, names the race instead.

const DISCIPLINE_NAMES = { AL: "アルペン", CC: "クロスカントリー" };

// {discipline: "AL", disciplineName, year, month, day, number} of a code, or null for any other.
export function raceCodeParts(code) {
  const m = /^(AL|CC)(\d{4})(\d{2})(\d{2})(\d{2})$/.exec(String(code));
  if (!m) return null;
  return {
    discipline: m[1], disciplineName: DISCIPLINE_NAMES[m[1]],
    year: Number(m[2]), month: Number(m[3]), day: Number(m[4]), number: Number(m[5]),
  };
}

// The operator's title when there is one, else "AL2026121501" reads as "アルペン 12/15 第1レース";
// any other code is shown as it is.
export function raceTitle(code, race) {
  if (race && typeof race.title === "string" && race.title) return race.title;
  const parts = raceCodeParts(code);
  if (!parts) return code;
  return `${parts.disciplineName} ${parts.month}/${parts.day} 第${parts.number}レース`;
}
