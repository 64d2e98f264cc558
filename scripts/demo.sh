#!/usr/bin/env bash
# Renders the demo into out/: a synthesised loop (a chord and a kick) through
# the freshly built Sorvel at 120 bpm, with its defaults and with the Low Pass
# lane on, as WAV files plus one picture per render. Needs no display.
set -euo pipefail
BUILD="${1:?build folder}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RENDER="$BUILD/tools/sorvel-render"

if [ ! -x "$RENDER" ]; then
    echo "demo: $RENDER is missing; build first (make build)" >&2
    exit 1
fi

"$RENDER" --demo "$ROOT/out"
