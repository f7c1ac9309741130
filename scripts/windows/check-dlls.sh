#!/usr/bin/env bash
# Checks a Windows package folder ships exactly the DLLs its programs load: every DLL that a
# program, a shipped plug-in or a shipped DLL imports is either in the folder or one that Windows
# itself provides (Wine's builds of Windows' own DLLs stand for those), and every shipped DLL is
# loaded by something. Qt loads its plug-ins by name at run time, so the plug-ins are roots beside
# the programs. windeployqt cannot run on a Linux host for a cross build; the import tables tell.
#   scripts/windows/check-dlls.sh PACKAGE_FOLDER
set -euo pipefail
dir=${1:?usage: check-dlls.sh PACKAGE_FOLDER}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
system_dlls=${SOKUHO_SYSTEM_DLLS:-/usr/lib/x86_64-linux-gnu/wine/x86_64-windows}
[ -d "$system_dlls" ] || { echo "check-dlls: no Windows system DLLs to compare with at $system_dlls" >&2; exit 2; }
lower() { tr '[:upper:]' '[:lower:]'; }

declare -A shipped=() system=() loaded=()
while IFS= read -r f; do shipped[$(basename "$f" | lower)]=$f; done < <(find "$dir" -iname '*.dll')
while IFS= read -r f; do system[$(basename "$f" | lower)]=1; done < <(find "$system_dlls" -iname '*.dll')
# Windows' API sets (api-ms-win-*) resolve inside Windows itself.
is_system() { [ -n "${system[$1]:-}" ] || [[ $1 == api-ms-win-* ]] || [[ $1 == ext-ms-* ]]; }

queue=()
while IFS= read -r f; do queue+=("$f"); done < <(find "$dir" -maxdepth 1 -iname '*.exe' ! -iname 'uninstall.exe')
while IFS= read -r f; do queue+=("$f"); done < <(find "$dir" -mindepth 2 -iname '*.dll')
[ ${#queue[@]} -gt 0 ] || { echo "check-dlls: no programs in $dir" >&2; exit 2; }
for f in "${queue[@]}"; do loaded[$(basename "$f" | lower)]=1; done

status=0
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while IFS= read -r name; do
        key=$(lower <<<"$name")
        if [ -n "${shipped[$key]:-}" ]; then
            if [ -z "${loaded[$key]:-}" ]; then
                loaded[$key]=1
                queue+=("${shipped[$key]}")
            fi
        elif ! is_system "$key"; then
            echo "missing: $(basename "$file") loads $name, which the package lacks" >&2
            status=1
        fi
    done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
done
for key in "${!shipped[@]}"; do
    if [ -z "${loaded[$key]:-}" ]; then
        echo "surplus: ${shipped[$key]#"$dir"/} is shipped but nothing loads it" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "check-dlls: the ${#shipped[@]} DLLs shipped are exactly those loaded"
exit "$status"
