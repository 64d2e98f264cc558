#!/usr/bin/env bash
# Removes what install.sh installed, as listed in its record, and nothing else:
# the plug-in bundles, the two programs, the record, and the folders that
# install.sh made if they are empty now.
#
#   ./uninstall.sh                     the current user's installation
#   sudo ./uninstall.sh --system       the system-wide one (under /usr/local)
#   ./uninstall.sh --system --prefix DIR
set -euo pipefail

MODE=user
PREFIX=/usr/local
QUIET=0
while [ $# -gt 0 ]; do
    case "$1" in
        --system) MODE=system ;;
        --prefix) [ $# -ge 2 ] || { echo "uninstall.sh: --prefix needs a folder" >&2; exit 2; }; PREFIX="$2"; shift ;;
        --prefix=*) PREFIX="${1#--prefix=}" ;;
        --quiet) QUIET=1 ;;
        -h|--help) sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "uninstall.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

if [ "$MODE" = user ]; then
    : "${HOME:?HOME is not set}"
    RECORD="${XDG_DATA_HOME:-$HOME/.local/share}/Ostrakel/Sorvel/installed-files"
else
    RECORD="$PREFIX/share/Ostrakel/Sorvel/installed-files"
fi

if [ ! -f "$RECORD" ]; then
    echo "uninstall.sh: Sorvel is not installed here (no $RECORD)" >&2
    exit 1
fi

say() { [ "$QUIET" = 1 ] || echo "$@"; }

mapfile -t entries < "$RECORD"
# Files and bundles first, then the folders, deepest first.
for entry in "${entries[@]}"; do
    kind="${entry%% *}"; target="${entry#* }"
    [ "$kind" = path ] || continue
    case "$target" in
        /*) ;;
        *) echo "uninstall.sh: skipped a relative path in the record: $target" >&2; continue ;;
    esac
    if [ -e "$target" ] || [ -L "$target" ]; then
        rm -rf -- "$target"
        say "Removed $target"
    fi
done
for ((i = ${#entries[@]} - 1; i >= 0; i--)); do
    entry="${entries[$i]}"
    kind="${entry%% *}"; target="${entry#* }"
    [ "$kind" = dir ] || continue
    if [ -d "$target" ] && rmdir -- "$target" 2>/dev/null; then
        say "Removed the empty folder $target"
    fi
done
say "Sorvel is uninstalled."
