#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a
# while on a scratch copy of its seed corpus.  Usage: fuzz.sh [seconds]
# The state target restores each input on a thread with a 256 KiB stack, as
# small as some hosts restore on, so that runaway recursion shows up as a
# crash on inputs of a few kilobytes.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-60}"
BUILD="$ROOT/build-fuzz"
bash "$ROOT/scripts/setup.sh" fuzz
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/sorvel/ccache}"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORVEL_FUZZ=ON -DSORVEL_SANITIZE=fuzzer -DSORVEL_BUILD_TESTS=OFF -DSORVEL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target sorvel_fuzz_shape_text sorvel_fuzz_state sorvel_fuzz_preset sorvel_fuzz_midi_file
for target in shape_text state preset midi_file; do
    work="$(mktemp -d)"
    cp "$ROOT/tests/fuzz/corpus/$target/"* "$work/"
    echo "== fuzzing $target for ${SECONDS_EACH}s"
    # The shape text's and the state's tokens (the preset files hold a
    # state), where a target has a dictionary.
    dict="$ROOT/tests/fuzz/dictionaries/$target.dict"
    [ "$target" = preset ] && dict="$ROOT/tests/fuzz/dictionaries/state.dict"
    dict_option=()
    [ -f "$dict" ] && dict_option=(-dict="$dict")
    # An input that takes longer than 10 s counts as a hang; findings are
    # written into the build folder.
    "$BUILD/tests/fuzz/sorvel_fuzz_$target" "${dict_option[@]}" -max_total_time="$SECONDS_EACH" -timeout=10 \
        -artifact_prefix="$BUILD/" -print_final_stats=1 "$work" 2>&1 \
        | grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Test unit written' || true
    rm -rf "$work"
done
