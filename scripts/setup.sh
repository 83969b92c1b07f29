#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing Velmor Delay.
#
#   1. Installs the system packages the build and the tests need (only the missing ones).
#   2. Fetches JUCE 8.0.6 from Debian trixie's source package, with Debian's patches applied.
#   3. Fetches the Steinberg VST3 SDK sources (trixie's vst3sdk orig tarballs) and builds the
#      SDK's plug-in validator from them, which CTest runs on the built bundle.
#
# Both source trees and the validator are cached outside the work tree, in $VELMOR_DEPS_DIR
# (default ~/.cache/velmor-deps). Trixie is reached through a private apt configuration inside
# that cache, so the machine's own apt sources are never touched. A second run only checks what
# is already there and finishes in a few seconds.
#
# Runs as root, or as a normal user who may use sudo (only apt-get install needs it).
set -euo pipefail

readonly JUCE_SOURCE_VERSION="8.0.6+ds-2"
readonly JUCE_TREE_NAME="juce-8.0.6+ds"
readonly VST3SDK_SOURCE_VERSION="3.7.10.14+~4.13.3-4"
readonly DEBIAN_MIRROR="http://deb.debian.org/debian"

readonly SYSTEM_PACKAGES=(
    # toolchain
    build-essential g++ cmake ninja-build git pkg-config
    # unpacking Debian source packages, and trusting trixie's signed index
    dpkg-dev xz-utils ca-certificates debian-archive-keyring
    # tests and benchmarks, and the formatting check
    googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format
    # JUCE on Linux: ALSA, X11, fonts (pkg-config: alsa, freetype2, fontconfig), and the
    # zlib/libpng/libjpeg that Debian's JUCE uses instead of its bundled copies
    libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libxcomposite-dev libxrender-dev libfreetype-dev libfontconfig1-dev
    zlib1g-dev libpng-dev libjpeg-dev
    # running and measuring the plug-in headless; the window tests' X server (xvfb-run needs
    # xauth) and a system font for the few texts JUCE draws in its own default typeface
    xvfb xauth fonts-dejavu-core sox python3
    # benchmark peers for bench/PeerComparison.sh (delays run through velmor_host: Calf, LSP
    # and MDA as LV2, Zam as VST3), and valgrind for its instruction counts
    calf-plugins lsp-plugins-lv2 zam-plugins mda-lv2 valgrind
)

log()
{
    printf '[setup] %s\n' "$*"
}

die()
{
    printf '[setup] error: %s\n' "$*" >&2
    exit 1
}

home_dir="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
readonly DEPS_DIR="${VELMOR_DEPS_DIR:-$home_dir/.cache/velmor-deps}"
readonly SRC_DIR="$DEPS_DIR/src"
readonly APT_DIR="$DEPS_DIR/apt"

# cmake/Validator.cmake expects the validator at this path; keep the two in step.
readonly VALIDATOR_BUILD_DIR="$DEPS_DIR/build/vst3-validator"
readonly VALIDATOR="$VALIDATOR_BUILD_DIR/bin/Release/validator"

# Everything but the validator stays out of its build: VSTGUI, the example plug-ins, and the
# hosting examples, whose Linux editor host would need GTK and gtkmm.
readonly VALIDATOR_CMAKE_OPTIONS=(
    -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF
    -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF
    -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF
    -DSMTG_ADD_VST3_UTILITIES=OFF
    # The SDK would otherwise link each plug-in it builds into ~/.vst3.
    -DSMTG_CREATE_PLUGIN_LINK=OFF
    # The SDK runs the validator's own selftest right after linking it, so a validator that
    # cannot judge a plug-in fails here instead of passing one.
    -DSMTG_RUN_VST_VALIDATOR=ON
)

# Scratch folders live inside the cache (same file system, so the final mv is atomic) and go
# away however the script ends; a half-finished fetch therefore never looks like a finished one.
scratch_dirs=()

cleanup()
{
    if (( ${#scratch_dirs[@]} > 0 )); then
        rm -rf "${scratch_dirs[@]}"
    fi
}

trap cleanup EXIT

# Sets scratch_dir (not printed: a command substitution would lose the cleanup entry).
make_scratch_dir()
{
    scratch_dir="$(mktemp -d "$DEPS_DIR/tmp.XXXXXXXX")"
    scratch_dirs+=("$scratch_dir")
}

as_root()
{
    if (( EUID == 0 )); then
        "$@"
    elif command -v sudo > /dev/null 2>&1; then
        sudo "$@"
    else
        die "installing packages needs root: run this script as root, or install sudo"
    fi
}

#==============================================================================
install_system_packages()
{
    local installed missing=() package

    # One dpkg-query for the whole list keeps the second run fast.
    installed="$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${SYSTEM_PACKAGES[@]}" 2> /dev/null || true)"

    for package in "${SYSTEM_PACKAGES[@]}"; do
        if ! grep -qx "$package installed" <<< "$installed"; then
            missing+=("$package")
        fi
    done

    if (( ${#missing[@]} == 0 )); then
        log "system packages: all ${#SYSTEM_PACKAGES[@]} installed"
        return
    fi

    log "installing ${#missing[@]} system packages: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

#==============================================================================
# The private apt configuration: trixie's source index only, kept in the cache.
apt_options=()
private_index_updated=false

prepare_private_apt()
{
    if [[ "$private_index_updated" == true ]]; then
        return
    fi

    mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial" \
             "$APT_DIR/etc/sources.list.d" "$APT_DIR/etc/preferences.d"
    printf 'deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] %s trixie main\n' \
           "$DEBIAN_MIRROR" > "$APT_DIR/etc/sources.list"

    apt_options=(
        -o "Dir::Etc::SourceList=$APT_DIR/etc/sources.list"
        -o "Dir::Etc::SourceParts=$APT_DIR/etc/sources.list.d"
        -o "Dir::State::Lists=$APT_DIR/lists"
        -o "Dir::Cache=$APT_DIR/cache"
        -o "Dir::Etc::Preferences=$APT_DIR/etc/preferences"
        -o "Dir::Etc::PreferencesParts=$APT_DIR/etc/preferences.d"
    )

    # As root apt would hand downloads to the _apt user, who cannot write into root's cache.
    if (( EUID == 0 )); then
        apt_options+=(-o "APT::Sandbox::User=root")
    fi

    log "updating the private trixie source index"
    apt-get "${apt_options[@]}" update
    private_index_updated=true
}

#==============================================================================
fetch_juce()
{
    local tree="$SRC_DIR/$JUCE_TREE_NAME"
    local stamp="$SRC_DIR/.juce-$JUCE_SOURCE_VERSION.stamp"

    if [[ -f "$stamp" && -f "$tree/modules/juce_core/juce_core.h" ]]; then
        log "JUCE $JUCE_SOURCE_VERSION: already fetched"
        return
    fi

    command -v dpkg-source > /dev/null 2>&1 || die "dpkg-source is missing (package dpkg-dev)"
    prepare_private_apt

    make_scratch_dir
    local work="$scratch_dir"
    log "fetching JUCE $JUCE_SOURCE_VERSION"
    (cd "$work" && apt-get "${apt_options[@]}" source "juce=$JUCE_SOURCE_VERSION")

    [[ -f "$work/$JUCE_TREE_NAME/modules/juce_core/juce_core.h" ]] \
        || die "the unpacked JUCE source has no modules/juce_core"
    [[ -f "$work/$JUCE_TREE_NAME/CMakeLists.txt" ]] \
        || die "the unpacked JUCE source has no CMakeLists.txt"

    rm -rf "$tree"
    mv "$work/$JUCE_TREE_NAME" "$tree"
    printf '%s\n' "$JUCE_SOURCE_VERSION" > "$stamp"
}

#==============================================================================
# Velmor's own mends to JUCE (scripts/patches/juce-*.patch), on top of Debian's patches. What
# was applied is recorded inside the tree, so a fresh fetch starts clean; when a patch changes
# or a new one arrives, the recorded ones come back out first and all of them go in again.
patch_juce()
{
    local tree="$SRC_DIR/$JUCE_TREE_NAME"
    local record="$tree/.velmor-patches"
    local patches=() applied=() patch want i

    shopt -s nullglob
    patches=("$(dirname "${BASH_SOURCE[0]}")"/patches/juce-*.patch)
    applied=("$record"/*.patch)
    shopt -u nullglob

    want="$(cat "${patches[@]}" /dev/null | sha256sum | cut -d' ' -f1)"

    if [[ "$(cat "$record/stamp" 2> /dev/null)" == "$want" ]]; then
        log "JUCE patches: ${#patches[@]} already applied"
        return
    fi

    for (( i = ${#applied[@]} - 1; i >= 0; --i )); do
        patch -R -p1 -s -d "$tree" < "${applied[i]}" \
            || die "cannot take ${applied[i]##*/} back out of $tree; delete that folder and run again"
    done

    rm -rf "$record"
    mkdir -p "$record"

    for patch in "${patches[@]}"; do
        log "patching JUCE: ${patch##*/}"
        patch -p1 -s --forward --dry-run -d "$tree" < "$patch" > /dev/null \
            && patch -p1 -s --forward -d "$tree" < "$patch" \
            || die "${patch##*/} does not apply to $tree"
        cp "$patch" "$record/"
    done

    printf '%s\n' "$want" > "$record/stamp"
}

#==============================================================================
# The vst3sdk .dsc is missing from the mirror, so `apt-get source` cannot be used. The orig
# tarballs are still there: take their names and SHA-256 sums from the signed source index and
# let apt-helper download and check them.
list_vst3sdk_tarballs()
{
    apt-cache "${apt_options[@]}" showsrc vst3sdk | awk -v want="$VST3SDK_SOURCE_VERSION" '
        function flush()
        {
            if (package == "vst3sdk" && version == want)
                for (i = 1; i <= count; ++i)
                    print directory, sums[i]
            package = version = directory = ""
            count = 0
            inSums = 0
        }
        /^$/            { flush(); next }
        /^[^ ]/         { inSums = ($1 == "Checksums-Sha256:") }
        /^Package:/     { package = $2 }
        /^Version:/     { version = $2 }
        /^Directory:/   { directory = $2 }
        /^ / && inSums && $3 ~ /\.orig(-[A-Za-z0-9-]+)?\.tar\./ { sums[++count] = $1 " " $3 }
        END             { flush() }'
}

fetch_vst3sdk()
{
    local tree="$SRC_DIR/vst3sdk"
    local stamp="$SRC_DIR/.vst3sdk-$VST3SDK_SOURCE_VERSION.stamp"

    if [[ -f "$stamp" && -f "$tree/pluginterfaces/vst/ivstaudioprocessor.h" ]]; then
        log "VST3 SDK $VST3SDK_SOURCE_VERSION: already fetched"
        return
    fi

    prepare_private_apt

    local tarballs
    tarballs="$(list_vst3sdk_tarballs)"
    [[ -n "$tarballs" ]] || die "vst3sdk $VST3SDK_SOURCE_VERSION is not in trixie's source index"

    make_scratch_dir
    local work="$scratch_dir"
    log "fetching VST3 SDK $VST3SDK_SOURCE_VERSION"
    mkdir -p "$work/vst3sdk"

    local directory sha256 name component subfolder count=0
    while read -r directory sha256 name; do
        /usr/lib/apt/apt-helper "${apt_options[@]}" download-file \
            "$DEBIAN_MIRROR/$directory/$name" "$work/$name" "SHA256:$sha256"

        # vst3sdk_X.orig.tar.gz is the SDK's top folder; vst3sdk_X.orig-NAME.tar.gz holds
        # the git submodule NAME (its folder in the SDK is public.sdk for public-sdk).
        component="${name#*.orig}"
        component="${component%%.tar.*}"
        component="${component#-}"
        case "$component" in
            "")         subfolder="" ;;
            public-sdk) subfolder="public.sdk" ;;
            *)          subfolder="$component" ;;
        esac

        mkdir -p "$work/vst3sdk/$subfolder"
        tar -xf "$work/$name" --strip-components=1 -C "$work/vst3sdk/$subfolder"
        count=$((count + 1))
    done <<< "$tarballs"

    (( count == 6 )) || die "expected 6 vst3sdk tarballs, found $count"

    for subfolder in base cmake pluginterfaces public.sdk vstgui4; do
        [[ -f "$work/vst3sdk/$subfolder/README.md" ]] \
            || die "the unpacked VST3 SDK has no $subfolder"
    done

    rm -rf "$tree"
    mv "$work/vst3sdk" "$tree"
    printf '%s\n' "$VST3SDK_SOURCE_VERSION" > "$stamp"
}

#==============================================================================
# The stamp names the SDK version and the options the validator was built with; a change to
# either rebuilds it from scratch. The stamp is written last, so an interrupted build (or one
# whose selftest failed) is never taken for a finished one.
build_vst3_validator()
{
    local stamp="$VALIDATOR_BUILD_DIR/.built-from"
    local want
    want="$(printf '%s\n' "$VST3SDK_SOURCE_VERSION" "${VALIDATOR_CMAKE_OPTIONS[@]}")"

    if [[ -x "$VALIDATOR" && -f "$stamp" && "$(< "$stamp")" == "$want" ]]; then
        log "VST3 validator: already built from $VST3SDK_SOURCE_VERSION"
        return
    fi

    # Small enough that four jobs build it in well under a minute; more buy little.
    local jobs
    jobs="$(nproc 2> /dev/null || echo 1)"
    (( jobs <= 4 )) || jobs=4

    rm -rf "$VALIDATOR_BUILD_DIR"
    mkdir -p "$VALIDATOR_BUILD_DIR"
    local build_log="$VALIDATOR_BUILD_DIR/build.log"
    log "building the VST3 validator from $VST3SDK_SOURCE_VERSION (log: $build_log)"

    # Only the validator target: the SDK's other targets are either switched off above or are
    # libraries the validator pulls in itself.
    if ! { cmake -S "$SRC_DIR/vst3sdk" -B "$VALIDATOR_BUILD_DIR" "${VALIDATOR_CMAKE_OPTIONS[@]}" \
           && cmake --build "$VALIDATOR_BUILD_DIR" --target validator --parallel "$jobs"; } \
           > "$build_log" 2>&1; then
        tail -n 40 "$build_log" >&2
        die "building the VST3 validator failed; the whole log is in $build_log"
    fi

    [[ -x "$VALIDATOR" ]] || die "the VST3 SDK build left no validator at $VALIDATOR"
    printf '%s\n' "$want" > "$stamp"
}

#==============================================================================
install_system_packages
mkdir -p "$SRC_DIR"
fetch_juce
patch_juce
fetch_vst3sdk
build_vst3_validator

log "VST3 SDK: $SRC_DIR/vst3sdk"
if [[ -n "${VELMOR_DEPS_DIR:-}" ]]; then
    log "keep VELMOR_DEPS_DIR=$VELMOR_DEPS_DIR set when running cmake," \
        "or pass -DVELMOR_JUCE_DIR and -DVELMOR_VST3_VALIDATOR"
fi
log "JUCE: $SRC_DIR/$JUCE_TREE_NAME"
log "VST3 validator: $VALIDATOR"
