#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ (the "fuzz" preset) and runs
# each for a number of inputs on a scratch copy of its seed corpus (fuzz/corpus-run/, not kept).
#   scripts/fuzz.sh [runs-per-target] [target...]     e.g. scripts/fuzz.sh 500000 url profile
# Targets are the <name> of fuzz/fuzz_<name>.cpp; all of them when none is given.
# A target that finds a fault stops and leaves the input in fuzz/corpus-run/<name>-crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100000}
[ $# -gt 0 ] && shift
SOKUHO_EXTRA_PKGS="clang libclang-rt-14-dev" bash scripts/deps.sh

dir=build-fuzz
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -- --quiet

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for src in fuzz/fuzz_*.cpp; do
        name=$(basename "$src" .cpp)
        targets+=("${name#fuzz_}")
    done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
scratch=$PWD/fuzz/corpus-run
mkdir -p "$scratch"
build=$(cd "$dir" && pwd)
failed=0
for t in "${targets[@]}"; do
    exe="$build/fuzz/fuzz_$t"
    [ -x "$exe" ] || { echo "no fuzz target '$t'" >&2; exit 2; }
    work="$scratch/$t"
    rm -rf "$work"
    mkdir -p "$work"
    [ -d "fuzz/corpus/$t" ] && cp fuzz/corpus/"$t"/* "$work"/
    log="$scratch/$t.log"
    # Run from the scratch folder: with -jobs, libFuzzer writes its job log to the current one.
    if (cd "$scratch" && "$exe" -runs="$runs" -jobs=1 -workers=1 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$scratch/$t-" "$work" >"$log" 2>&1); then
        outcome=ok
    else
        outcome="FAILED (see fuzz/corpus-run/$t.log)"
        failed=1
    fi
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    printf '%-14s inputs run: %-9s corpus: %-5s %s\n' "$t" "${done_runs:-?}" \
        "$(ls "$work" | wc -l)" "$outcome"
    [ "$outcome" = ok ] ||
        grep -E 'check failed|^==[0-9]+==ERROR|runtime error|^SUMMARY|Test unit written|^Base64' \
            "$log" | sed 's/^/    /'
done
exit $failed
