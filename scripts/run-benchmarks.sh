#!/usr/bin/env bash
set -euo pipefail
BUILD="${1:?build folder}"
for b in "$BUILD"/benchmarks/sorvel_*_bench; do
    [ -x "$b" ] && "$b" --benchmark_min_time=0.5
done
