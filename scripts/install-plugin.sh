#!/usr/bin/env bash
# Copies the built plug-in into the user's standard Linux plug-in folders:
# ~/.vst3/Sorvel.vst3 and ~/.lv2/Sorvel.lv2 (each replaced as a whole).
set -euo pipefail
BUILD="${1:?build folder}"

fail() { echo "install: $*" >&2; exit 1; }

# The artefacts of whichever configuration was built (Release by default).
ART="$BUILD/Sorvel_artefacts/Release"
if [ ! -d "$ART/VST3/Sorvel.vst3" ]; then
    found="$(find "$BUILD/Sorvel_artefacts" -maxdepth 3 -type d -name Sorvel.vst3 -print -quit 2>/dev/null || true)"
    [ -n "$found" ] || fail "no Sorvel.vst3 under $BUILD/Sorvel_artefacts; build first (make build)"
    ART="$(dirname "$(dirname "$found")")"
fi

install_bundle() { # source-bundle destination-folder
    local name
    name="$(basename "$1")"
    mkdir -p "$2"
    rm -rf "${2:?}/$name.partial"
    cp -r "$1" "$2/$name.partial"
    rm -rf "${2:?}/$name"
    mv "$2/$name.partial" "$2/$name"
    echo "Installed $2/$name"
}

[ -f "$ART/VST3/Sorvel.vst3/Contents/x86_64-linux/Sorvel.so" ] || fail "$ART/VST3/Sorvel.vst3 has no module"
install_bundle "$ART/VST3/Sorvel.vst3" "$HOME/.vst3"

if [ -d "$ART/LV2/Sorvel.lv2" ]; then
    # The manifest is written by the framework's LV2 helper after the link.
    for f in manifest.ttl dsp.ttl libSorvel.so; do
        [ -f "$ART/LV2/Sorvel.lv2/$f" ] || fail "$ART/LV2/Sorvel.lv2 lacks $f; rebuild the Sorvel_LV2 target"
    done
    install_bundle "$ART/LV2/Sorvel.lv2" "$HOME/.lv2"
else
    echo "install: no LV2 bundle in $ART (not built on this platform); skipped" >&2
fi

if [ -x "$ART/Standalone/Sorvel" ]; then
    echo "The standalone application is $ART/Standalone/Sorvel"
fi
