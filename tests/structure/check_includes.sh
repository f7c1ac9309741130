#!/usr/bin/env bash
# Checks the include lines of src/ against the shape of the code:
#   - every quoted include names its folder ("upload/log_follower.h"), from the one root src/;
#   - dependencies point one way: platform <- transport <- {upload, reports, messages, settings}
#     <- app, controls beside them on platform; the board's logic (board/) on platform, and its
#     server (board/http/) on the logic, which never includes the server; protocol/, the words
#     on the wire, under both the uploader's folders and the board's, on nothing of ours;
#   - the core folders include nothing of Qt Gui or Qt Widgets, so all they do runs without a
#     window;
#   - beside src/, the tests, benchmarks and fuzz targets name the folder of what they include too
#     ("support/race_script.h"); only the files moc and uic make are named bare.
#   check_includes.sh <src folder> <Qt's include folder>
# Prints each line that breaks a rule and fails when there is one.
set -euo pipefail
src=$1
qt=$2

cd "$src"
{
    # Qt Gui's and Qt Widgets' header names first, then every include line of src/.
    ls "$qt/QtGui" "$qt/QtWidgets" | sed 's/^/qt-gui-header:/'
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' --include='*.h' --include='*.cpp' .
} | awk '
BEGIN {
    allowed["protocol"] = "protocol"
    allowed["platform"] = "platform"
    allowed["transport"] = "platform transport"
    allowed["settings"] = "platform transport settings"
    allowed["upload"] = "protocol platform transport upload"
    allowed["reports"] = "protocol platform transport reports"
    allowed["messages"] = "protocol platform transport messages"
    allowed["controls"] = "platform controls"
    allowed["app"] = "protocol platform transport settings upload reports messages controls app"
    allowed["board"] = "protocol platform board"
    allowed["board/http"] = "protocol platform board board/http"
    allowed["sim"] = "protocol platform transport settings upload reports messages sim"
    split("protocol platform transport settings upload reports messages", names, " ")
    for (i in names) core[names[i]] = 1
    failed = 0
}
function fail(where, why) { print where ": " why; failed = 1 }
# The folder of a path: its first component, or its first two where those are a folder of their
# own ("board/http/x.h" is in board/http, "board/x.h" in board).
function folderOf(path,    first, two) {
    first = path; sub(/\/.*/, "", first)
    if (match(path, /^[^\/]+\/[^\/]+\//)) {
        two = substr(path, 1, RLENGTH - 1)
        if (two in allowed) return two
    }
    return first
}
/^qt-gui-header:/ { sub(/^qt-gui-header:/, ""); gui[$0] = 1; next }
{
    # ./folder/file.h:12:#include "x/y.h"
    line = $0
    sub(/^\.\//, "", line)
    file = line; sub(/:.*/, "", file)
    rest = line; sub(/^[^:]*:/, "", rest)
    number = rest; sub(/:.*/, "", number)
    where = file ":" number
    folder = folderOf(file)
    if (!(folder in allowed)) {
        if (!(folder in told)) fail(file, "folder " folder "/ has no place in the dependency order of this check")
        told[folder] = 1
        next
    }
    if (match(rest, /"[^"]*"/)) {
        target = substr(rest, RSTART + 1, RLENGTH - 2)
        if (index(target, "/") == 0) { fail(where, "\"" target "\" does not name its folder"); next }
        used = folderOf(target)
        if (index(" " allowed[folder] " ", " " used " ") == 0)
            fail(where, folder "/ may not include " used "/ (\"" target "\")")
    } else if ((folder in core) && match(rest, /<[^>]*>/)) {
        header = substr(rest, RSTART + 1, RLENGTH - 2)
        if (header ~ /^Qt(Gui|Widgets)\// || (header in gui))
            fail(where, "core folder " folder "/ includes <" header "> of Qt Gui or Widgets")
    }
}
END {
    if (!failed) print "includes: every one names its folder and follows the dependency order"
    exit failed
}' || failed=1

bare=$(cd .. && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]*"' \
    --include='*.h' --include='*.cpp' tests bench fuzz | grep -vE '"(moc_[^"]*|ui_[^"]*|[^"]*\.moc)"' || true)
if [ -n "$bare" ]; then
    echo "$bare" | sed 's/$/  <- does not name its folder/'
    failed=1
fi
exit ${failed:-0}
