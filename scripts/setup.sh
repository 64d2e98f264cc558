#!/usr/bin/env bash
# Prepares a Debian 12 machine to build and test Sorvel:
#  - the system build dependencies (apt-get),
#  - JUCE 8 from Debian's source package, unpacked into third_party/JUCE,
#  - Steinberg's VST3 validator, built from Debian's vst3sdk source package.
# Usage: setup.sh [demo|test|fuzz] (default test). "demo" prepares only what
# building the plug-in and sorvel-render needs: no test libraries, no
# validator. "fuzz" adds clang and its fuzzing runtime.
# Downloads and unpacked trees live in a cache outside the clone
# (SORVEL_CACHE, default ~/.cache/sorvel); third_party/ links into it.
# Idempotent: a second run only checks what is already there.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PURPOSE="${1:-test}"
case "$PURPOSE" in
    demo|test|fuzz) ;;
    *) echo "usage: setup.sh [demo|test|fuzz]" >&2; exit 2 ;;
esac
CACHE="${SORVEL_CACHE:-$HOME/.cache/sorvel}"
JUCE_VERSION="8.0.6+ds-2"
JUCE_DSC_SHA256="875f60aa9810331de2b41dcc3b2d3af86dbcb8bbb4571b30d26e34cc3f96db58"
VST3SDK_VERSION="3.7.10.14+~4.13.3-4"
VST3SDK_UPSTREAM="3.7.10.14+~4.13.3"
SOURCE_SUITE="trixie"

log() { printf '[setup] %s\n' "$*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ---------------------------------------------------------------- packages
PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache dpkg-dev ca-certificates
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libxcomposite-dev libxrender-dev
    libpng-dev libjpeg-dev zlib1g-dev
    # FLAC files in sorvel-render (the framework uses the system's libFLAC).
    libflac-dev
    libxsimd-dev
    fonts-dejavu-core
)
if [ "$PURPOSE" != demo ]; then
    PACKAGES+=(
        xvfb xauth
        libgtest-dev libgmock-dev libbenchmark-dev
        # Third-party VST3 effects that sorvel-render's tests load (ZamEQ2, ZamCompX2).
        zam-plugins
        # The LV2 tests' host: lilv and the LV2 headers.
        liblilv-dev lv2-dev
        # The release package's test lists the installed LV2 with lv2info;
        # the CI workflow is checked with yamllint.
        lilv-utils yamllint
        # The release package's test finds the Standalone application's window with xwininfo and xprop.
        x11-utils
        # Real hosts in the tests: Ardour's headless Lua session tool
        # (ardour7-lua, with its Dummy backend) and the console jalv on
        # JACK's dummy driver (jackd2).
        ardour jalv jackd2
    )
fi
if [ "$PURPOSE" = fuzz ]; then
    PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ "${#missing[@]}" -gt 0 ]; then
    log "installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# ------------------------------------------------- private apt for sources
APTDIR="$CACHE/apt"
DL="$CACHE/downloads"

archive_uri() {
    apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE)' \
        | awk '$2 == "bookworm" { print $1; exit }'
}

apt_private() {
    apt-get -o Dir::Etc::sourcelist="$APTDIR/sources.list" \
            -o Dir::Etc::sourceparts=/dev/null \
            -o Dir::State::Lists="$APTDIR/lists" \
            -o Dir::Cache="$APTDIR/cache" \
            -o APT::Sandbox::User="$( [ "$(id -u)" -eq 0 ] && echo root || id -un )" \
            "$@"
}

prepare_private_apt() {
    [ -n "${PRIVATE_APT_READY:-}" ] && return 0
    mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial" "$DL"
    local uri
    uri="$(archive_uri)"
    if [ -z "$uri" ]; then
        log "cannot find the Debian archive address this machine uses"; exit 1
    fi
    echo "deb-src $uri $SOURCE_SUITE main" > "$APTDIR/sources.list"
    if [ "$(id -u)" -eq 0 ]; then
        log "running as root: apt downloads as root into $DL"
    fi
    log "updating the private source list ($SOURCE_SUITE)"
    apt_private update -qq
    PRIVATE_APT_READY=1
}

sha_ok() { # file expected
    [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]
}

# --------------------------------------------------------------------- JUCE
JUCE_DIR="$CACHE/JUCE-$JUCE_VERSION"
if [ ! -f "$JUCE_DIR/.unpacked" ]; then
    dsc="$DL/juce_${JUCE_VERSION}.dsc"
    if ! sha_ok "$dsc" "$JUCE_DSC_SHA256"; then
        prepare_private_apt
        log "downloading JUCE $JUCE_VERSION source package"
        (cd "$DL" && apt_private source --download-only -qq "juce=$JUCE_VERSION")
    fi
    if ! sha_ok "$dsc" "$JUCE_DSC_SHA256"; then
        log "checksum mismatch for $dsc"; exit 1
    fi
    rm -rf "$JUCE_DIR"
    # dpkg-source checks every file the .dsc lists against the .dsc's checksums.
    dpkg-source --require-strong-checksums -x "$dsc" "$JUCE_DIR" >/dev/null 2>&1 \
        || { log "dpkg-source failed to unpack $dsc"; exit 1; }
    touch "$JUCE_DIR/.unpacked"
fi

# ------------------------------------------------- VST3 SDK and validator
# Only the tests need them.
link_juce() {
    mkdir -p "$ROOT/third_party"
    ln -sfn "$JUCE_DIR" "$ROOT/third_party/JUCE"
}
if [ "$PURPOSE" = demo ]; then
    link_juce
    log "ready"
    exit 0
fi

SDK_DIR="$CACHE/vst3sdk-$VST3SDK_UPSTREAM"
declare -A SDK_SHA=(
    [orig]=0c9fa7b578f8549d6ce6efeb427e9c7df8ca0e018bea13a523b78bb167663b81
    [base]=b9eb5c1e57ca2ef6b2560dd0e13822dd5a51e437b8f5a6c421b099d621d2bffb
    [cmake]=f4699e910a67e585d7d177b2a48f6aa43706b3f073c8e454615f094484374349
    [pluginterfaces]=fd426c6b26ef93fdfdc8aef7e9b836c1bf43f25b8a1ef4c0642a41fb9250ab8a
    [public-sdk]=ca1f70406b36f0763c799085c67deed5befc69514cc2b9cacb804512e95db335
)
sdk_tar() { # component
    if [ "$1" = orig ]; then echo "$DL/vst3sdk_${VST3SDK_UPSTREAM}.orig.tar.gz"
    else echo "$DL/vst3sdk_${VST3SDK_UPSTREAM}.orig-$1.tar.gz"; fi
}
if [ ! -f "$SDK_DIR/.unpacked" ]; then
    need=0
    for c in "${!SDK_SHA[@]}"; do sha_ok "$(sdk_tar "$c")" "${SDK_SHA[$c]}" || need=1; done
    if [ "$need" -eq 1 ]; then
        prepare_private_apt
        log "downloading the VST3 SDK source tarballs"
        # The archive serves the tarballs but not the .dsc of this version,
        # so apt-get exits non-zero; the checksums below decide.
        (cd "$DL" && apt_private source --download-only -qq "vst3sdk=$VST3SDK_VERSION") >/dev/null 2>&1 || true
    fi
    for c in "${!SDK_SHA[@]}"; do
        if ! sha_ok "$(sdk_tar "$c")" "${SDK_SHA[$c]}"; then
            log "missing or corrupt: $(sdk_tar "$c")"; exit 1
        fi
    done
    rm -rf "$SDK_DIR"; mkdir -p "$SDK_DIR"
    tar -xzf "$(sdk_tar orig)" -C "$SDK_DIR" --strip-components=1
    for c in base cmake pluginterfaces public-sdk; do
        rm -rf "${SDK_DIR:?}/$c"; mkdir -p "$SDK_DIR/$c"
        tar -xzf "$(sdk_tar "$c")" -C "$SDK_DIR/$c" --strip-components=1
    done
    ln -sfn public-sdk "$SDK_DIR/public.sdk"
    touch "$SDK_DIR/.unpacked"
fi

VALIDATOR="$CACHE/vst3-validator/bin/validator"
if [ ! -x "$VALIDATOR" ]; then
    log "building Steinberg's validator"
    cmake -S "$SDK_DIR" -B "$CACHE/vst3-validator/build" -DCMAKE_BUILD_TYPE=Release \
        -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF \
        -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_RUN_VST_VALIDATOR=OFF \
        -DSMTG_CREATE_PLUGIN_LINK=OFF >/dev/null
    cmake --build "$CACHE/vst3-validator/build" --target validator -j"$(nproc)" >/dev/null
    found="$(find "$CACHE/vst3-validator/build" -type f -name validator -perm -u+x | head -n1)"
    [ -n "$found" ] || { log "validator not built"; exit 1; }
    mkdir -p "$(dirname "$VALIDATOR")"; cp "$found" "$VALIDATOR"
fi

# ------------------------------------------------------ links in the clone
link_juce
ln -sfn "$SDK_DIR" "$ROOT/third_party/vst3sdk"
ln -sfn "$VALIDATOR" "$ROOT/third_party/validator"
log "ready"
