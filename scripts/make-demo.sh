#!/usr/bin/env bash
# `make demo`: set up the machine, build what the demo needs (the VST3 and LV2
# modules and sorvel-render, nothing of the tests or benchmarks), install the
# plug-in and render the demo into out/. Prints one line per phase and the
# build's progress; the tools' own output goes to a log file, shown in full if
# a phase fails.
# Usage: make-demo.sh BUILD JOBS CMAKE_ARGS...
set -euo pipefail
BUILD="${1:?build folder}"
JOBS="${2:?jobs}"
shift 2
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARGETS=(Sorvel_VST3 Sorvel_LV2 sorvel-render)

mkdir -p "$BUILD"
LOG="$BUILD/demo.log"
: > "$LOG"
START=$SECONDS

elapsed() { # seconds -> "M min S s"
    printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
}
say() { printf '[demo] %-34s %s\n' "$1" "$(elapsed $((SECONDS - START)))"; }
failed() {
    echo "[demo] $1 failed; the log ($LOG) follows:" >&2
    cat "$LOG" >&2
    exit 1
}

echo "[demo] the build's own output goes to $LOG"

say "1/5 set-up"
bash "$ROOT/scripts/setup.sh" demo >>"$LOG" 2>&1 || failed "set-up"

say "2/5 configure"
cmake -S "$ROOT" -B "$BUILD" "$@" >>"$LOG" 2>&1 || failed "configure"

say "3/5 build"
# Ninja prints "[N/M] ..." per step; show it every tenth of the way.
set +e
cmake --build "$BUILD" -j"$JOBS" --target "${TARGETS[@]}" 2>&1 | tee -a "$LOG" | {
    shown=-1
    while IFS= read -r line; do
        if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
            n=${BASH_REMATCH[1]}; m=${BASH_REMATCH[2]}
        elif [[ "$line" =~ ^\[\ *([0-9]+)%\] ]]; then # a folder made by make
            n=${BASH_REMATCH[1]}; m=100
        else
            continue
        fi
        if [ "$n" -gt 0 ] && [ "$m" -gt 0 ]; then
            tenth=$((n * 10 / m))
            if [ "$tenth" -gt "$shown" ]; then
                shown=$tenth
                say "    build $n/$m"
            fi
        fi
    done
}
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || failed "build"

say "4/5 install"
bash "$ROOT/scripts/install-plugin.sh" "$BUILD" >>"$LOG" 2>&1 || failed "install"
grep '^Installed' "$LOG" | sed 's/^/[demo]     /'

say "5/5 render"
bash "$ROOT/scripts/demo.sh" "$BUILD" >>"$LOG" 2>&1 || failed "render"

echo "[demo] done in $(elapsed $((SECONDS - START))): the demo is in $ROOT/out"
