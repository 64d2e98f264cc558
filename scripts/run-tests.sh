#!/usr/bin/env bash
# Runs the tests of a build folder under a virtual X display.
# Usage: run-tests.sh BUILD [ctest name regex]
set -euo pipefail
BUILD="${1:?build folder}"
FILTER="${2:-}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# intercept_tls_get_addr=0: GCC 12's runtime guesses that a thread-local block
# of a dlopen'ed module (the plug-in, in the host tests and sorvel-render) has
# the header old glibc put before it whenever the block starts 16 bytes into a
# page, and reads a made-up range from the words before it. The leak check at
# exit then scans that range and dies ("Tracer caught signal 11"), now and
# then, after a test has passed. Newer runtimes no longer guess.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tests/sanitizers/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-suppressions=$ROOT/tests/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$ROOT/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1}"

args=(--output-on-failure -j"$(nproc)" --timeout 900)
[ -n "$FILTER" ] && args+=(-R "$FILTER")

echo "== tests in $(basename "$BUILD")"
cd "$BUILD"
# -noreset: by default the X server resets whenever its last client leaves,
# and a test that connects while it resets loses its connection (the test
# dies of SIGPIPE at its first request). Tests come and go in parallel here.
xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp -noreset" ctest "${args[@]}"
