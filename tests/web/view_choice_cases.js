// Which race and run the page shows, case by case. board_page_test.py runs this function in the
// open page with the address of the page's view_choice.js module; it gives back, per case, what
// the choice made and what it should have made.
async (moduleUrl) => {
  const { ViewChoice, hashOf, viewFromHash } = await import(moduleUrl);

  const A = "AL2026121501";
  const B = "AL2026121502";
  const race = (code, runs, updated) => ({ race: code, runs, updated });
  const list = (designated, ...races) => ({ designated, races });
  const earlier = "2026-12-15T10:00:00.000Z";
  const later = "2026-12-15T11:00:00.000Z";

  // Each case: its name, the steps on a new ViewChoice, the view it should show at the end.
  const cases = [
    ["the designated run, when nobody chose", (c) => {
      c.takeRaces(list({ race: B, run: 2 }, race(A, [1], later), race(B, [1, 2], earlier)));
      return c.followed();
    }, { race: B, run: 2 }],
    ["a viewer's run stays when the designation moves", (c) => {
      c.takeRaces(list({ race: B, run: 1 }, race(A, [1]), race(B, [1])));
      c.choose({ race: A, run: 1 }, true);
      c.takeRaces(list({ race: B, run: 2 }, race(A, [1]), race(B, [1, 2])));
      return c.followed();
    }, { race: A, run: 1 }],
    ["a viewer who picks the designated run follows the next designation", (c) => {
      c.takeRaces(list({ race: B, run: 1 }, race(A, [1]), race(B, [1])));
      c.choose({ race: A, run: 1 }, true);
      c.choose({ race: B, run: 1 }, true);
      c.takeRaces(list({ race: B, run: 2 }, race(A, [1]), race(B, [1, 2])));
      return c.followed();
    }, { race: B, run: 2 }],
    ["nothing designated: the race that moved last, at its latest run", (c) => {
      c.takeRaces(list(null, race(A, [1, 2], later), race(B, [1], earlier)));
      return c.followed();
    }, { race: A, run: 2 }],
    ["nothing designated, nobody chose: on to the second run when it begins", (c) => {
      c.takeRaces(list(null, race(A, [1])));
      c.choose(c.followed(), false);
      c.takeRaces(list(null, race(A, [1, 2])));
      return c.followed();
    }, { race: A, run: 2 }],
    ["nothing designated, the viewer chose the first run: it stays", (c) => {
      c.takeRaces(list(null, race(A, [1])));
      c.choose({ race: A, run: 1 }, true);
      c.takeRaces(list(null, race(A, [1, 2])));
      return c.followed();
    }, { race: A, run: 1 }],
    ["an address naming a race the board does not list gives way to the designation", (c) => {
      c.startAt({ race: "XX", run: 1 });
      c.takeRaces(list({ race: B, run: 1 }, race(A, [1]), race(B, [1])));
      return c.followed();
    }, { race: B, run: 1 }],
    ["no races: nothing to show", (c) => {
      c.takeRaces(list(null));
      return c.followed();
    }, null],
    ["picking a race shows its designated run, not its latest", (c) => {
      c.takeRaces(list({ race: B, run: 1 }, race(A, [1, 2]), race(B, [1, 2])));
      return c.viewOfRace(B);
    }, { race: B, run: 1 }],
    ["the big screen turns from the designated race to the next at its latest run", (c) => {
      c.takeRaces(list({ race: B, run: 1 }, race(A, [1, 2]), race(B, [1, 2])));
      c.choose(c.followed(), false);
      return c.nextOnScreen();
    }, { race: A, run: 2 }],
    ["the big screen stays with a single race", (c) => {
      c.takeRaces(list(null, race(A, [1, 2])));
      c.choose(c.followed(), false);
      return c.nextOnScreen();
    }, null],
    ["an address the page wrote reads back", () =>
      viewFromHash(hashOf({ race: "AL 2026/12", run: 2 })), { race: "AL 2026/12", run: 2 }],
    ["an address with a broken escape is no view", () => viewFromHash("#%E0%A4%A/1"), null],
    ["an address without a run is no view", () => viewFromHash(`#${A}`), null],
  ];

  return cases.map(([name, steps, want]) => {
    let got;
    try {
      got = steps(new ViewChoice());
    } catch (e) {
      got = `threw ${e}`;
    }
    return { name, got: got === undefined ? null : got, want };
  });
}
