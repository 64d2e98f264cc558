#!/usr/bin/env bash
# Runs every test of a build folder under a virtual X display.
set -euo pipefail
BUILD="${1:?build folder}"
cd "$BUILD"
xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
    ctest --output-on-failure -j"$(nproc)" --timeout 600
