#!/usr/bin/env bash
# Plays a looping region into Velmo inside Ardour 7 (Debian's package) and counts the key releases it honours.
#
#   tools/ardour-rig/run.sh [options]
#     --bundle PATH       Velmo.vst3 to test (default: build/release/Velmo_artefacts/Release/VST3/Velmo.vst3)
#     --window open|closed  Velmo's own window open through Ardour's mixer strip, or never opened (default open)
#     --busy N            N busy loops at nice 0 beside the run (default 0)
#     --passes N          loop passes to play, one release each (default 45)
#     --pick-every S      seconds between preset picks on Ardour's GUI thread, 0 for none (default 6.3)
#     --pick-first S      seconds from the start to the first pick (default 3.1)
#     --pick-at T         also pick once a pass, at the first 100 ms tick past T seconds into the 5 s loop (the keys
#                         are let go at 4.5 s: 4.42 aims picks at the release); default off
#     --period N          JACK period in frames (default 1024; the rate is 48000)
#     --out DIR           where the run's files go (default /tmp/velmo-ardour-rig/<time>)
#     --keep              keep Ardour's session and home in DIR
#     --no-plugin         the baseline: the "velmo" track without Velmo (what Ardour and JACK do alone)
#
# Everything runs privately: its own Xvfb display, its own JACK server (dummy driver), a temporary HOME whose ~/.vst3
# holds a copy of the bundle and the rig's presets. Results: DIR/report.txt (analyse.py), DIR/midi.txt (Velmo's input
# "in" and output "out", as two MIDI loggers around it on its track saw them, with Ardour's engine sample positions),
# DIR/hook.log (what the hook inside Ardour did, picks included), DIR/window-*.png, DIR/load.txt.
set -euo pipefail
{ # read whole before it runs: the script may be edited while a run goes on

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

bundle="$root/build/release/Velmo_artefacts/Release/VST3/Velmo.vst3"
window=open
busy=0
passes=45
pick_every=6.3
pick_first=3.1
pick_at=-1
period=1024
rate=48000
out="/tmp/velmo-ardour-rig/$(date +%Y%m%d-%H%M%S)"
keep=0
plugin=true

while [ $# -gt 0 ]; do
    case "$1" in
    --bundle) bundle="$2"; shift 2 ;;
    --window) window="$2"; shift 2 ;;
    --busy) busy="$2"; shift 2 ;;
    --passes) passes="$2"; shift 2 ;;
    --pick-every) pick_every="$2"; shift 2 ;;
    --pick-first) pick_first="$2"; shift 2 ;;
    --pick-at) pick_at="$2"; shift 2 ;;
    --period) period="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --no-plugin) plugin=false; window=closed; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
case "$window" in open|closed) ;; *) echo "--window open|closed" >&2; exit 2 ;; esac
[ -f "$bundle/Contents/x86_64-linux/Velmo.so" ] || { echo "no Velmo.vst3 bundle at $bundle" >&2; exit 2; }
bundle="$(cd "$bundle" && pwd)"

missing=()
for tool in ardour ardour7-new_session jackd jack_lsp Xvfb xdotool import python3; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing: ${missing[*]} (apt-get install ardour jackd2 xvfb xdotool imagemagick python3)" >&2
    exit 2
fi

mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$out/work"
rm -rf "$work"
mkdir -p "$work/home/.vst3" "$work/home/.config/ardour7"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export JACK_DEFAULT_SERVER="velmo-rig-$$"
export JACK_NO_AUDIO_RESERVATION=1
log() { echo "[$(date +%H:%M:%S)] $*" | tee -a "$out/run.log"; }

pids=()
busy_pids=()
cleanup() {
    set +e
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null; done
    # In the reverse order of their start: Ardour leaves the JACK server before it stops.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[$i]}" 2>/dev/null
        for _ in $(seq 50); do kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.1; done
        kill -9 "${pids[$i]}" 2>/dev/null
    done
    wait 2>/dev/null
    if [ "$keep" = 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

log "bundle $bundle, window $window, busy loops $busy, passes $passes, pick every ${pick_every}s, pick at ${pick_at}s, period $period"
( cd "$bundle/.." && git -C "$root" rev-parse --short HEAD 2>/dev/null || true ) > "$out/commit.txt"

# Velmo, its presets (rig-init is saved by Ardour itself at the start), the MIDI file of the region.
cp -r "$bundle" "$HOME/.vst3/Velmo.vst3"
python3 "$here/make_inputs.py" "$work" "$HOME/.vst3/presets/Brenvalia/Velmo" "$here"/presets/*.vlmp > "$work/presets.txt"
presets="\"rig-init\""
while read -r name; do presets="$presets, \"$name\""; done < "$work/presets.txt"

# Ardour's configuration: no first-run wizard, no memory-lock notice, JACK as the engine, plug-ins scanned at start,
# and the rig's hook on the GUI timer.
touch "$HOME/.config/ardour7/.a7"
cp "$here/ardour-config.xml" "$HOME/.config/ardour7/config"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<instant>\n  <no-memory-warning/>\n</instant>\n' > "$HOME/.config/ardour7/instant.xml"
python3 "$here/ui_scripts.py" "$here/rig.lua" "$HOME/.config/ardour7/ui_scripts"
mkdir -p "$HOME/.config/ardour7/scripts"
cp "$here/midi_logger.lua" "$HOME/.config/ardour7/scripts/"
cat > "$work/params.lua" <<EOF
return { dir = "$out", smf = "$work/keys.mid", presets = { $presets },
         pick_every = $pick_every, pick_first = $pick_first, pick_at = $pick_at, passes = $passes, plugin = $plugin }
EOF
export VELMO_RIG_PARAMS="$work/params.lua"
rm -f "$out/status" "$out/go" "$out/hook.log"

ardour7-new_session -s "$rate" "$work/session" rig > "$work/new-session.log" 2>&1

jackd -d dummy -r "$rate" -p "$period" > "$out/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { log "the JACK server did not start"; exit 1; }


exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
log "display $DISPLAY, JACK server $JACK_DEFAULT_SERVER"

ardour -n -a "$work/session/rig.ardour" > "$out/ardour.log" 2>&1 &
ardour_pid=$!
pids+=($ardour_pid)

wait_status() { # wait_status WORD SECONDS
    for _ in $(seq $(($2 * 10))); do
        if [ -f "$out/status" ]; then
            case "$(cat "$out/status")" in
            "$1"*) return 0 ;;
            error*) log "hook: $(cat "$out/status")"; return 1 ;;
            esac
        fi
        kill -0 "$ardour_pid" 2>/dev/null || { log "Ardour ended"; return 1; }
        sleep 0.1
    done
    log "no '$1' from the hook within $2 s"
    return 1
}
shot() { import -window root "$out/$1.png" 2>/dev/null || true; }

if ! wait_status ready 300; then shot failed; exit 1; fi
log "session ready"


if [ "$window" = open ]; then
    "$here/open_window.sh" "$out" || { shot failed; log "Velmo's window did not open"; exit 1; }
    log "Velmo's window is open: $out/window-open.png"
fi

for _ in $(seq "$busy"); do
    nice -n 0 sh -c 'while :; do :; done' &
    busy_pids+=($!)
done
( while :; do echo "$(date +%s) $(cut -d' ' -f1-3 /proc/loadavg)"; sleep 5; done ) > "$out/load.txt" &
busy_pids+=($!)
[ "$busy" -gt 0 ] && sleep 10 # the load average climbs before the first pass

touch "$out/go"
log "playing"
if ! wait_status done $((passes * 5 * 4 + 120)); then shot failed; exit 1; fi
[ "$window" = open ] && shot window-end
log "done; load average during the run: $(awk '{print $2}' "$out/load.txt" | sort -n | sed -n '1p;$p' | paste -sd- )"

for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
busy_pids=()
sleep 1
python3 "$here/analyse.py" "$out" > "$out/report.txt"
cat "$out/report.txt"
exit
}
