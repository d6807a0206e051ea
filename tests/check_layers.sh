#!/usr/bin/env bash
# The model, playback, modulation and persistence code must build without any GUI
# module or any header from the processor and the window above it.
set -u
src="$1"
status=0
window='controls|pages|stepfx|xyloader|matrix|panes|header|editor'
for layer in model playback modulation persistence; do
  [ -d "$src/$layer" ] || continue
  hits=$(grep -rnE "#include *[<\"](juce_(gui_basics|gui_extra|graphics|audio_processors|audio_utils|audio_devices|opengl)/|JuceHeader|(processor|$window)/)" "$src/$layer" || true)
  if [ -n "$hits" ]; then
    echo "$layer reaches above its layer:"; echo "$hits"; status=1
  fi
done
# Lower layers never include higher ones.
hits=$(grep -rnE '#include *"(playback|modulation|persistence)/' "$src/model" 2>/dev/null || true)
[ -z "$hits" ] || { echo "model includes a higher layer:"; echo "$hits"; status=1; }

# The processor meets the window only where it creates it.
hits=$(grep -rnE "#include *[<\"]($window)/" "$src/processor" 2>/dev/null | grep -vE '#include *[<"]editor/PluginEditor\.h[>"]' || true)
[ -z "$hits" ] || { echo "processor reaches into the window:"; echo "$hits"; status=1; }

# The window's floors: the shared controls at the bottom, the pages, panes, matrix views and the preset header above
# them, the window shell on top. Includes point down a floor, never up; on one floor only along the edges listed;
# the controls include nothing of the program but the model and the resources.
# The pages that own a matrix view include it; the StepFX title bar shows the header's file browser.
same_floor_edges='stepfx>matrix xyloader>matrix stepfx>header'
hits=$(cd "$src" && grep -rnE '#include *[<"][a-z]+/' controls pages stepfx xyloader matrix panes header editor 2>/dev/null |
  awk -v edges="$same_floor_edges" '
    function floor_of(f) {
      if (f == "controls") return 1
      if (f ~ /^(pages|stepfx|xyloader|matrix|panes|header)$/) return 2
      if (f == "editor") return 3
      return 0
    }
    BEGIN { n = split(edges, list, " "); for (i = 1; i <= n; ++i) allowed[list[i]] = 1 }
    {
      split($0, path, "/"); folder = path[1]
      if (!match($0, /#include *[<"][a-z_]+\//)) next
      target = substr($0, RSTART, RLENGTH - 1); sub(/#include *[<"]/, "", target)
      if (target == folder || target ~ /^juce_/) next
      if (folder == "controls") {
        if (target != "model" && target != "resources") print "controls includes more than the model and resources: " $0
      } else if (floor_of(target) > floor_of(folder)) {
        print folder " includes a higher floor of the window: " $0
      } else if (floor_of(target) == floor_of(folder) && !((folder ">" target) in allowed)) {
        print folder " includes " target ", beside it on its floor: " $0
      }
    }' || true)
[ -z "$hits" ] || { echo "$hits"; status=1; }
exit $status
