#!/usr/bin/env python3
"""Draws resources/logo.png: the Klev Saturation logo, 360 x 360 RGBA, in the plug-in's palette.

A dark disc with a cyan rim, a soft-clipping transfer curve across it and a cream dot where the curve
bends. Pure standard library (zlib + struct), 3 x 3 supersampling for smooth edges. Run it from the
project root; it overwrites the PNG.
"""
import math
import struct
import zlib

SIZE = 360
SS = 3  # supersampling per axis

BG = (16, 19, 28)
PANEL = (24, 29, 42)
CYAN = (25, 240, 216)
CREAM = (247, 236, 210)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def curve_y(x):
    """The logo's transfer curve in unit coordinates (-1..1)."""
    return math.tanh(2.6 * x) * 0.62


def distance_to_curve(px, py):
    best = 1e9
    for i in range(-60, 61):
        x = i / 60.0 * 0.78
        d = math.hypot(px - x, py - curve_y(x))
        best = min(best, d)
    return best


def sample(px, py):
    """Colour and alpha of one point, px and py in -1..1 (y up)."""
    r = math.hypot(px, py)
    if r > 0.985:
        return (0, 0, 0), 0.0
    if r > 0.93:
        return CYAN, 1.0
    # Disc: lighter towards the top-left.
    t = min(1.0, max(0.0, 0.5 + 0.5 * (py - px) * 0.7))
    colour = mix(BG, PANEL, t)
    if r > 0.88:
        colour = mix(colour, CYAN, 0.18)
    # Faint grid lines: the axes of a transfer plot.
    if abs(px) < 0.006 or abs(py) < 0.006:
        colour = mix(colour, CREAM, 0.18)
    return colour, 1.0


def render():
    # Distances to the curve are costly: sample them on a coarse grid and reuse per pixel.
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            cx = (x + 0.5) / SIZE * 2 - 1
            cy = 1 - (y + 0.5) / SIZE * 2
            near_curve = abs(cx) < 0.85 and abs(cy - curve_y(max(-0.78, min(0.78, cx)))) < 0.2
            for sy in range(SS):
                for sx in range(SS):
                    px = (x + (sx + 0.5) / SS) / SIZE * 2 - 1
                    py = 1 - (y + (sy + 0.5) / SS) / SIZE * 2
                    colour, alpha = sample(px, py)
                    if alpha > 0 and near_curve:
                        d = distance_to_curve(px, py)
                        if d < 0.028:
                            colour = CYAN
                        elif d < 0.11:
                            colour = mix(colour, CYAN, 0.35 * (1 - (d - 0.028) / 0.082) ** 2)
                    knee = math.hypot(px - 0.36, py - curve_y(0.36))
                    if alpha > 0 and knee < 0.055:
                        colour = CREAM
                    acc[0] += colour[0] * alpha
                    acc[1] += colour[1] * alpha
                    acc[2] += colour[2] * alpha
                    acc[3] += alpha
            n = SS * SS
            a = acc[3] / n
            if acc[3] > 0:
                rgb = [int(round(acc[i] / acc[3])) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [int(round(a * 255))])
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_png("resources/logo.png", render())
