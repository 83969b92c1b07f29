#!/usr/bin/env bash
# Processing cost of Velmor Delay beside three delay plug-ins that Debian packages, measured in
# one run through the same host (velmor_host time): 48 kHz, 512-frame blocks, the same seeded
# white noise, every plug-in at its default settings, one core.
#
#   bash bench/PeerComparison.sh            # after: cmake --workflow --preset release
#
# Environment:
#   VELMOR_BUILD_DIR   build tree holding velmor_host and the bundle (default build/release)
#   VELMOR_BENCH_CPU   core to pin to with taskset (default: the last one)
#   VELMOR_BENCH_SECONDS, VELMOR_BENCH_REPEATS, VELMOR_BENCH_ROUNDS
#                      signal length (20), timed passes per run (5), runs per plug-in (3)
#
# The peers come from scripts/setup.sh (calf-plugins, lsp-plugins-lv2, zam-plugins). ZamDelay
# is a mono plug-in, and Debian ships it as LV2 (and VST2) but not as VST3: it gets one channel
# of the same noise, and its figure is per mono frame.
set -euo pipefail

cd "$(dirname "$0")/.."

readonly BUILD_DIR="${VELMOR_BUILD_DIR:-build/release}"
readonly HOST="$BUILD_DIR/tools/host/velmor_host_artefacts/Release/velmor_host"
readonly BUNDLE="$BUILD_DIR/VelmorDelay_artefacts/Release/VST3/Velmor Delay.vst3"
readonly CPU="${VELMOR_BENCH_CPU:-$(( $(nproc) - 1 ))}"
readonly SECONDS_OF_NOISE="${VELMOR_BENCH_SECONDS:-20}"
readonly REPEATS="${VELMOR_BENCH_REPEATS:-5}"
readonly ROUNDS="${VELMOR_BENCH_ROUNDS:-3}"

# label | plug-in | extra options | what one frame is
readonly PLUGINS=(
    "Velmor Delay (Studio Default)|$BUNDLE|--program|Studio Default|stereo"
    "Velmor Delay (Ping-Pong Wash)|$BUNDLE|--program|Ping-Pong Wash|stereo"
    "Calf Vintage Delay|http://calf.sourceforge.net/plugins/VintageDelay|||stereo"
    "LSP Artistic Delay Stereo|http://lsp-plug.in/plugins/lv2/art_delay_stereo|||stereo"
    "ZamDelay|urn:zamaudio:ZamDelay|||mono"
)

die()
{
    printf 'PeerComparison: %s\n' "$*" >&2
    exit 1
}

[[ -x "$HOST" ]] || die "no harness at $HOST: build it with cmake --workflow --preset release"
[[ -d "$BUNDLE" ]] || die "no bundle at $BUNDLE: build it with cmake --workflow --preset release"
command -v taskset > /dev/null || die "taskset (util-linux) is needed to pin the runs to one core"
command -v python3 > /dev/null || die "python3 is needed to read the harness's JSON"

results="$(mktemp)"
trap 'rm -f "$results"' EXIT

printf 'Machine: %s, %s cores; pinned to core %s\n' "$(uname -m)" "$(nproc)" "$CPU"
printf 'Load average before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

# Rounds interleave the plug-ins, so a burst of load elsewhere hits all of them alike.
for (( round = 1; round <= ROUNDS; ++round )); do
    for entry in "${PLUGINS[@]}"; do
        IFS='|' read -r label plugin option value frame <<< "$entry"
        extra=()
        [[ -n "$option" ]] && extra=("$option" "$value")

        json="$(taskset -c "$CPU" "$HOST" time "$plugin" "${extra[@]}" \
                    --rate 48000 --block 512 --signal noise --seed 1 \
                    --seconds "$SECONDS_OF_NOISE" --repeat "$REPEATS" --json)" \
            || die "timing $label failed (is its package installed? bash scripts/setup.sh)"

        printf '%s\t%s\t%s\n' "$label" "$frame" "$(tr -d '\r\n' <<< "$json")" >> "$results"
    done
done

printf 'Load average after:  %s\n\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" "$ROUNDS" "$REPEATS" "$SECONDS_OF_NOISE" <<'EOF'
import json, statistics, sys

path, rounds, repeats, seconds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
runs = {}
order = []

for line in open(path):
    label, frame, text = line.rstrip("\n").split("\t", 2)
    report = json.loads(text)
    if label not in runs:
        order.append(label)
        runs[label] = {"frame": frame, "format": report["format"], "channels": report["channels"],
                       "best": [], "median": []}
    runs[label]["best"].append(report["nsPerFrameBest"])
    runs[label]["median"].append(report["nsPerFrameMedian"])

# The best pass is the figure least disturbed by the rest of the machine; the median of the
# runs' medians shows how far the load moved it.
reference = min(runs[order[0]]["best"])
print(f"48 kHz, 512-frame blocks, {seconds} s of white noise (seed 1), default settings;")
print(f"{rounds} runs per plug-in, {repeats} timed passes per run after one warm-up pass.\n")
print("| Plug-in | Format | Frame | ns per frame (best) | ns per frame (median) | x real time (best) | cost vs Velmor default |")
print("| --- | --- | --- | --- | --- | --- | --- |")

for label in order:
    r = runs[label]
    best = min(r["best"])
    typical = statistics.median(r["median"])
    realtime = 1.0e9 / (48000.0 * best)
    frame = "stereo" if r["frame"] == "stereo" else "mono (1 ch)"
    print(f"| {label} | {r['format']} | {frame} | {best:.1f} | {typical:.1f} | {realtime:.0f} | {best / reference:.2f} |")

print("\nZamDelay is mono: its figure is per mono frame; two instances for a stereo pair would cost")
print("about twice as much.")
EOF
