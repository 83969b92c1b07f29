#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing Velmor Delay.
#
#   1. Installs the system packages the build and the tests need (only the missing ones).
#   2. Fetches JUCE 8.0.6 from Debian trixie's source package, with Debian's patches applied.
#   3. Fetches the Steinberg VST3 SDK sources (trixie's vst3sdk orig tarballs) for the validator.
#
# Both source trees are cached outside the work tree, in $VELMOR_DEPS_DIR (default
# ~/.cache/velmor-deps). Trixie is reached through a private apt configuration inside that
# cache, so the machine's own apt sources are never touched. A second run only checks what is
# already there and finishes in a few seconds.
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
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # JUCE on Linux: ALSA, X11, fonts (pkg-config: alsa, freetype2, fontconfig), and the
    # zlib/libpng/libjpeg that Debian's JUCE uses instead of its bundled copies
    libasound2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libxcomposite-dev libxrender-dev libfreetype-dev libfontconfig1-dev
    zlib1g-dev libpng-dev libjpeg-dev
    # running and measuring the plug-in headless
    xvfb sox python3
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
install_system_packages
mkdir -p "$SRC_DIR"
fetch_juce
fetch_vst3sdk

log "VST3 SDK: $SRC_DIR/vst3sdk"
if [[ -n "${VELMOR_DEPS_DIR:-}" ]]; then
    log "keep VELMOR_DEPS_DIR=$VELMOR_DEPS_DIR set when running cmake, or pass -DVELMOR_JUCE_DIR"
fi
log "JUCE: $SRC_DIR/$JUCE_TREE_NAME"
