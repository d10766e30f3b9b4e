#!/usr/bin/env python3
"""WAV files for the host checks, with the standard library alone (hosts write mono files per
channel; klev-render reads and writes stereo ones).

  wavtool.py join LEFT.wav RIGHT.wav -o STEREO.wav [--scale S]
      two mono files into one stereo 32-bit float file, the samples times S (default 1: as
      they are)
  wavtool.py compare EXPECTED.wav ACTUAL.wav [ACTUAL_RIGHT.wav] [--lag N | --find-lag]
                     [--tolerance T] [--frames F]
      ACTUAL[n + N] against EXPECTED[n], channel by channel, over the samples both hold; prints
      the largest difference and fails (status 1) above T (default 0: bit for bit); with
      --find-lag, the lag is found first (a host that delays by its own buffering, by an amount
      of its own)
"""
import argparse
import struct
import sys


def read(path):
    """The channels of a WAV file as lists of floats (integers scaled to -1..1)."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:  # extensible: the real tag opens the sub-format GUID
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, bits)
        elif chunk == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit(f"{path}: no format or no audio")
    tag, channels, bits = fmt
    width = bits // 8
    count = len(samples) // width
    if tag == 3 and bits == 32:
        values = struct.unpack(f"<{count}f", samples[:count * 4])
    elif tag == 3 and bits == 64:
        values = struct.unpack(f"<{count}d", samples[:count * 8])
    elif tag == 1 and bits in (16, 24, 32):
        scale = float(1 << (bits - 1))
        values = [int.from_bytes(samples[i:i + width], "little", signed=True) / scale
                  for i in range(0, count * width, width)]
    else:
        raise SystemExit(f"{path}: format {tag} with {bits} bits is not read here")
    return [list(values[c::channels]) for c in range(channels)]


def write_float(path, channels):
    frames = min(len(c) for c in channels)
    interleaved = [channels[c][n] for n in range(frames) for c in range(len(channels))]
    body = struct.pack(f"<{len(interleaved)}f", *interleaved)
    fmt = struct.pack("<HHIIHH", 3, len(channels), 48000, 48000 * 4 * len(channels), 4 * len(channels), 32)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"data" + struct.pack("<I", len(body)) + body)


def find_lag(expected, actual):
    """The lag at which ACTUAL holds EXPECTED: the first clearly audible samples lined up, then
    the best match within 256 samples of that."""
    peak = max(abs(x) for x in expected[0])
    first = lambda channel: next((n for n, x in enumerate(channel) if abs(x) > 0.1 * peak), None)
    e, a = first(expected[0]), first(actual[0])
    if e is None or a is None:
        return 0
    window = range(e, min(e + 4096, len(expected[0])))
    candidates = [lag for lag in range(a - e - 256, a - e + 257)
                  if lag >= 0 and window.stop + lag <= len(actual[0])]
    return min(candidates, key=lambda lag: max(abs(actual[0][n + lag] - expected[0][n]) for n in window),
               default=0)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    join = sub.add_parser("join")
    join.add_argument("left")
    join.add_argument("right")
    join.add_argument("-o", "--output", required=True)
    join.add_argument("--scale", type=float, default=1.0)
    compare = sub.add_parser("compare")
    compare.add_argument("expected")
    compare.add_argument("actual", nargs="+")
    compare.add_argument("--lag", type=int, default=0)
    compare.add_argument("--tolerance", type=float, default=0.0)
    compare.add_argument("--find-lag", action="store_true")
    compare.add_argument("--frames", type=int, default=0, help="compare only this many (0: all)")
    args = parser.parse_args()

    if args.command == "join":
        channels = read(args.left)[:1] + read(args.right)[:1]
        write_float(args.output, [[x * args.scale for x in c] for c in channels])
        return 0

    expected = read(args.expected)
    actual = [c for path in args.actual for c in read(path)]
    if len(actual) != len(expected):
        raise SystemExit(f"{len(actual)} channels against {len(expected)}")
    if args.find_lag:
        args.lag = find_lag(expected, actual)
    # A host renders as many samples as it is given: a shorter file is a render cut short (a lag
    # moves the end out of the file, not away).
    if args.frames == 0 and len(actual[0]) < len(expected[0]):
        print(f"the render holds {len(actual[0])} samples, {len(expected[0])} expected")
        return 1
    frames = min(len(expected[0]), len(actual[0]) - args.lag)
    if args.frames > 0:
        frames = min(frames, args.frames)
    worst = max(abs(a[n + args.lag] - e[n]) for e, a in zip(expected, actual) for n in range(frames))
    peak = max(abs(x) for e in expected for x in e[:frames])
    print(f"{frames} samples compared at lag {args.lag}: largest difference {worst:.3g} (signal peak {peak:.3g})")
    if frames < 1000 or peak == 0.0:
        print("too little signal to compare")
        return 1
    return 0 if worst <= args.tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
