#!/usr/bin/env bash
# Starts the standalone application under a virtual display, waits for its window,
# asks it to quit (SIGINT, which JUCE turns into a normal quit) and checks that it
# went down cleanly, without a crash or a sanitizer report.
#
# It does so three times: with the HOME it was given, then with a fresh HOME whose
# user folder holds a "StandalonePlayback.xml" naming a WAV sample (read when the
# application starts), then with one holding a damaged "StandalonePlayback.xml".
#
# The first run also photographs the window as it opens: with VELMO_SCREENSHOT_DIR set,
# window/standalone-default.png lands there (xwd, converted with netpbm).
set -u
app="$1"

if [ "${2:-}" = "--inside-display" ]; then
  log="$3"
  shot="${4:-}"
  # Leak reports are judged from the log below, not by the exit code.
  export LSAN_OPTIONS="${LSAN_OPTIONS:-}:exitcode=0"
  "$app" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Velmo"'; then
      sleep 1
      if [ -n "$shot" ]; then
        window=$(xwininfo -root -tree | grep '"Velmo"' | head -1 | awk '{print $1}')
        mkdir -p "$(dirname "$shot")"
        # A window that is listed may not be mapped yet (xwd then fails with BadMatch): try again for a while.
        taken=0
        for _ in $(seq 1 50); do
          if xwininfo -id "$window" 2>/dev/null | grep -q 'IsViewable' \
             && xwd -silent -id "$window" 2>/dev/null | xwdtopnm 2>/dev/null | pnmtopng >"$shot" 2>/dev/null \
             && [ "$(stat -c %s "$shot")" -ge 4000 ]; then
            taken=1; break
          fi
          sleep 0.2
        done
        if [ "$taken" -ne 1 ]; then
          echo "no screenshot of the window"; kill -KILL "$pid"; exit 1
        fi
      fi
      kill -INT "$pid"
      for _ in $(seq 1 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      if kill -0 "$pid" 2>/dev/null; then
        echo "the application did not quit"; kill -KILL "$pid"; exit 1
      fi
      wait "$pid"; rc=$?
      [ "$rc" -eq 0 ] || { echo "exit code $rc"; exit 1; }
      exit 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the application ended before its window appeared"; exit 1; }
    sleep 0.2
  done
  echo "no window appeared"; kill -KILL "$pid"; exit 1
fi

# Little-endian bytes of a number, as printf escapes.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

# A tenth of a second of a 16-bit mono square wave at 44.1 kHz.
write_wav() {
  local frames=4410 data=$((4410 * 2))
  {
    printf "RIFF$(le32 $((36 + data)))WAVEfmt $(le32 16)$(le16 1)$(le16 1)$(le32 44100)$(le32 88200)$(le16 2)$(le16 16)data$(le32 $data)"
    for _ in $(seq 1 $((frames / 100))); do
      printf '\x00\x20%.0s' $(seq 1 50)
      printf '\x00\xe0%.0s' $(seq 1 50)
    done
  } >"$1"
}

# Runs the application once; a second argument is the HOME to give it, a third the screenshot to take.
run_once() {
  local label="$1" home="${2:-}" shot="${3:-}" log rc
  log=$(mktemp)
  echo "== $label"
  if [ -n "$home" ]; then
    HOME="$home" XDG_CONFIG_HOME="$home/.config" \
      xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$app" --inside-display "$log" "$shot"
  else
    xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$app" --inside-display "$log" "$shot"
  fi
  rc=$?
  cat "$log"
  if grep -qE 'ERROR: AddressSanitizer|runtime error:' "$log"; then
    echo "sanitizer report"; rc=1
  fi
  # Leaks count when a frame lies in the application itself. Libraries the windowing
  # code opens at run time are closed before the leak check and show as unknown modules.
  if grep -q 'ERROR: LeakSanitizer' "$log" \
     && grep -E '^ +#[0-9]+ 0x' "$log" | grep -vE 'libsanitizer|\(<unknown module>\)|\(/[^)]*\.so[.0-9]*\+0x[0-9a-f]+\)' | grep -q .; then
    echo "leak in the application"; rc=1
  fi
  rm -f "$log"
  return $rc
}

homes=$(mktemp -d)
trap 'rm -rf "$homes"' EXIT

with_sample="$homes/with-sample"
velmo_root="$with_sample/Documents/Brenvalia/Velmo"
mkdir -p "$velmo_root"
write_wav "$with_sample/square.wav"
cat >"$velmo_root/StandalonePlayback.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>

<StandalonePlayback source="sample" synthPolyphony="16" samplePolyphony="8" synthAttackMs="10.0"
                    synthDecayMs="200.0" synthSustain="0.8" synthReleaseMs="300.0" sampleAttackMs="0.0"
                    sampleDecayMs="0.0" sampleSustain="1.0" sampleReleaseMs="500.0">
  <Slot index="0" fundamental="57" file="$with_sample/square.wav"/>
</StandalonePlayback>
EOF

damaged="$homes/damaged"
mkdir -p "$damaged/Documents/Brenvalia/Velmo"
printf '<StandalonePlayback source="sample" synthPolyphony="-9e99" samplePolyphony="x"><Slot index="0" file="/nowhere.wav"' \
  >"$damaged/Documents/Brenvalia/Velmo/StandalonePlayback.xml"

status=0
default_shot=""
[ -n "${VELMO_SCREENSHOT_DIR:-}" ] && default_shot="$VELMO_SCREENSHOT_DIR/window/standalone-default.png"
run_once "default settings" "" "$default_shot" || status=1
run_once "StandalonePlayback.xml with a WAV sample" "$with_sample" || status=1
run_once "damaged StandalonePlayback.xml" "$damaged" || status=1
exit $status
