#!/usr/bin/env bash
# The model, playback, modulation and persistence code must build without any GUI
# module or any header from the processor and the window above it.
set -u
src="$1"
status=0
for layer in model playback modulation persistence; do
  [ -d "$src/$layer" ] || continue
  hits=$(grep -rnE '#include *[<"](juce_(gui_basics|gui_extra|graphics|audio_processors|audio_utils|audio_devices|opengl)/|JuceHeader|(processor|editor|pages|stepfx|xyloader|matrix|panes)/)' "$src/$layer" || true)
  if [ -n "$hits" ]; then
    echo "$layer reaches above its layer:"; echo "$hits"; status=1
  fi
done
# Lower layers never include higher ones.
hits=$(grep -rnE '#include *"(playback|modulation|persistence)/' "$src/model" 2>/dev/null || true)
[ -z "$hits" ] || { echo "model includes a higher layer:"; echo "$hits"; status=1; }
exit $status
