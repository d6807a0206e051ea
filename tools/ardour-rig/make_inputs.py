#!/usr/bin/env python3
"""Makes the rig's inputs: the MIDI file of the looping region and Velmo's presets as Ardour finds them.

usage: make_inputs.py <out-dir> <vst3-presets-dir> <preset.vlmp>...

<out-dir>/keys.mid: one track at 120 BPM, four keys (60, 64, 67, 71, channel 1) held from 0.5 s to 4.5 s, the file
5 s long. <vst3-presets-dir>/<name>.vstpreset for each preset file: its XML turned into the binary value tree that
Velmo's plug-in state reads, typed as Velmo's XML reader types it, in a VST3 preset file for Velmo's component.
"""
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

PPQ = 960
KEYS = (60, 64, 67, 71)
# JUCE's VST3 component class id: ABCDEF01 9182FAEB, then the manufacturer and plug-in codes.
VELMO_CLASS_ID = ("ABCDEF019182FAEB" + b"Brnv".hex() + b"Vlmo".hex()).upper()


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def keys_midi_file():
    events = [(0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))]  # 120 BPM
    events += [(PPQ, bytes([0x90, key, 100])) for key in KEYS]
    events += [(9 * PPQ, bytes([0x80, key, 0])) for key in KEYS]
    events.append((10 * PPQ, b"\xff\x2f\x00"))
    track, now = b"", 0
    for time, data in events:
        track += variable_length(time - now) + data
        now = time
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ) + b"MTrk" + struct.pack(">I", len(track)) + track)


def compressed_int(value):
    magnitude = abs(value)
    data = b""
    while magnitude:
        data += bytes([magnitude & 0xFF])
        magnitude >>= 8
    return bytes([len(data) | (0x80 if value < 0 else 0)]) + data


def canonical_int(text):
    if not re.fullmatch(r"-?(0|[1-9][0-9]{0,9})", text) or text == "-0":
        return None
    value = int(text)
    return value if -2**31 <= value < 2**31 else None


def var_bytes(text):
    number = canonical_int(text)
    if number is not None:
        payload = b"\x01" + struct.pack("<i", number)
    elif text.endswith(".0") and canonical_int(text[:-2]) not in (None, 0) and abs(int(text[:-2])) < 1000000:
        payload = b"\x04" + struct.pack("<d", float(text))
    else:
        payload = b"\x05" + text.encode("utf-8") + b"\x00"
    return compressed_int(len(payload)) + payload


def tree_bytes(element):
    out = element.tag.encode("utf-8") + b"\x00" + compressed_int(len(element.attrib))
    for name, value in element.attrib.items():
        out += name.encode("utf-8") + b"\x00" + var_bytes(value)
    children = list(element)
    out += compressed_int(len(children))
    for child in children:
        out += tree_bytes(child)
    return out


def vst3_preset(component_state):
    header_size = 4 + 4 + 32 + 8
    chunks = [(b"Comp", component_state), (b"Cont", b"")]
    body, entries, offset = b"", [], header_size
    for chunk_id, data in chunks:
        entries.append((chunk_id, offset, len(data)))
        body += data
        offset += len(data)
    chunk_list = b"List" + struct.pack("<i", len(entries))
    for chunk_id, chunk_offset, size in entries:
        chunk_list += chunk_id + struct.pack("<qq", chunk_offset, size)
    header = b"VST3" + struct.pack("<i", 1) + VELMO_CLASS_ID.encode("ascii") + struct.pack("<q", offset)
    return header + body + chunk_list


def main():
    out_dir, presets_dir, preset_files = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out_dir, exist_ok=True)
    os.makedirs(presets_dir, exist_ok=True)
    with open(os.path.join(out_dir, "keys.mid"), "wb") as out:
        out.write(keys_midi_file())
    for path in preset_files:
        name = os.path.splitext(os.path.basename(path))[0]
        state = tree_bytes(ElementTree.parse(path).getroot())
        with open(os.path.join(presets_dir, name + ".vstpreset"), "wb") as out:
            out.write(vst3_preset(state))
        print(name)


if __name__ == "__main__":
    main()
