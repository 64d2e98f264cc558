#!/usr/bin/env bash
# The release package as a user meets it. Unpacks the package into an empty
# folder, installs it for the user into a fresh HOME, renders the demo with the
# installed sorvel-render (and, before that, the package's own from where it
# was unpacked), runs Steinberg's validator on the installed VST3,
# lists the installed LV2 with lv2info, checks what the installed modules need
# from the system, uninstalls and finds the home as it was. Then the same
# for a system-wide install under a prefix.
# Usage: test-dist.sh PACKAGE.tar.gz VERSION LV2_URI VALIDATOR
set -euo pipefail
TARBALL="${1:?package}"
VERSION="${2:?version}"
LV2_URI="${3:?LV2 URI}"
VALIDATOR="${4:?validator}"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/sorvel-dist-test.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

step "the package and its checksum"
[ -f "$TARBALL" ] || fail "no package at $TARBALL"
[ "$(basename "$TARBALL")" = "Sorvel-$VERSION-linux-x86_64.tar.gz" ] || fail "package name $(basename "$TARBALL")"
(cd "$(dirname "$TARBALL")" && sha256sum -c --quiet "$(basename "$TARBALL").sha256") || fail "checksum"

step "unpack into an empty folder"
mkdir "$WORK/unpacked"
tar -xzf "$TARBALL" -C "$WORK/unpacked"
PKG="$WORK/unpacked/Sorvel-$VERSION-linux-x86_64"
[ "$(ls -A "$WORK/unpacked")" = "Sorvel-$VERSION-linux-x86_64" ] || fail "the package does not unpack into one folder"
for f in README.md LICENSE THIRD-PARTY.md CHANGELOG.md install.sh uninstall.sh bin/sorvel bin/sorvel-render \
         vst3/Sorvel.vst3/Contents/x86_64-linux/Sorvel.so lv2/Sorvel.lv2/libSorvel.so lv2/Sorvel.lv2/manifest.ttl \
         lv2/Sorvel.lv2/dsp.ttl licenses/LICENSE licenses/JUCE-LICENSE.md licenses/VST3_SDK-LICENSE.txt \
         licenses/LV2-COPYING licenses/HarfBuzz-COPYING licenses/SheenBidi-LICENSE licenses/xsimd-copyright \
         licenses/libjpeg-turbo-copyright licenses/GCC-runtime-copyright licenses/GPL-3 licenses/Apache-2.0; do
    [ -s "$PKG/$f" ] || fail "the package lacks $f"
done
# Every licence text THIRD-PARTY.md points to is in the package.
for f in $(grep -o '`[A-Za-z0-9_.-]*`' "$PKG/THIRD-PARTY.md" | tr -d '`' | grep -E 'LICENSE|COPYING|copyright|^GPL-3$|^Apache-2.0$' | sort -u); do
    [ "$f" = LICENSE ] && continue
    [ -s "$PKG/licenses/$f" ] || fail "THIRD-PARTY.md names licenses/$f, which the package lacks"
done
[ -x "$PKG/install.sh" ] && [ -x "$PKG/uninstall.sh" ] || fail "install.sh and uninstall.sh are not executable"
grep -q "^## $VERSION" "$PKG/CHANGELOG.md" || fail "CHANGELOG.md has no section for $VERSION"
grep -q "sorvel-render" "$PKG/README.md" || fail "the package's README does not teach sorvel-render"

step "what the programs need from the system"
for f in vst3/Sorvel.vst3/Contents/x86_64-linux/Sorvel.so lv2/Sorvel.lv2/libSorvel.so bin/sorvel bin/sorvel-render; do
    needed="$(readelf -d "$PKG/$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')"
    for lib in $needed; do
        case "$lib" in
            libc.so.6|libm.so.6|ld-linux-x86-64.so.2|libpthread.so.0|libdl.so.2|librt.so.1|libgcc_s.so.1) ;;
            libpng16.so.16|libz.so.1|libfreetype.so.6|libfontconfig.so.1) ;;
            libasound.so.2) [ "$f" = bin/sorvel ] || fail "$f needs $lib" ;; # the Standalone's audio
            *) fail "$f needs $lib, which is not on every desktop or clashes with a host's (needs: $needed)" ;;
        esac
    done
    # The C++ runtime is inside, with its symbols kept local.
    if objdump -T "$PKG/$f" | grep -qE 'GLIBCXX_|CXXABI_'; then fail "$f uses the system's C++ runtime"; fi
    newest="$(objdump -T "$PKG/$f" | grep -o 'GLIBC_[0-9][0-9.]*' | sort -uV | tail -n1)"
    echo "   $f: needs $needed; newest C library symbol $newest"
    # The oldest C library the README promises: glibc 2.34.
    [ "$(printf '%s\n' "$newest" GLIBC_2.34 | sort -V | tail -n1)" = GLIBC_2.34 ] \
        || fail "$f needs $newest, newer than glibc 2.34: $(objdump -T "$PKG/$f" | grep "$newest")"
done
for f in vst3/Sorvel.vst3/Contents/x86_64-linux/Sorvel.so lv2/Sorvel.lv2/libSorvel.so; do
    exports="$(nm -D --defined-only "$PKG/$f" | awk '{ print $3 }' | sort | tr '\n' ' ')"
    case "$f" in
        vst3/*) expected="GetPluginFactory ModuleEntry ModuleExit " ;;
        lv2/*) expected="lv2_descriptor lv2ui_descriptor " ;;
    esac
    [ "$exports" = "$expected" ] || fail "$f exports '$exports', expected '$expected'"
done

# A fresh home: nothing of the real one shows through.
FRESH="$WORK/home"
mkdir "$FRESH"
user_env=(env -i HOME="$FRESH" PATH="$FRESH/.local/bin:/usr/bin:/bin" LANG=C.UTF-8 TMPDIR="$WORK")
[ -n "${DISPLAY:-}" ] && user_env+=(DISPLAY="$DISPLAY")
[ -n "${XAUTHORITY:-}" ] && user_env+=(XAUTHORITY="$XAUTHORITY")
as_user() { (cd "$WORK" && "${user_env[@]}" "$@"); }

step "sorvel-render from the unpacked package, before installing"
as_user "$PKG/bin/sorvel-render" --demo "$WORK/package-demo" --bars 1 > "$WORK/package-demo.log" 2>&1 \
    || { cat "$WORK/package-demo.log"; fail "the demo from the unpacked package"; }
# The tool finds itself through /proc/self/exe, with every link resolved.
grep -q "rendered through $(cd "$PKG" && pwd -P)/vst3/Sorvel.vst3" "$WORK/package-demo.log" \
    || { cat "$WORK/package-demo.log"; fail "the unpacked package's sorvel-render did not use the package's VST3"; }

step "the README's examples, as written, from the unpacked package"
as_user bash "$(dirname "${BASH_SOURCE[0]}")/../docs/run-readme-examples.sh" "$PKG/README.md" "$PKG/bin" "$WORK/readme-examples" \
    > "$WORK/readme-examples.log" 2>&1 || { cat "$WORK/readme-examples.log"; fail "the README's examples from the package"; }
grep -q "rendered through $(cd "$PKG" && pwd -P)/vst3/Sorvel.vst3" "$WORK/readme-examples/examples.log" \
    || { cat "$WORK/readme-examples.log"; fail "the README's examples did not use the package's VST3"; }

step "every picture the package's README shows is in the package"
grep -o '](docs/[^)]*\.png)' "$PKG/README.md" | sed -e 's/^](//' -e 's/)$//' | sort -u | while read -r picture; do
    [ -s "$PKG/$picture" ] || fail "the package's README shows $picture, which the package lacks"
done

step "install for the user"
as_user bash "$PKG/install.sh" > "$WORK/install.log" || { cat "$WORK/install.log"; fail "install.sh"; }
# Installing again replaces the first installation and keeps one record of it.
as_user bash "$PKG/install.sh" > "$WORK/install.log" || { cat "$WORK/install.log"; fail "install.sh again"; }
for f in .vst3/Sorvel.vst3/Contents/x86_64-linux/Sorvel.so .lv2/Sorvel.lv2/dsp.ttl .local/bin/sorvel-render \
         .local/bin/sorvel; do
    [ -e "$FRESH/$f" ] || fail "install.sh did not install ~/$f"
done
# The home as the install left it, before any program ran.
(cd "$FRESH" && find . -mindepth 1 | sort) > "$WORK/installed.list"

step "the installed sorvel-render"
[ "$(as_user sorvel-render --version)" = "sorvel-render $VERSION" ] || fail "sorvel-render --version"
as_user sorvel-render --demo "$WORK/demo" > "$WORK/demo.log" 2>&1 || { cat "$WORK/demo.log"; fail "the demo render"; }
grep -q "$FRESH/.vst3/Sorvel.vst3" "$WORK/demo.log" || { cat "$WORK/demo.log"; fail "the demo did not use the installed VST3"; }
for f in sorvel-demo-input.wav sorvel-demo-defaults.wav sorvel-demo-lowpass.wav sorvel-demo-defaults.png; do
    [ -s "$WORK/demo/$f" ] || fail "the demo did not write $f"
done

step "the installed Standalone application's command line"
# Without a display: --help and --version print and exit at once, before any
# window or audio device (the application would otherwise play on, windowless).
no_display() { as_user env -u DISPLAY -u XAUTHORITY timeout 60 "$@"; }
out="$(no_display sorvel --version 2> "$WORK/sorvel.err")" || fail "sorvel --version: exit status $?"
[ "$out" = "Sorvel $VERSION" ] || fail "sorvel --version printed '$out'"
for option in --help -h; do
    out="$(no_display sorvel "$option" 2> "$WORK/sorvel.err")" || fail "sorvel $option: exit status $?"
    for word in "usage:" "--help" "--version" "$FRESH/.config/Sorvel.settings" "exit status:"; do
        grep -qF -- "$word" <<<"$out" || fail "sorvel $option does not mention '$word': $out"
    done
    [ ! -s "$WORK/sorvel.err" ] || fail "sorvel $option wrote to the error stream: $(cat "$WORK/sorvel.err")"
done
status=0
out="$(no_display sorvel --no-such-option 2> "$WORK/sorvel.err")" || status=$?
[ "$status" -eq 2 ] || fail "sorvel --no-such-option: exit status $status, expected 2"
[ -z "$out" ] || fail "sorvel --no-such-option printed '$out'"
grep -qF "unknown option --no-such-option" "$WORK/sorvel.err" && grep -qF "sorvel --help" "$WORK/sorvel.err" \
    || fail "sorvel --no-such-option: $(cat "$WORK/sorvel.err")"

# On a display, as a desktop launcher starts it with a file: the window opens.
if [ -n "${DISPLAY:-}" ]; then
    step "the installed Standalone application opens its window"
    # The window of process $1 that is on the screen, if there is one.
    window_of() {
        local id
        for id in $(xwininfo -root -tree 2> /dev/null | awk '/"Sorvel"/ { print $1 }'); do
            [ "$(xprop -id "$id" _NET_WM_PID 2> /dev/null | awk '{ print $3 }')" = "$1" ] || continue
            xwininfo -id "$id" 2> /dev/null | grep -q "Map State: IsViewable" && { echo "$id"; return 0; }
        done
        return 1
    }
    # A home of its own: the application keeps its settings there.
    mkdir "$WORK/standalone-home"
    launch_env=(env -i HOME="$WORK/standalone-home" PATH=/usr/bin:/bin LANG=C.UTF-8 TMPDIR="$WORK" DISPLAY="$DISPLAY")
    [ -n "${XAUTHORITY:-}" ] && launch_env+=(XAUTHORITY="$XAUTHORITY")
    "${launch_env[@]}" "$FRESH/.local/bin/sorvel" "$WORK/demo/sorvel-demo-input.wav" > "$WORK/standalone.log" 2>&1 &
    standalone=$!
    deadline=$((SECONDS + 120))
    until window_of "$standalone" > /dev/null; do
        kill -0 "$standalone" 2> /dev/null || { cat "$WORK/standalone.log"; fail "sorvel FILE ended without a window"; }
        [ "$SECONDS" -lt "$deadline" ] || { kill -KILL "$standalone"; fail "sorvel FILE: no window after 120 s"; }
        sleep 0.2
    done
    # Ctrl+C quits it as its window's close button does.
    kill -INT "$standalone"
    deadline=$((SECONDS + 60))
    while kill -0 "$standalone" 2> /dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || { kill -KILL "$standalone"; fail "sorvel FILE did not quit on Ctrl+C"; }
        sleep 0.2
    done
    status=0
    wait "$standalone" || status=$?
    [ "$status" -eq 0 ] || { cat "$WORK/standalone.log"; fail "sorvel FILE: exit status $status after Ctrl+C"; }
fi

step "Steinberg's validator on the installed VST3"
as_user "$VALIDATOR" "$FRESH/.vst3/Sorvel.vst3" > "$WORK/validator.log" 2>&1 \
    || { tail -n 40 "$WORK/validator.log"; fail "the validator"; }
if grep -qE '\[Failed\]|[1-9][0-9]* tests failed' "$WORK/validator.log"; then
    grep -E '\[Failed\]|tests failed' "$WORK/validator.log"; fail "the validator"
fi
grep -q "0 tests failed" "$WORK/validator.log" || fail "the validator ran no tests"

step "lv2info on the installed LV2"
as_user env LV2_PATH="$FRESH/.lv2" lv2info "$LV2_URI" > "$WORK/lv2info.log" 2>&1 || { cat "$WORK/lv2info.log"; fail "lv2info"; }
grep -q "Bundle: *file://$FRESH/.lv2/Sorvel.lv2/" "$WORK/lv2info.log" || { cat "$WORK/lv2info.log"; fail "lv2info did not find the installed bundle"; }
grep -qE "Name: +Sorvel$" "$WORK/lv2info.log" || fail "lv2info: name"
grep -qE "Author: +Ostrakel$" "$WORK/lv2info.log" || fail "lv2info: author"
if grep -E "Author (Email|Homepage):" "$WORK/lv2info.log" | grep -q "file://"; then
    fail "lv2info shows a file as the author's address: $(grep 'Author ' "$WORK/lv2info.log")"
fi

step "uninstall"
as_user bash "$PKG/uninstall.sh" > "$WORK/uninstall.log" || { cat "$WORK/uninstall.log"; fail "uninstall.sh"; }
# Nothing that install.sh made is left; what the programs wrote for themselves
# (a font cache) is not the installer's.
left="$(comm -12 "$WORK/installed.list" <(cd "$FRESH" && find . -mindepth 1 | sort))"
[ -z "$left" ] || fail "left after uninstalling: $left"
others="$(cd "$FRESH" && find . -mindepth 1 -not -path './.cache' -not -path './.cache/*' | sort)"
[ -z "$others" ] || fail "the home holds more than it did before installing: $others"

step "install for every user, under a prefix"
PREFIX="$WORK/prefix"
as_user bash "$PKG/install.sh" --system --prefix "$PREFIX" > "$WORK/install-system.log" \
    || { cat "$WORK/install-system.log"; fail "install.sh --system"; }
for f in lib/vst3/Sorvel.vst3 lib/lv2/Sorvel.lv2/dsp.ttl bin/sorvel-render bin/sorvel; do
    [ -e "$PREFIX/$f" ] || fail "install.sh --system did not install PREFIX/$f"
done
[ ! -e "$FRESH/.vst3" ] || fail "install.sh --system wrote into the home"
# With nothing in the home, the installed tool finds the plug-in under its prefix.
as_user "$PREFIX/bin/sorvel-render" --list-params > "$WORK/params.log" 2>&1 || { cat "$WORK/params.log"; fail "render with a system install"; }
as_user bash "$PKG/uninstall.sh" --system --prefix "$PREFIX" > /dev/null || fail "uninstall.sh --system"
[ -z "$(ls -A "$PREFIX")" ] || fail "left under the prefix: $(cd "$PREFIX" && find . -mindepth 1)"

echo "OK: Sorvel $VERSION installs, works and uninstalls"
