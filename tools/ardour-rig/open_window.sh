#!/usr/bin/env bash
# Opens Velmo's own window the way a person does in Ardour 7.3: the "Mix" button, then a double-click on Velmo in the
# "velmo" strip's processor box (the MIDI logger before it takes the first row). The places are those of a fresh
# configuration on a 1600x1000 screen without a window manager; each row is tried in turn and the window is known by
# its title, so a miss fails the run instead of passing unseen. Another plug-in's window opened on the way is hidden.
# usage: open_window.sh <run-dir>
set -euo pipefail
out="$1"
velmo_title='^velmo: Velmo \(by Brenvalia\)' # regular expressions
any_title='^velmo: '
xdotool mousemove 1326 73 click 1
sleep 2
import -window root "$out/mixer.png"
for y in 216 195 237 258; do
    xdotool mousemove 318 "$y" click --repeat 2 --delay 80 1
    for _ in $(seq 25); do
        if window=$(xdotool search --name "$velmo_title" 2>/dev/null | head -1) && [ -n "$window" ]; then
            sleep 3 # drawn
            import -window root "$out/window-open.png"
            { xdotool getwindowname "$window"; xdotool getwindowgeometry "$window"; } > "$out/window.txt"
            exit 0
        fi
        sleep 0.2
    done
    for other in $(xdotool search --onlyvisible --name "$any_title" 2>/dev/null); do
        xdotool windowunmap "$other" || true
    done
done
import -window root "$out/window-missing.png"
exit 1
