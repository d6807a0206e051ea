#!/usr/bin/env python3
"""Counts the key releases Velmo honoured in a rig run.

usage: analyse.py <run-dir> [--grace-ms 100]

Reads <run-dir>/midi.txt ("<in|out> <sample> <transport> <bytes...>": what the MIDI loggers before and after Velmo on
its track saw, at Ardour's engine sample positions, which run on only for cycles Ardour processed) and
<run-dir>/hook.log (the hook inside Ardour: picks with the loop pass and transport position they came at, and
Ardour's xrun count at each wrap).

A pass starts at a group of the reference's note-ons (the four keys at 0.5 s into the loop) and ends where the next
group starts. Its release is the reference's last note-off in the pass. The release is honoured when Velmo sends no
note-on later than the grace (100 ms) after it until the next pass starts. For each pass the report gives the release
frame, Velmo's note-ons after the release, its last output event after the release and how late that came, whether
a pick came in the pass before the release, and the balance of Velmo's note-ons and note-offs.
"""
import argparse
import collections
import os
import sys

GROUP_FRAMES = 2400  # note-ons closer than 50 ms to the first of a group belong to it


def parse_midi(path):
    rate, events, lost = 48000, [], []
    with open(path) as lines:
        for line in lines:
            if line.startswith("# rate"):
                rate = int(line.split()[2])
                continue
            if line.startswith("# lost"):
                lost.append(line.strip())
                continue
            if line.startswith("#") or not line.strip():
                continue
            fields = line.split()
            port, frame, transport = fields[0], int(fields[1]), int(fields[2])
            data = [int(b, 16) for b in fields[3:]]
            events.append((frame, transport, port, data))
    events.sort(key=lambda e: (e[0], e[2] != "in"))
    return rate, events, lost


def kind(data):
    if not data:
        return None
    status = data[0] & 0xF0
    if status == 0x90 and len(data) >= 3 and data[2] > 0:
        return "on"
    if status == 0x80 or (status == 0x90 and len(data) >= 3 and data[2] == 0):
        return "off"
    if status == 0xB0:
        return "cc"
    return "other"


def describe(data):
    k = kind(data)
    channel = (data[0] & 0x0F) + 1
    if k in ("on", "off"):
        return "%s %d ch%d v%d" % (k, data[1], channel, data[2] if len(data) > 2 else 0)
    if k == "cc":
        return "cc%d=%d ch%d" % (data[1], data[2], channel)
    return " ".join("%02x" % b for b in data)


def parse_hook(path):
    """The picks (with the loop pass they fell in and the transport position then) and Ardour's xrun count at each
    wrap."""
    picks, xruns_at_wrap = [], {0: 0}
    if not os.path.exists(path):
        return picks, xruns_at_wrap
    with open(path) as lines:
        for line in lines:
            fields = line.split()
            if len(fields) < 2:
                continue
            values = dict(f.split("=", 1) for f in fields[2:] if "=" in f)
            if fields[1] == "pick":
                picks.append({"name": fields[2], "ok": values.get("ok"), "start_us": int(values["start_us"]),
                              "end_us": int(values["end_us"]), "transport": int(values["transport"]),
                              "pass": int(values["pass"])})
            elif fields[1] == "wrap" and "xruns" in values:
                xruns_at_wrap[int(fields[2])] = int(values["xruns"])
    return picks, xruns_at_wrap


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("run_dir")
    parser.add_argument("--grace-ms", type=float, default=100.0)
    parser.add_argument("--detail", type=int, default=3, help="unhonoured passes shown in detail")
    args = parser.parse_args()

    rate, events, lost = parse_midi(os.path.join(args.run_dir, "midi.txt"))
    picks, xruns_at_wrap = parse_hook(os.path.join(args.run_dir, "hook.log"))
    grace = int(args.grace_ms * rate / 1000)

    ref = [e for e in events if e[2] == "in"]
    out = [e for e in events if e[2] == "out"]

    # Passes: groups of the reference's note-ons.
    starts = []
    for frame, _, _, data in ref:
        if kind(data) == "on" and (not starts or frame - starts[-1] > GROUP_FRAMES):
            starts.append(frame)
    passes = []
    for index, start in enumerate(starts):
        end = starts[index + 1] if index + 1 < len(starts) else None
        offs = [e[0] for e in ref if kind(e[3]) == "off" and e[0] >= start and (end is None or e[0] < end)]
        if not offs or end is None:
            continue  # the last pass has no next start to bound it: left out
        passes.append({"index": len(passes) + 1, "start": start, "release": max(offs), "next": end})

    # A pick's frame: its pass's transport zero (the region's note-ons sit 0.5 s into the loop) plus its transport
    # position. Loop pass p (wraps seen before it) is the analysed pass p + 1.
    zero_of_pass = {index: start - int(0.5 * rate) for index, start in enumerate(starts)}
    for pick in picks:
        zero = zero_of_pass.get(pick["pass"])
        pick["frame"] = None if zero is None else zero + pick["transport"]

    rows, unhonoured = [], []
    for p in passes:
        release, nxt = p["release"], p["next"]
        after = [e for e in out if release <= e[0] < nxt]
        late_ons = [e for e in after if kind(e[3]) == "on" and e[0] > release + grace]
        ons_after = [e for e in after if kind(e[3]) == "on"]
        last_event = max((e[0] for e in after if kind(e[3]) in ("on", "off")), default=None)
        last_on = max((e[0] for e in ons_after), default=None)
        pass_picks = [pk for pk in picks if pk["pass"] == p["index"] - 1 and pk["frame"] is not None]
        picks_before = [pk for pk in pass_picks if pk["frame"] < release]
        # The release's note-offs found unchanged at the same sample in Velmo's output: Velmo did not process that
        # cycle (the host passed its input by), so the release never reached it.
        out_at = collections.Counter((e[0], tuple(e[3])) for e in out if p["start"] <= e[0] < nxt)
        release_offs = [e for e in ref if e[0] == release and kind(e[3]) == "off"]
        p["echoed"] = sum(1 for e in release_offs if out_at[(e[0], tuple(e[3]))] > 0)
        # The same event twice at the same sample after the release: two engines playing one pattern.
        p["doubled"] = sum(1 for (frame, data), n in out_at.items() if n > 1 and frame >= release and data[0] & 0xF0 == 0x90)
        # Ardour's own xrun count between the wraps around the pass.
        xruns = None
        if p["index"] - 1 in xruns_at_wrap and p["index"] in xruns_at_wrap:
            xruns = xruns_at_wrap[p["index"]] - xruns_at_wrap[p["index"] - 1]
        p["xruns"] = xruns
        p.update({"honoured": not late_ons, "late_ons": late_ons, "ons_after": len(ons_after),
                  "last_event": last_event, "last_on": last_on, "picks": pass_picks, "picks_before": picks_before})
        rows.append(p)
        if late_ons:
            unhonoured.append(p)

    # Balance of Velmo's output, per channel and note: over the analysed passes (up to the last one's end, where every
    # note should have ended), and over the whole run (the stop of the transport included).
    def balance_of(events):
        balance, double_ons, sounding = collections.Counter(), 0, collections.Counter()
        for _, _, _, data in events:
            k = kind(data)
            if k not in ("on", "off"):
                continue
            key = (data[0] & 0x0F, data[1])
            if k == "on":
                balance[key] += 1
                double_ons += 1 if sounding[key] > 0 else 0
                sounding[key] += 1
            else:
                balance[key] -= 1
                sounding[key] = max(0, sounding[key] - 1)
        ons = sum(1 for e in events if kind(e[3]) == "on")
        offs = sum(1 for e in events if kind(e[3]) == "off")
        return ons, offs, {k: v for k, v in balance.items() if v != 0}, double_ons

    span_end = rows[-1]["next"] if rows else 0
    balances = [("in the analysed passes", balance_of([e for e in out if e[0] < span_end])),
                ("over the whole run, the transport's stop included", balance_of(out))]

    # Velmo's notes still sounding as each pass ends (the next pass's note-ons arrive).
    sounding_now, cursor = collections.Counter(), 0
    for p in rows:
        while cursor < len(out) and out[cursor][0] < p["next"]:
            data = out[cursor][3]
            k = kind(data)
            if k == "on":
                sounding_now[(data[0] & 0x0F, data[1])] += 1
            elif k == "off":
                key = (data[0] & 0x0F, data[1])
                sounding_now[key] = max(0, sounding_now[key] - 1)
            cursor += 1
        p["left_on"] = sorted(k[1] for k, v in sounding_now.items() for _ in range(v))

    ms = lambda frames: frames * 1000.0 / rate
    print("rate %d, grace %.0f ms, passes %d, releases %d, picks %d (%d ok)%s" % (
        rate, args.grace_ms, len(rows), len(rows), len(picks), sum(1 for p in picks if p["ok"] == "true"),
        "".join("; " + text for text in lost)))
    print()
    print("pass  release-frame  ons>grace  ons-after  last-out(ms after release)  last-on(ms)  honoured       xruns  sounding-at-end  echoed  doubled  pick in pass before release")
    for p in rows:
        pick_text = ", ".join("%s at %+.0f ms" % (pk["name"], ms(pk["frame"] - p["release"])) for pk in p["picks_before"]) or "-"
        print("%4d  %13d  %9d  %9d  %26s  %11s  %8s  %10s  %15s  %6d  %7d  %s" % (
            p["index"], p["release"], len(p["late_ons"]), p["ons_after"],
            "%.1f" % ms(p["last_event"] - p["release"]) if p["last_event"] is not None else "-",
            "%.1f" % ms(p["last_on"] - p["release"]) if p["last_on"] is not None else "-",
            "yes" if p["honoured"] else "NO", "?" if p["xruns"] is None else str(p["xruns"]),
            ",".join(str(n) for n in p["left_on"]) or "-", p["echoed"], p["doubled"], pick_text))
    print()
    honoured = sum(1 for p in rows if p["honoured"])
    print("releases honoured: %d of %d; not honoured: %d" % (honoured, len(rows), len(rows) - honoured))
    print("unhonoured passes with a pick before the release in the pass: %d of %d" % (
        sum(1 for p in unhonoured if p["picks_before"]), len(unhonoured)))
    loop = 5 * rate
    for p in unhonoured:
        wrap = p["next"] - int(0.5 * rate)
        stopped = p["last_event"]
        verdict = ("release passed Velmo by (its note-offs echoed in the output)" if p["echoed"] else
                   "late: Velmo stopped %.0f ms after the release, before the wrap" % ms(stopped - p["release"]) if stopped < wrap else
                   "played on past the wrap: stopped %.0f ms after it" % ms(stopped - wrap))
        print("  pass %d: %s; picks in the pass before the release: %s" % (
            p["index"], verdict, ", ".join("%s at %+.0f ms" % (pk["name"], ms(pk["frame"] - p["release"])) for pk in p["picks_before"]) or "none"))
    echoes = sum(p["echoed"] > 0 for p in rows)
    print("passes whose release was echoed unprocessed: %d; passes with doubled note-ons after the release: %d" % (
        echoes, sum(p["doubled"] > 0 for p in rows)))
    for label, (ons, offs, unbalanced, double_ons) in balances:
        print("Velmo's output %s: %d note-ons, %d note-offs; unbalanced: %s; note-ons of a note already sounding: %d" % (
            label, ons, offs, ", ".join("ch%d n%d %+d" % (k[0] + 1, k[1], v) for k, v in sorted(unbalanced.items())) or "none",
            double_ons))
    analysed_balance = balances[0][1]
    print("summary: releases %d, honoured %d, picks %d, output balanced over the analysed passes: %s -> %s" % (
        len(rows), honoured, len(picks), "yes" if not analysed_balance[2] else "no",
        "ALL HONOURED AND BALANCED" if rows and honoured == len(rows) and not analysed_balance[2] else "NOT CLEAN"))
    delays = sorted(ms(p["last_event"] - p["release"]) for p in rows if p["honoured"] and p["last_event"] is not None)
    if delays:
        print("honoured releases, delay to Velmo's last output event: min %.1f ms, median %.1f ms, max %.1f ms" % (
            delays[0], delays[len(delays) // 2], delays[-1]))

    for p in unhonoured[: args.detail]:
        print()
        print("== pass %d not honoured: release at frame %d (pass started %d, next pass %d)" % (
            p["index"], p["release"], p["start"], p["next"]))
        window_start, window_end = p["release"] - rate, p["next"] + int(0.1 * rate)
        merged = [(e[0], "in       ", describe(e[3])) for e in ref if window_start <= e[0] <= window_end]
        merged += [(e[0], "out      ", describe(e[3])) for e in out if window_start <= e[0] <= window_end]
        merged += [(pk["frame"], "pick     ", "%s (load_preset took %.1f ms on the GUI thread)" % (pk["name"], (pk["end_us"] - pk["start_us"]) / 1000.0))
                   for pk in picks if pk["frame"] is not None and window_start <= pk["frame"] <= window_end]
        for frame, who, text in sorted(merged):
            print("  %+9.1f ms  %s  %s" % (ms(frame - p["release"]), who, text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
