#!/usr/bin/env bash
# Copies the built plug-in into the user's standard Linux plug-in folders.
set -euo pipefail
BUILD="${1:?build folder}"
ART="$BUILD/Sorvel_artefacts/Release"
[ -d "$ART/VST3/Sorvel.vst3" ] || ART="$(dirname "$(find "$BUILD/Sorvel_artefacts" -maxdepth 3 -name Sorvel.vst3 -print -quit)")/.."

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Sorvel.vst3"
cp -r "$ART/VST3/Sorvel.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Sorvel.vst3"

if [ -d "$ART/LV2/Sorvel.lv2" ]; then
    mkdir -p "$HOME/.lv2"
    rm -rf "$HOME/.lv2/Sorvel.lv2"
    cp -r "$ART/LV2/Sorvel.lv2" "$HOME/.lv2/"
    echo "Installed $HOME/.lv2/Sorvel.lv2"
fi
