#!/usr/bin/env bash
# Starts the standalone application under a virtual display, waits for its window,
# asks it to quit (SIGINT, which JUCE turns into a normal quit) and checks that it
# went down cleanly, without a crash or a sanitizer report.
set -u
app="$1"

if [ "${2:-}" = "--inside-display" ]; then
  log="$3"
  # Leak reports are judged from the log below, not by the exit code.
  export LSAN_OPTIONS="${LSAN_OPTIONS:-}:exitcode=0"
  "$app" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Velmo"'; then
      sleep 1
      kill -INT "$pid"
      for _ in $(seq 1 150); do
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

log=$(mktemp)
trap 'rm -f "$log"' EXIT
xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$app" --inside-display "$log"
rc=$?
cat "$log"
if grep -qE 'ERROR: AddressSanitizer|runtime error:' "$log"; then
  echo "sanitizer report"; exit 1
fi
# Leaks count when a frame lies in the application itself. Libraries the windowing
# code opens at run time are closed before the leak check and show as unknown modules.
if grep -q 'ERROR: LeakSanitizer' "$log" \
   && grep -E '^ +#[0-9]+ 0x' "$log" | grep -vE 'libsanitizer|\(<unknown module>\)|\(/[^)]*\.so[.0-9]*\+0x[0-9a-f]+\)' | grep -q .; then
  echo "leak in the application"; exit 1
fi
exit $rc
