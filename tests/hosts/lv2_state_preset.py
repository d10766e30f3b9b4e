#!/usr/bin/env python3
"""Writes an LV2 preset holding a saved state block (klev-render --save-state) into a preset bundle
of its own (made if missing), for host checks of what only the state carries (the quality): the
block as the plug-in's LV2 state stores it, JUCE's base64 of the whole block, under the label.

usage: lv2_state_preset.py BUNDLE URI LABEL STATE_FILE"""
import pathlib
import re
import sys

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64_encode(data):
    """JUCE's MemoryBlock::toBase64Encoding: "SIZE." then 6 bits a character, lowest first."""
    bits = int.from_bytes(data, "little")
    chars = [ALPHABET[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6)]
    return f"{len(data)}." + "".join(chars)


def main():
    bundle, uri, label, state = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3], pathlib.Path(sys.argv[4])
    bundle.mkdir(parents=True, exist_ok=True)
    slug = re.sub(r"[^a-z0-9]+", "-", label.lower()).strip("-")
    preset = f"{uri}:preset-{slug}"
    (bundle / f"{slug}.ttl").write_text(f"""@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<{preset}>
\ta pset:Preset ;
\tlv2:appliesTo <{uri}> ;
\trdfs:label "{label}" ;
\tstate:state [
\t\t<{uri}:StateString> "{juce_base64_encode(state.read_bytes())}"
\t] .
""")
    with open(bundle / "manifest.ttl", "a") as manifest:
        manifest.write(f"\n<{preset}>\n\ta <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                       f"\t<http://lv2plug.in/ns/lv2core#appliesTo> <{uri}> ;\n"
                       f"\t<http://www.w3.org/2000/01/rdf-schema#seeAlso> <{slug}.ttl> .\n")


if __name__ == "__main__":
    main()
