#!/usr/bin/env bash
# Checks the Debian package as an installer meets it.
#   check_package.sh build CPACK BUILD_DIR OUT        cpack the build tree into OUT
#   check_package.sh contents OUT VERSION PROGRAM...  files, desktop entry, unit, Depends
#   check_package.sh board OUT built|absent           the installed board answers a report
#   check_package.sh lintian OUT                      no lintian error
# Exit 77 is a skip: something this machine or this tree cannot check.
set -euo pipefail

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
skip() {
    echo "SKIP: $*"
    exit 77
}
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "ok"
}

the_deb() {
    local debs=("$1"/sokuho_*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
        echo "FAIL: expected one sokuho_*.deb in $1, found: ${debs[*]}" >&2
        exit 1
    }
    echo "${debs[0]}"
}

# A fresh extraction for each check, so none sees what another left behind.
extract() {
    local deb=$1 root=$2
    rm -rf "$root"
    mkdir -p "$root"
    dpkg-deb -x "$deb" "$root"
}

build() {
    local cpack=$1 build_dir=$2 out=$3
    rm -rf "$out"
    mkdir -p "$out"
    if ! "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
        cat "$out/cpack.log" >&2
        echo "FAIL: cpack" >&2
        exit 1
    fi
    # cpack's working tree beside the package is large and of no further use.
    rm -rf "$out/_CPack_Packages"
    the_deb "$out"
}

# The package that owns a library the dynamic loader found; dpkg knows merged-/usr paths under
# either name.
owner_of() {
    local lib=$1 real
    real=$(readlink -f "$lib")
    for path in "$lib" "$real" "/usr${real#/usr}" "${real#/usr}"; do
        dpkg-query -S "$path" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
    done
    return 1
}

check_depends() {
    local deb=$1 root=$2
    shift 2
    local depends names
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # Package names only, one a line, without versions or alternatives' bars.
    names=$(echo "$depends" | tr ',|' '\n\n' | sed -e 's/(.*)//' -e 's/:.*//' -e 's/ //g' | sort -u)
    for program in "$@"; do
        local exe=$root/usr/bin/$program needed
        [ -f "$exe" ] || continue
        needed=$(objdump -p "$exe" | awk '/NEEDED/ {print $2}')
        for lib in $needed; do
            local path pkg
            # "name => path (address)", or for the loader "path (address)".
            path=$(ldd "$exe" | awk -v l="$lib" '$1 == l && $2 == "=>" {print $3}
                                                 $1 ~ ("/" l "$") {print $1}' | head -n1)
            if [ -z "$path" ] || [ ! -e "$path" ]; then
                fail "$program needs $lib, which this machine cannot find"
                continue
            fi
            if ! pkg=$(owner_of "$path"); then
                fail "$program needs $lib ($path), which no package owns"
                continue
            fi
            grep -qx "$pkg" <<<"$names" || fail "$program needs $lib from $pkg; Depends lacks it"
        done
    done
    # Loaded at run time, so no linker table names them.
    grep -qx qt6-qpa-plugins <<<"$names" || fail "Depends lacks qt6-qpa-plugins (the window's platform)"
    if [ -f "$root/usr/bin/sokuho-board" ]; then
        grep -qx libqt6sql6-sqlite <<<"$names" || fail "Depends lacks libqt6sql6-sqlite (the board's store)"
    fi
}

# systemd-analyze needs a working manager of its own; where it cannot even verify a minimal
# unit, a failure on ours says nothing about ours.
verify_unit() {
    local root=$1 unit=$2 probe
    if ! command -v systemd-analyze >/dev/null; then
        echo "note: no systemd-analyze here; the unit is not verified"
        return
    fi
    probe=$(mktemp -d)
    printf '[Unit]\nDescription=probe\n[Service]\nExecStart=/bin/true\n' >"$probe/sokuho-probe.service"
    if ! systemd-analyze verify --man=no --generators=no "$probe/sokuho-probe.service" >/dev/null 2>&1; then
        echo "note: systemd-analyze cannot run here; the unit is not verified"
        rm -rf "$probe"
        return
    fi
    local output
    # ExecStart names /usr/bin/sokuho-board, which is in the extracted tree, not on this machine;
    # a copy that starts the extracted program is verified instead.
    sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$root$unit" >"$probe/$(basename "$unit")"
    if ! output=$(systemd-analyze verify --man=no --generators=no "$probe/$(basename "$unit")" 2>&1) ||
        [ -n "$output" ]; then
        fail "systemd-analyze verify $unit: $output"
    fi
    rm -rf "$probe"
}

contents() {
    local out=$1 version=$2
    shift 2
    local programs=("$@") deb root files arch
    deb=$(the_deb "$out")
    root=$out/contents-root
    extract "$deb" "$root"
    files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')

    arch=$(dpkg --print-architecture)
    [ "$(basename "$deb")" = "sokuho_${version}_${arch}.deb" ] ||
        fail "file name $(basename "$deb"), expected sokuho_${version}_${arch}.deb"
    [ "$(dpkg-deb -f "$deb" Package)" = sokuho ] || fail "package name is not sokuho"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"

    # The programs of this tree and nothing else: no test or tool slips into /usr/bin.
    local shipped expected
    shipped=$(grep '^/usr/bin/.' <<<"$files" | sed 's|^/usr/bin/||' | sort)
    expected=$(printf '%s\n' "${programs[@]}" | sort)
    [ "$shipped" = "$expected" ] ||
        fail "programs in /usr/bin: $(echo $shipped), expected $(echo $expected)"
    for program in "${programs[@]}"; do
        local exe=$root/usr/bin/$program
        [ -x "$exe" ] || {
            fail "/usr/bin/$program missing or not executable"
            continue
        }
        local kind
        kind=$(file -b "$exe")
        case $kind in
        ELF*", stripped"*) ;;
        *) fail "/usr/bin/$program is not a stripped program: $kind" ;;
        esac
        [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
    done

    local desktop=$root/usr/share/applications/sokuho.desktop
    if [ -f "$desktop" ]; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate sokuho.desktop"
        grep -qx 'Exec=sokuho' "$desktop" || fail "the desktop entry does not start sokuho"
        grep -q '^Name\[ja\]=' "$desktop" || fail "the desktop entry has no Japanese name"
        grep -q '^Categories=.*Network;' "$desktop" || fail "the desktop entry is not under Network"
    else
        fail "no /usr/share/applications/sokuho.desktop"
    fi
    local icon=$root/usr/share/icons/hicolor/scalable/apps/sokuho.svg
    if [ -f "$icon" ]; then
        grep -q '<svg' "$icon" || fail "the icon is no SVG"
    else
        fail "no icon $icon"
    fi
    for doc in copyright changelog.gz; do
        [ -f "$root/usr/share/doc/sokuho/$doc" ] || fail "no /usr/share/doc/sokuho/$doc"
    done
    grep -q '^License: Expat$' "$root/usr/share/doc/sokuho/copyright" ||
        fail "the copyright file does not name the MIT (Expat) licence"

    local unit=/usr/lib/systemd/system/sokuho-board.service
    if [[ " ${programs[*]} " == *" sokuho-board "* ]]; then
        if [ -f "$root$unit" ]; then
            grep -q '^ExecStart=/usr/bin/sokuho-board .*--listen 127.0.0.1:80' "$root$unit" ||
                fail "the unit does not start /usr/bin/sokuho-board on 127.0.0.1:80"
            verify_unit "$root" "$unit"
        else
            fail "no $unit"
        fi
        local control
        control=$(mktemp -d)
        dpkg-deb -e "$deb" "$control"
        for script in postinst prerm postrm; do
            [ -x "$control/$script" ] || fail "no executable $script for the board's unit"
        done
        grep -q 'deb-systemd-helper update-state sokuho-board.service' "$control/postinst" ||
            fail "postinst does not register the unit with deb-systemd-helper"
        rm -rf "$control"
    else
        ! grep -q 'systemd' <<<"$files" || fail "a unit is shipped without the board"
    fi

    check_depends "$deb" "$root" "${programs[@]}"
    finish
}

# Globals: the exit trap runs after board() has returned and its locals are gone.
board_pid=""
board_data=""
board_log=""
stop_board() {
    if [ -n "$board_pid" ]; then
        kill "$board_pid" 2>/dev/null || true
        wait "$board_pid" 2>/dev/null || true
    fi
    rm -rf "$board_data" "$board_log"
}

board() {
    local out=$1 state=$2
    [ "$state" = built ] || skip "this tree builds no sokuho-board; the installed board is not run"
    local deb root
    deb=$(the_deb "$out")
    root=$out/board-root
    extract "$deb" "$root"
    board_data=$(mktemp -d)
    board_log=$(mktemp)
    trap stop_board EXIT

    "$root/usr/bin/sokuho-board" --listen 127.0.0.1:0 --data "$board_data" >"$board_log" 2>&1 &
    board_pid=$!
    local port="" address
    for _ in $(seq 1 200); do
        address=$(grep -o -m1 'listening on http://127\.0\.0\.1:[0-9]*/' "$board_log" || true)
        if [ -n "$address" ]; then
            port=${address##*:}
            port=${port%/}
            break
        fi
        kill -0 "$board_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$port" ] || [ "$port" = 0 ]; then
        cat "$board_log" >&2
        echo "FAIL: the installed board did not say where it listens" >&2
        exit 1
    fi

    # One report as the uploader sends it; bash's own socket, so no HTTP client is needed.
    local status=""
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'GET /zefa/pravelon.php?tcode=AL2026121501&zek=001&status=NEXTSTN&run=1 HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' \
        "$port" >&3
    IFS= read -r -t 10 status <&3 || true
    exec 3<&-
    echo "answer: ${status%$'\r'}"
    [[ "$status" == "HTTP/1."[01]" 200"* ]] || fail "the installed board answered a report with: $status"
    [ -n "$(ls -A "$board_data")" ] || fail "the installed board stored nothing in --data"
    finish
}

run_lintian() {
    local out=$1 deb
    command -v lintian >/dev/null || skip "no lintian here"
    deb=$(the_deb "$out")
    # Errors fail; warnings are printed for whoever reads the log.
    lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"
    finish
}

case ${1:-} in
build) build "$2" "$3" "$4" ;;
contents) contents "${@:2}" ;;
board) board "$2" "$3" ;;
lintian) run_lintian "$2" ;;
*)
    echo "usage: $0 build|contents|board|lintian ..." >&2
    exit 2
    ;;
esac
