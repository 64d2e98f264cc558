#!/usr/bin/env bash
# Installs Sorvel from this package.
#
#   ./install.sh                    for the current user: ~/.vst3, ~/.lv2, ~/.local/bin
#   sudo ./install.sh --system      for every user: /usr/local/lib/vst3, /usr/local/lib/lv2,
#                                   /usr/local/bin
#   ./install.sh --system --prefix DIR   the same under DIR instead of /usr/local
#
# Each plug-in bundle is replaced as a whole. What was installed is written to
# a list (share/Ostrakel/Sorvel/installed-files under the user's data folder or
# the prefix), which uninstall.sh reads to remove exactly that.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
MODE=user
PREFIX=/usr/local

usage() { sed -n '2,11p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --system) MODE=system ;;
        --prefix) [ $# -ge 2 ] || { usage >&2; exit 2; }; PREFIX="$2"; shift ;;
        --prefix=*) PREFIX="${1#--prefix=}" ;;
        -h|--help) usage; exit 0 ;;
        *) echo "install.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done

if [ "$MODE" = user ]; then
    : "${HOME:?HOME is not set}"
    VST3_DIR="$HOME/.vst3"
    LV2_DIR="$HOME/.lv2"
    BIN_DIR="$HOME/.local/bin"
    RECORD_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/Ostrakel/Sorvel"
else
    PREFIX="$(mkdir -p "$PREFIX" && cd "$PREFIX" && pwd)"
    VST3_DIR="$PREFIX/lib/vst3"
    LV2_DIR="$PREFIX/lib/lv2"
    BIN_DIR="$PREFIX/bin"
    RECORD_DIR="$PREFIX/share/Ostrakel/Sorvel"
fi
RECORD="$RECORD_DIR/installed-files"

for item in vst3/Sorvel.vst3 lv2/Sorvel.lv2 bin/sorvel-render bin/sorvel; do
    [ -e "$HERE/$item" ] || { echo "install.sh: this package lacks $item" >&2; exit 1; }
done

# An earlier installation is taken away first, so that its list stays right.
if [ -f "$RECORD" ]; then
    if [ "$MODE" = user ]; then
        bash "$HERE/uninstall.sh" --quiet
    else
        bash "$HERE/uninstall.sh" --quiet --system --prefix "$PREFIX"
    fi
fi

entries=()
# Folders made here are listed too, deepest last, so that uninstall.sh can
# remove them again when they are empty.
make_dir() {
    local dir="$1" missing=()
    while [ ! -d "$dir" ]; do missing=("$dir" "${missing[@]}"); dir="$(dirname "$dir")"; done
    for dir in "${missing[@]}"; do
        mkdir "$dir"
        entries+=("dir $dir")
    done
}

put() { # source destination-folder [name]
    local name="${3:-$(basename "$1")}"
    make_dir "$2"
    rm -rf "${2:?}/$name.partial"
    cp -R "$1" "$2/$name.partial"
    rm -rf "${2:?}/$name"
    mv "$2/$name.partial" "$2/$name"
    entries+=("path $2/$name")
    echo "Installed $2/$name"
}

put "$HERE/vst3/Sorvel.vst3" "$VST3_DIR"
put "$HERE/lv2/Sorvel.lv2" "$LV2_DIR"
put "$HERE/bin/sorvel-render" "$BIN_DIR"
put "$HERE/bin/sorvel" "$BIN_DIR"

make_dir "$RECORD_DIR"
entries+=("path $RECORD")
printf '%s\n' "${entries[@]}" > "$RECORD"

if [ "$MODE" = user ]; then
    case ":$PATH:" in
        *":$BIN_DIR:"*) ;;
        *) echo "Note: $BIN_DIR is not on your PATH; add it to run sorvel-render and sorvel by name." ;;
    esac
fi
echo "Done. Rescan plug-ins in your host to find Sorvel. To remove it: $HERE/uninstall.sh$([ "$MODE" = system ] && echo " --system --prefix $PREFIX")"
