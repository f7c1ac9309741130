// Which race and run the page shows: the one the desk designated, unless the viewer chose another;
// with nothing designated, the race that moved last. No page in here: the caller shows what it is
// told, so these rules can be tried on their own.

export function sameView(a, b) {
  return !!a && !!b && a.race === b.race && Number(a.run) === Number(b.run);
}

export function latestRunOf(race) {
  const runs = race.runs || [];
  return runs.length ? Math.max(...runs) : 1;
}

// The address's "#AL2026121501/2", as the page writes it when the viewer chooses.
export function viewFromHash(hash) {
  const m = /^#([^/]+)\/(\d+)$/.exec(hash);
  if (!m) return null;
  try {
    return { race: decodeURIComponent(m[1]), run: Number(m[2]) };
  } catch (e) {
    return null;
  }
}

export function hashOf(view) {
  return `#${encodeURIComponent(view.race)}/${view.run}`;
}

export class ViewChoice {
  constructor() {
    this.races = [];             // [{race, runs, updated}] as the board lists them
    this.designated = null;      // {race, run} or null
    this.view = null;            // {race, run} shown now; a new object whenever it changes
    this.followDesignated = true;
    this.viewerChose = false;    // a run the viewer picked stays, whatever begins elsewhere
  }

  // The board's list of races (GET api/races).
  takeRaces(body) {
    this.races = Array.isArray(body.races) ? body.races : [];
    this.designated = body.designated && body.designated.race ? body.designated : null;
  }

  // A view named in the address when the page opens counts as the viewer's own choice.
  startAt(view) {
    this.view = view;
    this.followDesignated = false;
    this.viewerChose = true;
  }

  // The races in the order the page offers them: the designated one first.
  orderedRaces() {
    const d = this.designated;
    if (!d) return this.races.slice();
    const first = this.races.filter((r) => r.race === d.race);
    return first.concat(this.races.filter((r) => r.race !== d.race));
  }

  isDesignated(view) {
    return !!this.designated && sameView(this.designated, view);
  }

  knowsRun(race, run) {
    const known = this.races.find((r) => r.race === race);
    return !!known && (known.runs || []).includes(Number(run));
  }

  // Takes `view` (the viewer's choice when byViewer); true when it differs from the one shown.
  choose(view, byViewer) {
    const changed = !sameView(view, this.view);
    if (byViewer) {
      this.followDesignated = !this.designated || sameView(view, this.designated);
      this.viewerChose = !this.isDesignated(view);
    }
    if (!changed) return false;
    this.view = view ? { race: view.race, run: Number(view.run) } : null;
    return true;
  }

  // What to show now that the list changed.
  followed() {
    let view = this.view;
    if (this.followDesignated && this.designated) view = this.designated;
    if (!this.viewerChose && !this.designated && view) {
      // Nobody chose and nothing is designated: go on to the second run when it begins.
      const race = this.races.find((r) => r.race === view.race);
      if (race && latestRunOf(race) > Number(view.run)) {
        view = { race: race.race, run: latestRunOf(race) };
      }
    }
    if (view && this.races.some((r) => r.race === view.race)) return view;
    if (this.designated) return this.designated;
    if (!this.races.length) return null;
    // No designation: the race that moved last, at its latest run.
    const latest = this.races.reduce((a, b) =>
      Date.parse(b.updated || 0) > Date.parse(a.updated || 0) ? b : a);
    return { race: latest.race, run: latestRunOf(latest) };
  }

  // The run to show when the viewer picks a race: the designated run of it, else its latest.
  viewOfRace(code) {
    const race = this.races.find((r) => r.race === code);
    if (!race) return null;
    const designatedRace = this.designated && this.designated.race === race.race;
    const run = designatedRace ? Number(this.designated.run) : latestRunOf(race);
    return { race: race.race, run };
  }

  // The big screen's next view: the day's races in turn, each at its latest run, the designated one
  // at its designated run; null while there is only one race. From then on the screen turns on its
  // own instead of following the designation.
  nextOnScreen() {
    const list = this.orderedRaces().map((r) =>
      this.designated && r.race === this.designated.race
        ? { race: r.race, run: Number(this.designated.run) }
        : { race: r.race, run: latestRunOf(r) });
    if (list.length < 2) return null;
    const at = list.findIndex((v) => this.view && v.race === this.view.race);
    this.followDesignated = false;
    return list[(at + 1) % list.length];
  }
}
