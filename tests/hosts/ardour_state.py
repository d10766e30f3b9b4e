#!/usr/bin/env python3
"""Checks what an Ardour session holds for Klev Saturation on one track against a state block
that klev-render wrote (--save-state): the plug-in's own saved parameters (LV2 or VST3), and for
the VST3 also Ardour's controls, which hold the values normalised to 0..1.

usage: ardour_state.py SESSION.ardour TRACK EXPECTED.state
Exit status 0 when they agree, 1 with the differences otherwise."""
import base64
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

# The parameters in the order hosts list them, with their plain ranges (choices by index).
RANGES = [("bypass", 0, 1), ("type", 0, 3), ("drive", 0, 36), ("tone", -100, 100),
          ("flutter", 0, 100), ("autogain", 0, 1), ("mix", 0, 100), ("out", -24, 12)]
TOLERANCE = 1e-4


def juce_base64_decode(text):
    """JUCE's MemoryBlock::toBase64Encoding: "SIZE." then 6 bits a character, lowest first."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    size, _, data = text.partition(".")
    out = bytearray(int(size))
    bit = 0
    for char in data:
        value = alphabet.index(char)
        for i in range(6):
            if value >> i & 1 and (bit + i) // 8 < len(out):
                out[(bit + i) // 8] |= 1 << ((bit + i) % 8)
        bit += 6
    return bytes(out)


def parameters_in(block):
    """The PARAM values of the state XML inside a block (JUCE's "VC2!" envelope, or anything
    holding it)."""
    match = re.search(rb"<KlevSaturation.*?</KlevSaturation>|<KlevSaturation[^>]*/>", block, re.S)
    if not match:
        raise SystemExit("no Klev Saturation state in the block")
    root = ET.fromstring(match.group(0))
    return {p.get("id"): float(p.get("value")) for p in root.iter("PARAM")}


def plugin_in_session(session, track):
    tree = ET.parse(session)
    for route in tree.getroot().iter("Route"):
        if route.get("name") != track:
            continue
        for processor in route.iter("Processor"):
            if processor.get("name") == "Klev Saturation":
                return processor
    raise SystemExit(f"no Klev Saturation on the track {track} in {session}")


def main():
    session, track, expected_file = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    expected = parameters_in(pathlib.Path(expected_file).read_bytes())
    processor = plugin_in_session(session, track)
    problems = []

    if processor.get("type") == "lv2":
        lv2 = processor.find("lv2")
        ttl = (session.parent / "plugins" / processor.get("id") / lv2.get("state-dir") / "state.ttl").read_text()
        encoded = re.search(r':StateString>\s*"([^"]+)"', ttl).group(1)
        saved = parameters_in(juce_base64_decode(encoded))
        controls = None
    else:
        vst3 = processor.find("vst3")
        saved = parameters_in(base64.b64decode(vst3.find("chunk").text))
        controls = [float(port.get("value")) for port in vst3.findall("Port")]

    for pid, value in expected.items():
        if abs(saved.get(pid, float("nan")) - value) > TOLERANCE:
            problems.append(f"the plug-in's state: {pid} = {saved.get(pid)}, expected {value}")
    if controls is not None:
        for index, (pid, low, high) in enumerate(RANGES):
            wanted = (expected[pid] - low) / (high - low)
            if index >= len(controls) or abs(controls[index] - wanted) > TOLERANCE:
                shown = controls[index] if index < len(controls) else None
                problems.append(f"Ardour's control {pid} = {shown}, expected {wanted:.6f}")

    if problems:
        print(f"{track}: " + "; ".join(problems))
        return 1
    print(f"{track}: the plug-in's state{' and Ardour’s controls' if controls else ''} hold the expected values")
    return 0


if __name__ == "__main__":
    sys.exit(main())
