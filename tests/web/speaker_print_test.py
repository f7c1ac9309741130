#!/usr/bin/python3
"""The announcer's view /speaker, the printable results /print/{race}/{run} and the finish shown
big on the page, in a real browser against the real board.

- /speaker: the next starter from the start list's order with the operator's note, the racer on course with the time to beat,
  the last finisher's rank, behind and category rank (a new leader marked), the top three, the
  phase; in run 2 the next three from the start order with their run-1 rank and time and how many
  are still to start; the screen does not scroll at tablet and laptop size;
- the page: a finish while it is open shows its rank and category rank big, a leader marked;
- /print: Chromium prints it to PDF (A4), whose text has the title, race code, date,
  discipline, run, phase with its time, the rows, DNS/DNF/DSQ, the time printed and the page
  number; ?by=category gives a page per category;
- the poster: the board's address as text and as a QR code that zbarimg reads back, on one A4
  page, and the code on /admin;
- names and titles made of markup or with a right-to-left override show as text on /speaker,
  /print and the poster, run nothing and do not reorder what follows them;
- the browser reports no error (a Content-Security-Policy violation would be one).

Everything it starts is stopped on every way out, and the whole run is bounded in time.
"""

import json
import os
import re
import subprocess
import sys

from page_rig import (HTTP, PUSH_SECONDS, RACE, Board, BrowserRun, check,
                      check_no_browser_errors, finish1, main, send_race, wait_for)

WHOLE_RUN_SECONDS = 150
MARKUP_NAME = "<img src=x onerror=alert(3)>"
# An override that, unisolated, would turn the rest of its line round.
RLO_NAME = "\u202eabc def"
NOTE = "地元出身 <b>昨年2位</b>"
TITLE = "第45回 市民スキー大会 回転"
START_LIST = ("ゼッケン,氏名,フリガナ,所属,クラス,メモ\r\n"
              "1,佐藤 太郎,サトウ タロウ,北斗SC,男子,\r\n"
              "2,鈴木 花子,スズキ ハナコ,旭川SC,女子,\r\n"
              "3,高橋 健,タカハシ ケン,北斗SC,男子,初出場\r\n"
              f"5,{RLO_NAME},,札幌RC,女子,\r\n"
              f"6,{MARKUP_NAME},,,男子,\r\n"
              f"9,伊藤 翔,イトウ ショウ,札幌RC,男子,{NOTE}\r\n")


def texts(driver, selector):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll(arguments[0])).map(e => e.textContent);",
        selector)


def text(driver, selector):
    return driver.execute_script(
        "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;",
        selector)


def check_fits(driver, what):
    # No scrolling: the document is no larger than the window.
    sizes = driver.execute_script(
        "const d = document.documentElement;"
        "return [d.scrollWidth, d.clientWidth, d.scrollHeight, d.clientHeight];")
    check(sizes[0] <= sizes[1] and sizes[2] <= sizes[3], f"{what}: the view scrolls {sizes}")


def check_not_reordered(driver, name_selector, after_selector, what):
    # The element after a name with an override still stands to its right.
    left, right = driver.execute_script(
        "const a = document.querySelector(arguments[0]), b = document.querySelector(arguments[1]);"
        "return [a.getBoundingClientRect().right, b.getBoundingClientRect().left];",
        name_selector, after_selector)
    check(right >= left - 0.5, f"{what}: what follows the name moved before it ({left}, {right})")


def check_markup_inert(driver, what):
    check(driver.execute_script("return document.querySelectorAll('img, b').length") == 0,
          f"{what}: a name or note made an element")


def check_speaker_run1(driver, board):
    board.report("zek=009&status=NEXTSTN&run=1")
    wait_for(driver, PUSH_SECONDS, "009 next, with its note",
             lambda d: texts(d, "#sp-next-list .sp-bib") == ["009"]
             and text(d, "#sp-next-list .sp-note") == NOTE)
    # Run 1's order is the start list's: of its six racers only 009 has not been heard of.
    check(text(driver, "#sp-left") == "スタート待ち 1人", f"still to start: {text(driver, '#sp-left')}")
    check(text(driver, "#sp-next-list .sp-tobeat-lead") == "トップ 1:02.62",
          f"the next starter's time to beat: {text(driver, '#sp-next-list .sp-tobeat')}")
    board.report("zek=009&status=START-1&run=1")
    wait_for(driver, PUSH_SECONDS, "009 on course with a running clock",
             lambda d: texts(d, "#sp-course-list .sp-bib") == ["009"]
             and re.fullmatch(r"\d+:\d\d\.\d", text(d, "#sp-course-list .sp-running") or ""))
    check(text(driver, "#sp-course-list .sp-tobeat-lead") == "トップ 1:02.62", "on course to beat")
    check(text(driver, "#sp-phase-label") == "速報", "the phase")
    check_fits(driver, "run 1 on course")

    board.report(finish1("009", "59.99"))
    wait_for(driver, PUSH_SECONDS, "009's finish: 1位, the leader",
             lambda d: text(d, "#sp-finish .sp-bib") == "009"
             and text(d, "#sp-finish .sp-rank") == "1位"
             and text(d, "#sp-finish .sp-leader") == "トップ！")
    check(text(driver, "#sp-finish .sp-category-rank") == "クラス 1位", "the category rank")
    check(driver.execute_script(
        "return document.getElementById('sp-finish').classList.contains('is-new')"),
          "the new finish is marked")
    top = texts(driver, "#sp-top-list .sp-bib")
    check(top == ["009", "003", "005", "006"], f"the top three (a tie at 3rd): {top}")
    check(texts(driver, "#sp-top-list .sp-name")[2] == RLO_NAME, "the override name as text")
    # At laptop width the top three stand one line each: the time after the name.
    driver.set_window_size(1440, 900)
    check_not_reordered(driver, "#sp-top-list li:nth-child(3) .sp-name",
                        "#sp-top-list li:nth-child(3) .sp-top-time", "/speaker")
    driver.set_window_size(1024, 768)
    check(texts(driver, "#sp-top-list .sp-name")[3] == MARKUP_NAME, "the markup name as text")
    check_markup_inert(driver, "/speaker")

    # Then a finish behind the leader: its behind time, no leader mark, its category rank.
    board.report("zek=002&status=START-1&run=1")
    board.report(finish1("002", "1:01.00"))
    wait_for(driver, PUSH_SECONDS, "002's finish: 2位 +1.01",
             lambda d: text(d, "#sp-finish .sp-bib") == "002"
             and text(d, "#sp-finish .sp-rank") == "2位"
             and text(d, "#sp-finish .sp-behind") == "+1.01")
    check(text(driver, "#sp-finish .sp-leader") is None, "no leader mark for 2nd")


def check_speaker_run2(driver, board):
    board.put(f"api/races/{RACE}", b'{"reverse": 4}', "application/json")
    board.get(f"zefa/settaikai.php?tcode={RACE}&run=2&send=10:30:00")
    # Run 1: 009 59.99, 002 1:01.00, 003 1:02.62, 005 = 006 1:10.37, 001 1:21.77; the best 4
    # with the tie at 4th reversed, higher bib first: 006, 005, 003, 002, 009, then 001.
    wait_for(driver, PUSH_SECONDS * 3, "run 2's next three from the start order",
             lambda d: text(d, "#sp-run") == "2本目"
             and texts(d, "#sp-next-list .sp-bib") == ["006", "005", "003"])
    runs = texts(driver, "#sp-next-list .sp-run1")
    check(runs == ["1本目 4位 1:10.37", "1本目 4位 1:10.37", "1本目 3位 1:02.62"],
          f"run-1 rank and time: {runs}")
    check(text(driver, "#sp-left") == "スタート待ち 6人", f"still to start: {text(driver, '#sp-left')}")
    board.report("zek=006&status=START-2&run=2")
    wait_for(driver, PUSH_SECONDS, "006 started: the next three move on",
             lambda d: texts(d, "#sp-next-list .sp-bib") == ["005", "003", "002"]
             and text(d, "#sp-left") == "スタート待ち 5人")
    check_markup_inert(driver, "/speaker in run 2")


def check_page_flash(driver, board):
    # The page at phone width: a finish shows big for a few seconds.
    board.report("zek=003&status=START-2&run=2")
    board.report("zek=003&st1=&st2= 55.00&ttime= 55.00&fl=F&run=2&status=FINISH2")
    wait_for(driver, PUSH_SECONDS, "the finish flashed on the page",
             lambda d: d.execute_script(
                 "const f = document.getElementById('flash'); return !f.hidden &&"
                 " f.querySelector('.flash-bib').textContent === '003';"))
    check(text(driver, "#flash .flash-rank") == "1位" and
          text(driver, "#flash .flash-leader") == "トップ！", "the leader marked in the flash")
    check(text(driver, "#flash .flash-category") == "男子 1位", "the category rank in the flash")
    wait_for(driver, 10, "the flash gone after a few seconds",
             lambda d: d.execute_script("return document.getElementById('flash').hidden"))


def print_pdf(args, workdir, url, name):
    pdf = os.path.join(workdir, name + ".pdf")
    subprocess.run([args.chromium, "--headless", "--no-sandbox", "--disable-gpu",
                    "--no-first-run", "--disable-background-networking", "--no-proxy-server",
                    "--disable-extensions", "--user-data-dir=" + os.path.join(workdir, "print-" + name),
                    "--no-pdf-header-footer", "--virtual-time-budget=8000",
                    "--print-to-pdf=" + pdf, url],
                   check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, timeout=30,
                           capture_output=True, text=True).stdout.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    size = subprocess.run(["pdfinfo", pdf], check=True, timeout=30, capture_output=True,
                          text=True).stdout
    check(re.search(r"Page size:.* pts \(A4\)", size), f"not A4: {size}")
    if os.environ.get("SOKUHO_PRINT_PNG"):
        subprocess.run(["pdftoppm", "-png", "-r", "60", pdf,
                        os.path.join(os.environ["SOKUHO_PRINT_PNG"], name)], check=True, timeout=60)
    return pages


def check_print(args, workdir, driver, board):
    board.put(f"api/races/{RACE}/runs/1/phase", b'{"phase": "unofficial"}', "application/json")
    pages = print_pdf(args, workdir, f"{board.base}print/{RACE}/1", "run1")
    check(len(pages) == 1, f"one page: {len(pages)}")
    page = pages[0]
    for wanted in [TITLE, f"レースコード {RACE}", "2026年12月15日", "AL（アルペン）", "1本目", "非公式",
                   "掲示 ", "抗議受付", "順位", "ゼッケン", "氏名", "所属", "クラス", "タイム", "差",
                   "DNS スタート棄権（1人）", "DNF 途中棄権（1人）", "DSQ 失格（1人）", "印刷 "]:
        check(wanted in page, f"the printed run 1 lacks {wanted!r}:\n{page}")
    lines = [re.sub(r"\s+", " ", line).strip() for line in page.splitlines()]
    check(any(re.fullmatch(r"1 009 伊藤 翔 札幌RC 男子 59\.99", line) for line in lines),
          f"the leader's row:\n{page}")
    check(any(re.fullmatch(r"2 002 鈴木 花子 旭川SC 女子 1:01\.00 \+1\.01", line) for line in lines),
          f"the second's row:\n{page}")
    check(page.index("伊藤 翔") < page.index("DNS"), "DNS/DNF/DSQ after the ranked rows")
    check(re.search(r"\b1 ?/ ?1\s*$", page), f"the page number:\n{page}")
    check("初出場" not in page and "地元出身" not in page, "notes are for /speaker only")

    board.put(f"api/races/{RACE}/runs/1/phase", b'{"phase": "official"}', "application/json")
    pages = print_pdf(args, workdir, f"{board.base}print/{RACE}/1?by=category", "by-category")
    check(len(pages) == 2, f"a page per category: {len(pages)}")
    check("クラス 男子" in pages[0] and "クラス 女子" in pages[1], "the categories' pages")
    check("正式" in pages[0] and "確定 2026年" in pages[0], f"official with its time:\n{pages[0]}")
    check("鈴木 花子" not in pages[0] and "鈴木 花子" in pages[1], "each page its category only")
    check(re.search(r"\b1 ?/ ?2\s*$", pages[0]) and re.search(r"\b2 ?/ ?2\s*$", pages[1]),
          "page numbers")

    pages = print_pdf(args, workdir, f"{board.base}print/{RACE}/2", "run2")
    for wanted in ["2本目", "1本目", "合計", "速報", "1 003 高橋 健"]:
        check(wanted in re.sub(r" +", " ", pages[0]), f"the printed run 2 lacks {wanted!r}")

    # In the browser: markup and an override in names stay text and in place.
    driver.get(f"{board.base}print/{RACE}/1")
    wait_for(driver, 10, "the printable page built",
             lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
    names = texts(driver, ".pr-table td.col-name")
    check(RLO_NAME in names and MARKUP_NAME in names, f"names as text: {names}")
    check_markup_inert(driver, "/print")
    check_not_reordered(driver, 'tr[data-bib="005"] td.col-name', 'tr[data-bib="005"] td.col-team',
                        "/print")
    row = driver.execute_script(
        "return Array.from(document.querySelector('tr[data-bib=\"005\"]').cells)"
        ".map(c => c.textContent);")
    check(row[1:5] == ["005", RLO_NAME, "札幌RC", "女子"], f"the override's row: {row}")


MARKUP_TITLE = "<b>\u202e大会</b> 回転"


def check_poster(args, workdir, driver, board):
    """The poster: the title as text, the board's address in text and in a QR code that a reader
    reads back as that address, on one A4 page."""
    board.put(f"api/races/{RACE}", ('{"title": "%s"}' % MARKUP_TITLE.replace("\u202e", "\\u202e"))
              .encode("utf-8"), "application/json")
    driver.set_window_size(1000, 1400)
    driver.get(board.base + "poster")
    wait_for(driver, 10, "the poster built",
             lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
    check(text(driver, "#po-title") == MARKUP_TITLE, f"the poster's title: {text(driver, '#po-title')!r}")
    check(driver.execute_script("return document.querySelectorAll('b, img:not(#po-code)').length")
          == 0, "the poster's title made an element")
    check(text(driver, "#po-address") == board.base, f"the address: {text(driver, '#po-address')}")
    with HTTP.open(board.base + "api/poster", timeout=10) as answer:
        drawn = json.load(answer)["qrCode"]
    if not drawn:
        # A board built without libqrencode: the address alone.
        check(driver.execute_script("return document.getElementById('po-code').hidden"),
              "a code shown that the board does not draw")
        return
    shot = os.path.join(workdir, "poster-code.png")
    driver.find_element("id", "po-code").screenshot(shot)
    read = subprocess.run(["zbarimg", "--raw", "-q", shot], capture_output=True, text=True,
                          timeout=30)
    check(read.stdout.strip() == board.base, f"the QR code reads {read.stdout!r} {read.stderr!r}")
    pages = print_pdf(args, workdir, board.base + "poster", "poster")
    check(len(pages) == 1 and board.base in pages[0], f"the printed poster:\n{pages}")

    # /admin shows the code too.
    driver.get(board.base + "admin")
    wait_for(driver, 10, "the code on /admin", lambda d: d.execute_script(
        "const i = document.getElementById('poster-code'); return !i.hidden && i.complete &&"
        " i.naturalWidth > 0;"))


def run(args, workdir):
    data = os.path.join(workdir, "data")
    board = Board(args.board, data)
    with BrowserRun(board) as browser_run:
        send_race(board)
        board.put(f"api/races/{RACE}/start-list", START_LIST.encode("utf-8"), "text/csv")
        board.put(f"api/races/{RACE}", ('{"title": "%s"}' % TITLE).encode("utf-8"),
                  "application/json")
        driver = browser_run.start_chromium(args, workdir, ["--window-size=1024,768"])
        driver.get(board.base + "speaker")
        wait_for(driver, 10, "the speaker's view with the race",
                 lambda d: text(d, "#sp-title") == TITLE and len(texts(d, "#sp-top-list li")) == 3)
        check_fits(driver, "/speaker at 1024x768")
        wait_for(driver, 10, "the live link shown", lambda d: text(d, "#sp-link") == "ライブ")
        check_speaker_run1(driver, board)
        check_speaker_run2(driver, board)
        driver.set_window_size(1440, 900)
        check_fits(driver, "/speaker at 1440x900")

        driver.set_window_size(390, 844)
        driver.get(board.base)
        wait_for(driver, 10, "the page on run 2", lambda d: d.execute_script(
            "const b = document.querySelector('#run-choice [aria-pressed=true]');"
            "return b ? b.dataset.run : null;") == "2")
        check(driver.execute_script("return document.getElementById('print-link').href")
              .endswith(f"/print/{RACE}/2"), "the page links its printable results")
        check_page_flash(driver, board)

        check_print(args, workdir, driver, board)

        # /admin links the chosen run's printable results.
        driver.get(board.base + "admin")
        driver.execute_script(
            "const r = document.getElementById('race'); r.value = arguments[0];"
            "r.dispatchEvent(new Event('change'));", RACE)
        wait_for(driver, 10, "/admin's print links", lambda d: re.search(
            f"/print/{RACE}/[12]\\?by=category$",
            d.execute_script("return document.getElementById('print-category-link').href")))
        check_poster(args, workdir, driver, board)
        check_no_browser_errors(driver)
        print("ok: /speaker (next, on course, finish, top three, run 2's order, notes), the "
              "page's finish flash, /print as A4 PDF pages, the poster and its QR code, names as text, "
              "no browser errors")


if __name__ == "__main__":
    sys.exit(main(run, __doc__, WHOLE_RUN_SECONDS))
