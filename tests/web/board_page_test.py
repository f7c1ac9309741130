#!/usr/bin/python3
"""The results page in a real browser against the real board.

Starts sokuho-board on a loopback port of its own choosing with a fresh data folder, sends it a
small race the way the uploader does, and drives headless Chromium through WebDriver:

- the ranking comes in order with its behind times, ties sharing a rank, and DNS/DNF/DSQ after;
- a finish sent while the page is open shows within a second, without a reload;
- a text message made of markup shows as those characters and runs nothing;
- a new designation takes the page to that run, whose table shows the first-run times and totals;
- a start list and a title given while the page is open: names and teams in the rows and the
  boxes, the title in the chooser, a class's view with its own ranks, the search as one types, a
  followed racer first, markup in a name shown as text;
- the race office: the run's phase in a band (非公式 with the protest time counting down, a
  correction marked 訂正, 抗議審議中, 正式, 速報 on a run not posted), and the second run's start
  order as a view of its own (a tie at the last reversed place, higher bib first; the next
  starter marked; a DSQ left out; a name made of markup shown as text);
- the rules of which race and run the page shows, case by case on its own module;
- every module the page loads is named in index.html, so the browser asks for all at once;
- through a relay that stands for the path: the board's beat keeps the page live and fetches
  nothing; a stalled path has the data marked stale (更新停止, greyed) within the threshold, and
  once the path flows again the page is live and shows what came meanwhile;
- a 100-character name without a space keeps the page within a 390 px phone screen (and a
  desktop's) in every card and row, the second run's start order too, and a right-to-left
  override in a name does not reorder what follows it;
- the browser reports no error (a Content-Security-Policy violation would be one).

Everything it starts is stopped on every way out, and the whole run is bounded in time.
"""

import os
import re
import sys
import time

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By

from page_rig import (HTTP, PUSH_SECONDS, RACE, Board, BrowserRun, Failure, LinkProxy, cell_texts,
                      check, check_finish_pushed, check_no_browser_errors, main, ranking,
                      send_race, wait_for)

WHOLE_RUN_SECONDS = 170  # below CTest's limit, so the clean-up below always gets to run
MARKUP_MESSAGE = "<img src=x onerror=alert(1)>"
SECOND_RUN_HEADS = ["順位", "ゼッケン", "氏名・所属", "1本目", "2本目", "合計", "差"]
MARKUP_NAME = "<img src=x onerror=alert(2)>"
TITLE = "第45回 市民スキー大会 大回転"
# As a timing application exports it: CP932, a column the board drops.
START_LIST = ("ゼッケン,氏名,フリガナ,所属,クラス,生年\r\n"
              "1,佐藤 太郎,サトウ タロウ,北斗SC,男子,2010\r\n"
              "2,鈴木 花子,スズキ ハナコ,旭川SC,女子,2011\r\n"
              "3,高橋 健,タカハシ ケン,北斗SC,男子,2010\r\n"
              "5,田中 美咲,タナカ ミサキ,札幌RC,女子,2012\r\n"
              f"6,{MARKUP_NAME},,,男子,2010\r\n"
              "9,伊藤 翔,イトウ ショウ,札幌RC,男子,2011\r\n")


def names(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#ranked tr')).map("
        "tr => [tr.dataset.bib, tr.querySelector('.racer-name').textContent]);")


def set_category(driver, category):
    driver.execute_script(
        "const s = document.getElementById('category-select'); s.value = arguments[0];"
        "s.dispatchEvent(new Event('change'));", category)


def check_names(driver, board):
    # A list and a title given while the page is open reach it by the live notice.
    board.put(f"api/races/{RACE}/start-list", START_LIST.encode("cp932"), "text/csv")
    board.put(f"api/races/{RACE}", ('{"title": "%s"}' % TITLE).encode("utf-8"),
              "application/json")
    wait_for(driver, PUSH_SECONDS, "names in the rows",
             lambda d: names(d) == [["009", "伊藤 翔"], ["003", "高橋 健"], ["005", "田中 美咲"],
                                    ["006", MARKUP_NAME], ["001", "佐藤 太郎"],
                                    ["002", "鈴木 花子"]])
    wait_for(driver, PUSH_SECONDS, "the title in the chooser",
             lambda d: TITLE in d.find_element(By.ID, "race-select").text)
    check(driver.execute_script("return document.querySelectorAll('img').length") == 0,
          "a name made an element")
    out = cell_texts(driver, "#out tr")
    check(any(r[1] == "004" and r[2] == "" for r in out),
          f"a bib without an entry shows as before: {out}")
    team = driver.execute_script(
        "return document.querySelector('#ranked tr[data-bib=\"001\"] .racer-team').textContent")
    check(team == "北斗SC", f"the team under the name: {team}")

    # A class's view: its own ranks and gaps.
    set_category(driver, "女子")
    wait_for(driver, PUSH_SECONDS, "the women's view",
             lambda d: ranking(d) == [["1", "005", "1:10.37", ""],
                                      ["2", "002", "1:24.16", "+13.79"]])
    set_category(driver, "")

    # The search filters as one types: hiragana finds the kana, digits the bib.
    search = driver.find_element(By.ID, "search")
    search.send_keys("たなか")
    wait_for(driver, PUSH_SECONDS, "the search for たなか",
             lambda d: [r[1] for r in ranking(d)] == ["005"])
    search.clear()
    search.send_keys("3")
    wait_for(driver, PUSH_SECONDS, "the search for bib 3",
             lambda d: [r[1] for r in ranking(d)] == ["003"])
    driver.execute_script(
        "const s = document.getElementById('search'); s.value = '';"
        "s.dispatchEvent(new Event('input'));")

    # A star follows a racer: listed first, and still after a reload (kept in the browser).
    driver.find_element(By.CSS_SELECTOR, '#ranked tr[data-bib="002"] .star').click()
    wait_for(driver, PUSH_SECONDS, "the followed racer first",
             lambda d: ranking(d)[0][1] == "002")
    driver.refresh()
    wait_for(driver, 10, "the followed racer first after a reload",
             lambda d: len(ranking(d)) == 6 and ranking(d)[0][1] == "002")
    driver.find_element(By.CSS_SELECTOR, '#ranked tr[data-bib="002"] .star').click()
    wait_for(driver, PUSH_SECONDS, "the ranking order again", lambda d: ranking(d)[0][1] == "009")


def phase_band(driver):
    return driver.execute_script(
        "const band = document.getElementById('phase');"
        "return band.hidden ? null : [document.getElementById('phase-label').textContent,"
        " document.getElementById('phase-detail').textContent];")


def put_phase(board, phase):
    board.put(f"api/races/{RACE}/runs/1/phase", ('{"phase": "%s"}' % phase).encode(),
              "application/json")


def check_race_office(driver, board):
    # Posted: 非公式 with the clock counting down from 15 minutes.
    put_phase(board, "unofficial")
    wait_for(driver, PUSH_SECONDS, "the run posted, the protest clock running",
             lambda d: (phase_band(d) or [""])[0] == "非公式"
             and re.fullmatch(r"抗議受付 残り 1[45]:\d\d", phase_band(d)[1]))
    # A DSQ after posting: the row is marked.
    board.report("zek=002&status=DNQRF-1&run=1")
    wait_for(driver, PUSH_SECONDS, "the corrected row marked",
             lambda d: d.execute_script(
                 "const tr = document.querySelector('#out tr[data-bib=\"002\"]');"
                 "return !!tr && !!tr.querySelector('.corrected-mark');"))
    put_phase(board, "protest")
    wait_for(driver, PUSH_SECONDS, "抗議審議中",
             lambda d: (phase_band(d) or [""])[0] == "抗議審議中")
    put_phase(board, "official")
    wait_for(driver, PUSH_SECONDS, "正式", lambda d: (phase_band(d) or [""])[0] == "正式")

    # The start order: the best 3 reversed with the racer tied at 3rd, higher bib first; the DSQ
    # (002) and the run-1 DNS, DNF, DSQ not in it.
    board.put(f"api/races/{RACE}", b'{"reverse": 3}', "application/json")
    # Clicked from the page itself: the settings' notice redraws the buttons meanwhile.
    driver.execute_script("document.querySelector('#run-choice button[data-order]').click();")
    wait_for(driver, PUSH_SECONDS, "the start order",
             lambda d: [r[1] for r in cell_texts(d, "#ranked tr")] ==
             ["006次", "005", "003", "009", "001"])
    check(cell_texts(driver, "#ranking-head") == [["順", "ゼッケン", "氏名・所属", "1本目順位", "1本目"]],
          f"start order heads {cell_texts(driver, '#ranking-head')}")
    check(driver.execute_script(
        "return document.querySelector('#ranked tr.is-next').dataset.bib") == "006",
          "the next starter is marked")
    name = driver.execute_script(
        "return document.querySelector('#ranked tr[data-bib=\"006\"] .racer-name').textContent")
    check(name == MARKUP_NAME and driver.execute_script(
        "return document.querySelectorAll('img').length") == 0, "a name made an element")
    check(phase_band(driver) is None, "the phase band stays on the start order")
    driver.execute_script("document.querySelector('#run-choice button[data-run=\"1\"]').click();")
    wait_for(driver, PUSH_SECONDS, "the run's table again",
             lambda d: len(ranking(d)) == 5 and (phase_band(d) or [""])[0] == "正式")


def statuses(driver):
    return [row[0] for row in cell_texts(driver, "#out tr")]


def check_view_choice(driver, base):
    # The rules of which race and run the page shows, case by case, on the page's own module.
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "view_choice_cases.js"),
              encoding="utf-8") as f:
        cases = f.read()
    results = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        f"({cases})(arguments[0]).then(done, (e) => done(String(e)));", base + "view_choice.js")
    check(isinstance(results, list), f"the view choice cases did not run: {results}")
    wrong = [f"{r['name']}: {r['got']}, expected {r['want']}" for r in results
             if r["got"] != r["want"]]
    check(not wrong, "view choice: " + "; ".join(wrong))


def check_modules_preloaded(board):
    # A module found only by an import would cost the first load one more round trip.
    def text(name):
        with HTTP.open(board.base + name, timeout=10) as answer:
            return answer.read().decode("utf-8")

    page = text("")
    preloaded = set(re.findall(r'<link rel="modulepreload" href="([^"]+)">', page))
    todo = re.findall(r'<script type="module" src="([^"]+)">', page)
    imported = set()
    while todo:
        name = todo.pop()
        if name not in imported:
            imported.add(name)
            # "./x.js" is beside the module that imports it, which may sit below the files' prefix.
            folder = name.rsplit("/", 1)[0] + "/" if "/" in name else ""
            todo += [folder + found
                     for found in re.findall(r'\b(?:from|import)\s*"\./([^"]+)"', text(name))]
    check(imported and preloaded == imported,
          f"index.html names {sorted(preloaded)}, the page imports {sorted(imported)}")


STALE_SECONDS = 6  # the page's stale threshold here (75 s by default), given in its address


def link_shown(driver):
    return driver.execute_script(
        "const mark = document.getElementById('data-mark');"
        "return {link: document.getElementById('link').textContent,"
        "        mark: mark.hidden ? '' : mark.textContent,"
        "        grey: document.getElementById('main').classList.contains('is-stale'),"
        "        updated: document.querySelector('.updated').textContent.trim(),"
        "        fetches: performance.getEntriesByType('resource')"
        "                   .filter(e => e.name.includes('/api/')).length};")


def check_stale_link(driver, board):
    relay = LinkProxy(board.port, beat_seconds=1)
    try:
        driver.get(relay.base() + f"?stale={STALE_SECONDS}")
        wait_for(driver, 15, "the page live through the relay",
                 lambda d: link_shown(d)["link"] == "ライブ" and len(ranking(d)) == 1)
        # The page's own requests done, and this origin's service worker in charge.
        wait_for(driver, 15, "the page's requests done", lambda d: d.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "const count = () => performance.getEntriesByType('resource').length;"
            "const before = count();"
            "setTimeout(() => done(!!navigator.serviceWorker.controller && count() == before),"
            "           1000);"))
        before = link_shown(driver)
        # Beats only, for longer than the threshold: life, not data.
        time.sleep(STALE_SECONDS * 1.5)
        shown = link_shown(driver)
        check(shown["link"] == "ライブ" and shown["mark"] == "" and not shown["grey"],
              f"with beats coming: {shown}")
        check(shown["fetches"] == before["fetches"],
              f"beats made the page fetch: {before['fetches']} then {shown['fetches']}")
        check(re.fullmatch(r"最終更新 [0-9] 秒前", shown["updated"]),
              f"the age shown: {shown['updated']}")

        # The path goes silent; a finish comes meanwhile.
        relay.stall()
        board.report("zek=003&st1=&st2= 1:01.00&ttime= 1:01.00&fl=F&run=2&status=FINISH2")
        wait_for(driver, STALE_SECONDS * 4, "the data marked stale",
                 lambda d: link_shown(d)["mark"] == "更新停止" and link_shown(d)["grey"])
        relay.flow()
        wait_for(driver, 45, "live again with the finish that came meanwhile",
                 lambda d: link_shown(d)["link"] == "ライブ" and link_shown(d)["mark"] == ""
                 and not link_shown(d)["grey"] and [r[1] for r in ranking(d)] == ["009", "003"])
        check_no_browser_errors(driver, network_down=True)
    finally:
        relay.stop()


LONG_NAME = ("Wolfeschlegelsteinhausenbergerdorff" * 3)[:100]
LONG_TEAM = ("Skiklubbenfjellvandrerforeningen" * 4)[:100]
RLO_NAME = "\u202eOLLEH"  # shown as HELLO; what follows it in its row must stay in order
SCREENS = [{"width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True},
           {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False}]


def check_within_screen(driver, screen_width, view):
    width = driver.execute_script("return document.documentElement.scrollWidth")
    check(width <= screen_width, f"the page{view} is {width} px wide on a {screen_width} px screen")
    outside = driver.execute_script(
        "return Array.from(document.querySelectorAll("
        "'.racer-name, .racer-team, .next-name, .course-box, #ranking td'))"
        ".map(e => [e.className, e.getBoundingClientRect().right])"
        ".filter(([, right]) => right > arguments[0] + 0.5);", screen_width)
    check(not outside, f"past the edge of a {screen_width} px screen{view}: {outside}")


def check_long_names(driver, board):
    board.put(f"api/races/{RACE}/start-list",
              ("ゼッケン,氏名,フリガナ,所属,クラス\r\n"
               f"2,{LONG_NAME},,,女子\r\n3,{RLO_NAME},,北斗SC,男子\r\n"
               f"5,{LONG_NAME},,{LONG_TEAM},女子\r\n6,{LONG_NAME},,{LONG_TEAM},男子\r\n"
               f"9,{LONG_NAME},,{LONG_TEAM},男子\r\n").encode("utf-8"), "text/csv")
    # Long names in the next-starter card, on course, in a ranked row and in an out row.
    board.report("zek=006&status=START-2&run=2")
    board.report("zek=005&status=NEXTSTN&run=2")
    board.report("zek=002&status=DNSTT-2&run=2")
    driver.get(board.base)
    wait_for(driver, 15, "the long names in every card and row",
             lambda d: d.execute_script(
                 "return document.querySelectorAll('.racer-name').length") == 4
             and LONG_NAME in d.find_element(By.ID, "next").get_attribute("textContent"))

    # A right-to-left override stays inside its name: the team after it still stands after it.
    order = driver.execute_script(
        "const row = document.querySelector('#ranked tr[data-bib=\"003\"]');"
        "const name = row.querySelector('.racer-name').getBoundingClientRect();"
        "const team = row.querySelector('.racer-team').getBoundingClientRect();"
        "return [name.left, name.right, team.left];")
    check(order[2] >= order[1] - 1 and order[0] < order[1],
          f"the team moved before the name with the override: {order}")

    for screen in SCREENS:
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", screen)
        try:
            driver.refresh()
            wait_for(driver, 15, f"the page {screen['width']} px wide with the long names",
                     lambda d: d.execute_script(
                         "return document.querySelectorAll('.racer-name').length") == 4)
            check_within_screen(driver, screen["width"], "")
            # The second run's start order, 005 (long name and team) next.
            driver.execute_script(
                "document.querySelector('#run-choice button[data-order]').click();")
            wait_for(driver, PUSH_SECONDS, "the start order with the long names",
                     lambda d: [r[1] for r in cell_texts(d, "#ranked tr")][:1] == ["005次"])
            check_within_screen(driver, screen["width"], " (start order)")
        finally:
            driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    check(driver.execute_script(
        "return document.querySelector('#next .next-name').textContent") == LONG_NAME,
        "the name itself is kept whole (cut only on the screen)")


def run(args, workdir):
    board = Board(args.board, os.path.join(workdir, "data"))
    with BrowserRun(board) as session:
        send_race(board)

        driver = session.start_chromium(args, workdir)

        driver.get(board.base)
        wait_for(driver, 15, "the page live with 5 ranked and 3 out",
                 lambda d: d.find_element(By.ID, "link").text == "ライブ"
                 and len(ranking(d)) == 5 and len(statuses(d)) == 3)

        # Rank, bib, time, behind; a tie shares its rank and the next rank is skipped.
        expected = [
            ["1", "003", "1:02.62", ""],
            ["2", "005", "1:10.37", "+7.75"],
            ["2", "006", "1:10.37", "+7.75"],
            ["4", "001", "1:21.77", "+19.15"],
            ["5", "002", "1:24.16", "+21.54"],
        ]
        check(ranking(driver) == expected, f"ranking {ranking(driver)}, expected {expected}")
        check(sorted(statuses(driver)) == ["DNF", "DNS", "DSQ"], f"out rows {statuses(driver)}")
        out_bibs = cell_texts(driver, "#out tr")
        check(sorted((r[0], r[1]) for r in out_bibs) == [("DNF", "004"), ("DNS", "007"),
                                                        ("DSQ", "008")], f"out rows {out_bibs}")
        check(driver.execute_script(
            "const rows = Array.from(document.querySelectorAll('#ranking tbody tr'));"
            "return rows.findIndex(r => r.closest('#out')) === 5;"),
            "DNS/DNF/DSQ rows come after the ranked ones")

        # A finish while the page is open: pushed, without a reload.
        check_finish_pushed(driver, board, [["1", "009", "59.99", ""],
                                            ["2", "003", "1:02.62", "+2.63"]])

        # Markup in a message is text: the characters show, no element is made, nothing runs.
        board.message(MARKUP_MESSAGE)
        wait_for(driver, PUSH_SECONDS, "the message in the ticker",
                 lambda d: d.execute_script(
                     "return document.getElementById('ticker-text').textContent") ==
                 MARKUP_MESSAGE)
        check(driver.execute_script("return document.querySelectorAll('img').length") == 0,
              "the message made an element")
        check(driver.find_element(By.ID, "ticker").is_displayed(), "the ticker is hidden")
        try:
            alert = driver.switch_to.alert
            raise Failure("the message ran a script: an alert says " + alert.text)
        except NoAlertPresentException:
            pass

        # The empty message clears the ticker.
        board.message("")
        wait_for(driver, PUSH_SECONDS, "the ticker cleared",
                 lambda d: not d.find_element(By.ID, "ticker").is_displayed())

        check_names(driver, board)
        check_race_office(driver, board)

        # The page follows the designated race and run when the desk changes it.
        board.report("zek=009&status=START-2&run=2")
        board.get(f"zefa/settaikai.php?tcode={RACE}&run=2&send=10:30:00")
        wait_for(driver, PUSH_SECONDS, "the second run shown",
                 lambda d: d.execute_script(
                     "const b = document.querySelector('#run-choice [aria-pressed=true]');"
                     "return b ? b.dataset.run : null;") == "2")
        wait_for(driver, PUSH_SECONDS, "bib 009 on course in the second run",
                 lambda d: d.find_element(By.ID, "on-course").text.startswith("009")
                 and "伊藤 翔" in d.find_element(By.ID, "on-course").text)

        # A second run's row: the first-run time and the total beside this run's time, all as the
        # board made them.
        check(cell_texts(driver, "#ranking-head") == [SECOND_RUN_HEADS],
              f"second run heads {cell_texts(driver, '#ranking-head')}")
        check((phase_band(driver) or [""])[0] == "速報", f"run 2 is live: {phase_band(driver)}")
        board.report("zek=009&st1=&st2= 1:00.01&ttime= 1:00.01&fl=F&run=2&status=FINISH2")
        wait_for(driver, PUSH_SECONDS, "bib 009 ranked in the second run",
                 lambda d: ranking(d) == [["1", "009", "59.99", "1:00.01", "2:00.00", ""]])

        check_view_choice(driver, board.base)
        check_modules_preloaded(board)
        check_stale_link(driver, board)
        check_long_names(driver, board)

        check_no_browser_errors(driver)
        print("ok: ranking, DNS/DNF/DSQ, live update, markup message, names, class view, search, "
              "follow list, race office, second run, view choice, modules preloaded, beats and the "
              "stale mark, long names on a phone, no browser errors")


if __name__ == "__main__":
    sys.exit(main(run, __doc__, WHOLE_RUN_SECONDS))
