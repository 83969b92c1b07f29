#!/usr/bin/env bash
# Processing cost of Velmor Delay beside four delay plug-ins that Debian packages, all measured
# in one run through the same host (velmor_host): 48 kHz, 512-frame blocks, the same seeded
# white noise, one core. Every peer runs twice: at its defaults, and set to work comparable to
# Velmor Delay's presets (one delay with feedback, and the filters it has switched on).
#
#   cmake --preset release && cmake --build build/release --target velmor_host VelmorDelay_VST3
#   bash bench/PeerComparison.sh
#
# Two figures per setting:
#   - wall-clock ns per frame (velmor_host time), pinned to one core with taskset, in rounds
#     that interleave the settings so that load elsewhere hits all of them alike: the best
#     pass of all rounds, and the median of the rounds' medians;
#   - instructions per frame, counted by valgrind's callgrind inside the host's processBlock
#     call: the count for three passes over the signal less the count for two, so loading,
#     set-up and the warm-up pass drop out. It does not move with the machine's load, but it
#     weighs every instruction alike (a vector instruction, a division and a move count one
#     each) and a plug-in that picks its code by CPU sees valgrind's CPU (AVX2 at most).
#
# Environment:
#   VELMOR_BUILD_DIR   build tree holding velmor_host and the bundle (default build/release)
#   VELMOR_BENCH_CPU   core to pin to with taskset (default: the last one)
#   VELMOR_BENCH_SECONDS, VELMOR_BENCH_REPEATS, VELMOR_BENCH_ROUNDS
#                      signal length (20), timed passes per run (10), rounds (15)
#   VELMOR_BENCH_CALLGRIND=0   skip the instruction counts
#
# Keep the signal long: the warm-up pass must reach all of each plug-in's delay memory (LSP's
# "maximum possible delay" is 8 s at its defaults). With 2 s of noise, LSP's one-tap setting
# comes out two to five times slower than with 20 s, and as fast again with its maximum at 1 s.
#
# The peers come from scripts/setup.sh (calf-plugins, lsp-plugins-lv2, mda-lv2, zam-plugins).
# ZamDelay is mono only (its VST3 accepts mono buses and nothing else): it gets the first
# channel of the same noise, and its figures are per mono frame.
set -euo pipefail

cd "$(dirname "$0")/.."

readonly BUILD_DIR="${VELMOR_BUILD_DIR:-build/release}"
readonly HOST="$BUILD_DIR/tools/host/velmor_host_artefacts/Release/velmor_host"
readonly BUNDLE="$BUILD_DIR/VelmorDelay_artefacts/Release/VST3/Velmor Delay.vst3"
readonly CPU="${VELMOR_BENCH_CPU:-$(( $(nproc) - 1 ))}"
readonly SECONDS_OF_NOISE="${VELMOR_BENCH_SECONDS:-20}"
readonly REPEATS="${VELMOR_BENCH_REPEATS:-10}"
readonly ROUNDS="${VELMOR_BENCH_ROUNDS:-15}"
readonly CALLGRIND="${VELMOR_BENCH_CALLGRIND:-1}"

readonly CALF="http://calf.sourceforge.net/plugins/VintageDelay"
readonly LSP="http://lsp-plug.in/plugins/lv2/art_delay_stereo"
readonly MDA="http://drobilla.net/plugins/mda/Delay"
readonly ZAM="/usr/lib/vst3/ZamDelay.vst3"

# label | work | frame | plug-in | harness options, separated by ';' (each: OPTION VALUE)
# work: "defaults" or "comparable". Switches and choices of the LV2 peers are set by their
# normalised value: JUCE's LV2 host does not take their labels ("On", "Tape") as values.
#
# Comparable work: 375 ms where a plug-in lets itself be set so, feedback 0.5, and a low-pass
# (and a high-pass where there is one) in the echoes. Velmor Delay's defaults are its Studio
# Default preset. Calf's defaults already are such work (ping-pong, "Tape" medium, feedback 0.5);
# its second setting is its stereo mode. MDA's L Delay 0.741 is 375 ms at 48 kHz (its right
# side follows at about 405 ms); Fb Tone below 0.5 is its low-pass.
readonly SETTINGS=(
    "Velmor Delay, Studio Default (its defaults)|comparable|stereo|$BUNDLE|--program Studio Default"
    "Velmor Delay, Ping-Pong Wash|comparable|stereo|$BUNDLE|--program Ping-Pong Wash"
    "Calf Vintage Delay, defaults|defaults|stereo|$CALF|"
    "Calf Vintage Delay, Stereo mode|comparable|stereo|$CALF|--set-normalised sym:mix_mode=0;--set-normalised sym:medium=0.5;--set sym:feedback=0.5"
    "LSP Artistic Delay Stereo, defaults|defaults|stereo|$LSP|"
    "LSP Artistic Delay Stereo, one tap|comparable|stereo|$LSP|--set-normalised sym:on0=1;--set sym:dadd0=0.375;--set-normalised sym:fbe0=1;--set sym:fbg0=0.5;--set sym:fbadd0=0.375;--set-normalised sym:lc0=1;--set sym:flc0=120;--set-normalised sym:hc0=1;--set sym:fhc0=8000"
    "MDA Delay, defaults|defaults|stereo|$MDA|"
    "MDA Delay, 375 ms|comparable|stereo|$MDA|--set sym:l_delay=0.741;--set sym:feedback=0.5;--set sym:fb_tone=0.3"
    "ZamDelay (VST3), defaults|defaults|mono|$ZAM|"
    "ZamDelay (VST3), 375 ms|comparable|mono|$ZAM|--set Time=375;--set Feedback=0.5;--set LPF=8000"
)

# Callgrind counts only inside these (the host's call into the plug-in, VST3 or LV2).
readonly TOGGLES=(
    "--toggle-collect=juce::VST3PluginInstance::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)"
    "--toggle-collect=juce::lv2_host::LV2AudioPluginInstance::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)"
)

die()
{
    printf 'PeerComparison: %s\n' "$*" >&2
    exit 1
}

[[ -x "$HOST" ]] || die "no harness at $HOST: build the velmor_host target"
[[ -d "$BUNDLE" ]] || die "no bundle at $BUNDLE: build the VelmorDelay_VST3 target"
[[ -d "$ZAM" ]] || die "no ZamDelay VST3 at $ZAM (package zam-plugins: bash scripts/setup.sh)"
command -v taskset > /dev/null || die "taskset (util-linux) is needed to pin the runs to one core"
command -v python3 > /dev/null || die "python3 is needed to read the harness's JSON"
if [[ "$CALLGRIND" != 0 ]]; then
    command -v valgrind > /dev/null || die "valgrind is needed for the instruction counts (or VELMOR_BENCH_CALLGRIND=0)"
fi

work_dir="$(mktemp -d)"
trap 'rm -rf "$work_dir"' EXIT
readonly results="$work_dir/results" counts="$work_dir/counts" settings_log="$work_dir/settings"
readonly loads="$work_dir/loads" messages="$work_dir/messages" retries="$work_dir/retries"
touch "$results" "$counts" "$settings_log" "$loads" "$messages" "$retries"

# Fills the array `options` from one entry's option list.
options_of()
{
    local list="$1" item
    options=()
    [[ -n "$list" ]] || return 0

    IFS=';' read -r -a items <<< "$list"
    for item in "${items[@]}"; do
        options+=("${item%% *}" "${item#* }")
    done
}

common=(--rate 48000 --block 512 --signal noise --seed 1 --seconds "$SECONDS_OF_NOISE")

model="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
printf 'Machine: %s, %s, %s cores, %s; pinned to core %s\n' \
       "$model" "$(uname -m)" "$(nproc)" "$(uname -sr)" "$CPU"
printf 'Harness: %s\n' "$HOST"
printf 'Load average before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
cut -d' ' -f1 /proc/loadavg >> "$loads"
started=$SECONDS

# What each setting ends up as, in the plug-in's own words: every parameter the options touch.
for entry in "${SETTINGS[@]}"; do
    IFS='|' read -r label work frame plugin list <<< "$entry"
    options_of "$list"
    json="$("$HOST" params "$plugin" "${options[@]}" --json 2>> "$messages")" \
        || die "listing the parameters of $label failed (is its package installed? bash scripts/setup.sh)"
    printf '%s\t%s\t%s\n' "$label" "$list" "$(tr -d '\r\n' <<< "$json")" >> "$settings_log"
done

# Rounds interleave the settings, so a burst of load elsewhere hits all of them alike.
for (( round = 1; round <= ROUNDS; ++round )); do
    for entry in "${SETTINGS[@]}"; do
        IFS='|' read -r label work frame plugin list <<< "$entry"
        options_of "$list"

        # On a crowded machine a run can be stopped from outside (short memory, a watchdog): one
        # more try, and the output says so; a second failure ends the script.
        for attempt in 1 2; do
            status=0
            json="$(taskset -c "$CPU" "$HOST" time "$plugin" "${options[@]}" "${common[@]}" \
                        --repeat "$REPEATS" --json 2> "$work_dir/stderr")" || status=$?
            cat "$work_dir/stderr" >> "$messages"
            (( status == 0 )) && break

            printf 'PeerComparison: timing %s, round %d, exited with status %d:\n' "$label" "$round" "$status" >&2
            tail -n 5 "$work_dir/stderr" >&2
            printf 'retried after status %d: %s, round %d\n' "$status" "$label" "$round" >> "$retries"
            (( attempt == 1 )) || die "timing $label failed twice (is its package installed? bash scripts/setup.sh)"
        done

        printf '%s\t%s\t%s\t%s\n' "$label" "$work" "$frame" "$(tr -d '\r\n' <<< "$json")" >> "$results"
    done
    cut -d' ' -f1 /proc/loadavg >> "$loads"
done

timed=$(( SECONDS - started ))

if [[ "$CALLGRIND" != 0 ]]; then
    for entry in "${SETTINGS[@]}"; do
        IFS='|' read -r label work frame plugin list <<< "$entry"
        options_of "$list"
        totals=()

        for repeat in 1 2; do
            out="$work_dir/callgrind.out"
            taskset -c "$CPU" valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
                "${TOGGLES[@]}" "$HOST" time "$plugin" "${options[@]}" "${common[@]}" --repeat "$repeat" --json \
                > "$work_dir/callgrind.json" 2>> "$work_dir/valgrind.log" \
                || { tail -n 20 "$work_dir/valgrind.log" >&2; die "callgrind on $label failed"; }
            totals+=("$(sed -n 's/^summary: //p' "$out")")
        done

        frames="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["framesPerPass"])' "$work_dir/callgrind.json")"
        printf '%s\t%s\t%s\t%s\n' "$label" "${totals[0]}" "${totals[1]}" "$frames" >> "$counts"
    done
fi

printf 'Load average after:  %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'Time taken: %d s (settings and timing %d s, instruction counts %d s)\n\n' \
       "$(( SECONDS - started ))" "$timed" "$(( SECONDS - started - timed ))"

python3 - "$results" "$counts" "$settings_log" "$loads" "$messages" "$retries" "$ROUNDS" "$REPEATS" "$SECONDS_OF_NOISE" <<'EOF'
import json, statistics, sys

results, counts, settings_log, loads, messages, retries = sys.argv[1:7]
rounds, repeats, seconds = sys.argv[7], sys.argv[8], sys.argv[9]

runs, order = {}, []
for line in open(results):
    label, work, frame, text = line.rstrip("\n").split("\t", 3)
    report = json.loads(text)
    if label not in runs:
        order.append(label)
        runs[label] = {"work": work, "frame": frame, "format": report["format"],
                       "channels": report["channels"], "best": [], "median": []}
    runs[label]["best"].append(report["nsPerFrameBest"])
    runs[label]["median"].append(report["nsPerFrameMedian"])

instructions = {}
for line in open(counts):
    label, two, three, frames = line.rstrip("\n").split("\t")
    instructions[label] = (int(three) - int(two)) / int(frames)

load_samples = [float(x) for x in open(loads).read().split()]
print(f"48 kHz, 512-frame blocks, {seconds} s of white noise (seed 1), one core;")
print(f"{rounds} rounds of {repeats} timed passes (after one warm-up pass) per setting.")
print(f"Load average (1 min) over the timing rounds: {min(load_samples):.1f} to {max(load_samples):.1f}.\n")

print("Settings, as each plug-in reports them after the options:")
for line in open(settings_log):
    label, options, text = line.rstrip("\n").split("\t", 2)
    if not options:
        print(f"- {label}: defaults")
        continue
    parameters = json.loads(text)["parameters"]
    touched = []
    for item in options.split(";"):
        option, value = item.split(" ", 1)
        if option == "--program":
            touched.append(f"program '{value}'")
            continue
        key = value.split("=", 1)[0]
        match = [p for p in parameters if p["id"] == key or p["name"].lower() == key.lower()]
        touched.append(f"{match[0]['name']} = {match[0]['text']}" if match else f"{key} = ?")
    print(f"- {label}: " + "; ".join(touched))
print()

reference = order[0]
ref_best = min(runs[reference]["best"])
ref_instructions = instructions.get(reference)

print("| Plug-in, setting | Work | Format | Frame | ns per frame, best / median | instructions per frame "
      f"| × {reference.split(' (')[0]}: time / instructions |")
print("| --- | --- | --- | --- | --- | --- | --- |")
for label in order:
    r = runs[label]
    best = min(r["best"])
    typical = statistics.median(r["median"])
    count = instructions.get(label)
    count_text = f"{count:.0f}" if count is not None else "-"
    count_ratio = f"{count / ref_instructions:.2f}" if count is not None and ref_instructions else "-"
    frame = "stereo" if r["frame"] == "stereo" else "mono (1 ch)"
    print(f"| {label} | {r['work']} | {r['format']} | {frame} | {best:.1f} / {typical:.1f} | {count_text} "
          f"| {best / ref_best:.2f} / {count_ratio} |")

print("\nZamDelay is mono: its figures are per mono frame; a stereo pair needs two instances.")

retried = open(retries).read().splitlines()
print(f"\nTiming runs retried: {len(retried)}")
for line in retried:
    print(f"  {line}")

seen = []
for line in open(messages):
    line = line.rstrip("\n")
    if line and line not in seen:
        seen.append(line)
if seen:
    print("\nMessages from the harness and the plug-ins (each once):")
    for line in seen:
        print(f"  {line}")
EOF
