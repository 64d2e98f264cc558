#!/usr/bin/env bash
# Builds the release package from built artefacts:
#   OUT/Sorvel-VERSION-linux-x86_64.tar.gz and its .sha256 file, holding the
#   VST3 and LV2 bundles, the Standalone application (bin/sorvel), sorvel-render,
#   the user's README, the licence, the third-party notices, the changes,
#   install.sh and uninstall.sh, and licenses/ with the full licence texts of
#   the components THIRD-PARTY.md names, taken from the sources that were
#   built. The programs in it are stripped copies.
# Usage: make-dist.sh VERSION RELEASE_DATE OUT VST3_BUNDLE LV2_BUNDLE STANDALONE RENDER_TOOL JUCE_DIR
# (the build description's `sorvel_dist` target calls it; `make dist` builds that).
set -euo pipefail
VERSION="${1:?version}"
DATE="${2:?release date}"
OUT="${3:?output folder}"
VST3="${4:?VST3 bundle}"
LV2="${5:?LV2 bundle}"
STANDALONE="${6:?Standalone program}"
RENDER="${7:?sorvel-render}"
JUCE="${8:?JUCE source tree}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

NAME="Sorvel-$VERSION-linux-x86_64"
fail() { echo "make-dist: $*" >&2; exit 1; }
for f in "$VST3/Contents/x86_64-linux/Sorvel.so" "$LV2/manifest.ttl" "$LV2/dsp.ttl" "$LV2/libSorvel.so" \
         "$STANDALONE" "$RENDER"; do
    [ -e "$f" ] || fail "missing $f; build the plug-in formats and sorvel-render first"
done

mkdir -p "$OUT"
STAGE="$(mktemp -d "$OUT/.stage.XXXXXX")"
trap 'rm -rf "$STAGE"' EXIT
PKG="$STAGE/$NAME"
mkdir -p "$PKG/vst3" "$PKG/lv2" "$PKG/bin"

cp -R "$VST3" "$PKG/vst3/Sorvel.vst3"
cp -R "$LV2" "$PKG/lv2/Sorvel.lv2"
cp "$STANDALONE" "$PKG/bin/sorvel"
cp "$RENDER" "$PKG/bin/sorvel-render"
strip --strip-unneeded "$PKG/vst3/Sorvel.vst3/Contents/x86_64-linux/Sorvel.so" "$PKG/lv2/Sorvel.lv2/libSorvel.so"
strip "$PKG/bin/sorvel" "$PKG/bin/sorvel-render"

# The user's README: the package's own opening, then the sections of the
# project's README that are meant for users (between the user-guide marks).
{
    sed -e "s/@VERSION@/$VERSION/g" -e "s/@DATE@/$DATE/g" "$ROOT/packaging/README.md"
    echo
    awk '/<!-- user-guide:start -->/ { on = 1; next } /<!-- user-guide:end -->/ { on = 0 } on' "$ROOT/README.md"
} > "$PKG/README.md"
grep -q '^## ' "$PKG/README.md" || fail "README.md has no user-guide sections"
# The pictures the user's README shows, at the same relative paths.
grep -o '](docs/[^)]*\.png)' "$PKG/README.md" | sed -e 's/^](//' -e 's/)$//' | sort -u | while read -r picture; do
    [ -f "$ROOT/$picture" ] || fail "README.md shows $picture, which is missing"
    mkdir -p "$PKG/$(dirname "$picture")"
    cp "$ROOT/$picture" "$PKG/$picture"
done
cp "$ROOT/LICENSE" "$ROOT/THIRD-PARTY.md" "$ROOT/CHANGELOG.md" "$PKG/"
cp "$ROOT/packaging/install.sh" "$ROOT/packaging/uninstall.sh" "$PKG/"
# The licence texts, from the sources that were built and from the system's
# packages that were linked in.
mkdir "$PKG/licenses"
license() { # destination-name candidate-source...
    local name="$1" src
    shift
    for src in "$@"; do
        if [ -f "$src" ]; then cp "$src" "$PKG/licenses/$name"; return 0; fi
    done
    fail "no licence text for $name (looked at: $*)"
}
cp "$ROOT/LICENSE" "$PKG/licenses/LICENSE"
license JUCE-LICENSE.md "$JUCE/LICENSE.md"
license VST3_SDK-LICENSE.txt "$JUCE/modules/juce_audio_processors/format_types/VST3_SDK/LICENSE.txt"
license LV2-COPYING "$JUCE/modules/juce_audio_processors/format_types/LV2_SDK/lv2/COPYING"
license HarfBuzz-COPYING "$JUCE/modules/juce_graphics/fonts/harfbuzz/COPYING"
license SheenBidi-LICENSE "$JUCE/modules/juce_graphics/unicode/sheenbidi/LICENSE"
license xsimd-copyright /usr/share/doc/libxsimd-dev/copyright
license libjpeg-turbo-copyright /usr/share/doc/libjpeg62-turbo-dev/copyright /usr/share/doc/libjpeg62-turbo/copyright
license libFLAC-copyright /usr/share/doc/libflac-dev/copyright /usr/share/doc/libflac12/copyright
license libogg-copyright /usr/share/doc/libogg-dev/copyright /usr/share/doc/libogg0/copyright
gcc_major="$(gcc -dumpversion | cut -d. -f1)"
license GCC-runtime-copyright "/usr/share/doc/gcc-$gcc_major-base/copyright" /usr/share/doc/libstdc++6/copyright
license GPL-3 /usr/share/common-licenses/GPL-3
license Apache-2.0 /usr/share/common-licenses/Apache-2.0

chmod 755 "$PKG/install.sh" "$PKG/uninstall.sh" "$PKG/bin/sorvel" "$PKG/bin/sorvel-render"

# The same files give the same archive: names sorted, owners and times fixed.
TARBALL="$OUT/$NAME.tar.gz"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="$DATE 00:00:00 UTC" \
    -C "$STAGE" -cf - "$NAME" | gzip -n -9 > "$TARBALL.partial"
mv "$TARBALL.partial" "$TARBALL"
(cd "$OUT" && sha256sum "$NAME.tar.gz" > "$NAME.tar.gz.sha256")
echo "make-dist: $TARBALL ($(du -k "$TARBALL" | cut -f1) KiB)"
