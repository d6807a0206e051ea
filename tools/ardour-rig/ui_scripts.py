#!/usr/bin/env python3
"""Writes Ardour's ui_scripts file (its Lua action hooks) with one hook on the 100 ms GUI timer.

usage: ui_scripts.py <hook.lua> <ui_scripts-out>

<hook.lua> is a Lua chunk that returns the callback; Ardour calls it on its GUI thread every 100 ms. Ardour keeps a
hook as a serialised Lua table whose "f" field is loaded with load(), which takes source text as well as byte code.
"""
import base64
import sys

# Ardour 7.3's signal set, as its script manager writes it: the second place is the 100 ms timer (LuaTimerDS).
TIMER_100MS = "01" + "0" * 47


def long_string(text):
    level = 0
    while ("]" + "=" * level + "]") in text:
        level += 1
    eq = "=" * level
    return "[" + eq + "[\n" + text + "]" + eq + "]"


def main():
    hook_path, out_path = sys.argv[1], sys.argv[2]
    chunk = open(hook_path, encoding="utf-8").read()
    state = 's = {} s["n"] = "Velmo rig" s["s"] = %s s["f"] = %s' % (long_string(chunk), long_string(chunk))
    content = base64.b64encode(state.encode("utf-8")).decode("ascii")
    with open(out_path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<UIScripts>\n  <ActionHooks>\n')
        out.write('    <LuaCallback lua="Lua 5.3" id="9001" name="Velmo rig" signals="%s">%s</LuaCallback>\n'
                  % (TIMER_100MS, content))
        out.write("  </ActionHooks>\n</UIScripts>\n")


if __name__ == "__main__":
    main()
