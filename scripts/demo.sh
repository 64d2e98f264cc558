#!/usr/bin/env bash
# The main job: the plug-in is built and installed; render the demo if the
# renderer is there.
set -euo pipefail
BUILD="${1:?build folder}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -x "$BUILD/tools/sorvel-render" ]; then
    "$BUILD/tools/sorvel-render" --demo "$ROOT/out"
fi
