#!/usr/bin/env bash
# Runs the shell examples of the README's "Factory sounds" and "Rendering
# from the command line" sections as written, in the README's order, one
# after another in one shell that stops at the first failure, in an empty
# folder and with the given sorvel-render (the build's, or an unpacked
# package's bin/) first on PATH.
# Usage: run-readme-examples.sh README.md TOOLS_FOLDER WORK_FOLDER
set -euo pipefail
README="${1:?README.md}"
TOOLS="${2:?folder of the built sorvel-render}"
WORK="${3:?work folder}"
SECTION="## Rendering from the command line"
PRESETS_SECTION="## Factory sounds"

fail() { echo "FAIL: $*" >&2; exit 1; }

grep -qxF "$SECTION" "$README" || fail "the README has no section '$SECTION'"
grep -qxF "$PRESETS_SECTION" "$README" || fail "the README has no section '$PRESETS_SECTION'"
# The ```sh blocks between each section's heading and the next heading of its level.
script="$(awk -v one="$SECTION" -v other="$PRESETS_SECTION" '
    $0 == one || $0 == other { inside = 1; next }
    inside && /^## / { inside = 0 }
    inside && /^```sh$/ { code = 1; print "# ----"; next }
    inside && code && /^```$/ { code = 0; next }
    inside && code { print }
' "$README")"
blocks="$(grep -c '^# ----$' <<<"$script" || true)"
[ "$blocks" -ge 6 ] || fail "found $blocks examples in '$PRESETS_SECTION' and '$SECTION'"
# No example names a build folder: they run as written from a package too.
! grep -n 'build/' <<<"$script" || fail "an example names a build folder"

rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
printf 'set -euo pipefail\n%s\n' "$script" > examples.sh
echo "== running $blocks example blocks from $(basename "$README") in $WORK"
PATH="$TOOLS:$PATH" bash -x examples.sh > examples.log 2>&1 || { cat examples.log; fail "an example failed"; }
cat examples.log

# What the examples say they make.
for f in out/sorvel-demo-input.wav out/sorvel-demo-defaults.wav out/sorvel-demo-lowpass.wav \
         out/sorvel-demo-preset-gate-trance-1-bar.wav "My pump.vstpreset"; do
    [ -s "$f" ] || fail "the demo example did not write $f"
done
wavs="$(grep -o '[A-Za-z0-9_./-]*\.wav' examples.sh | grep -v -e '^out/' -e 'no-such' | sort -u)"
for f in $wavs; do
    [ -s "$f" ] || fail "an example did not write $f"
done
# The exit status the exit-code example documents.
grep -q "^sorvel-render failed with exit status 3$" examples.log || fail "the exit-status example did not report 3"
echo "OK: $blocks example blocks ran as written"
