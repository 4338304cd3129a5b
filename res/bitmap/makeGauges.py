#!/usr/bin/env python3
"""Draws the dial pictures of the speed and compass gauges (RGBA PNG files)
with nothing but the standard library. Run once after a change:

    python3 res/bitmap/makeGauges.py

speedo65.png and speedo140.png are 206 x 206 with ticks over a clockwise
sweep of 260 degrees from the lower left; compass2.png is 202 x 202 with the
four cardinal marks. Edges are smoothed by 3 x 3 samples per pixel.
"""
import math
import os
import struct
import zlib

SUB = 3


def png(path, size, pixels):
    rows = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b""))


def render(size, shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b, a)), painted in order."""
    pixels = []
    c = size / 2.0
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB - c
                    y = c - (py + (sy + 0.5) / SUB)
                    col = (0, 0, 0, 0)
                    for inside, colour in shapes:
                        if inside(x, y):
                            col = colour
                    a = col[3] / 255.0
                    acc[0] += col[0] * a
                    acc[1] += col[1] * a
                    acc[2] += col[2] * a
                    acc[3] += a
            n = SUB * SUB
            alpha = acc[3] / n
            if alpha > 0:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(alpha * 255)),))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def ring(r0, r1):
    return lambda x, y: r0 * r0 <= x * x + y * y <= r1 * r1


def tick(angle_deg, r0, r1, half_width):
    a = math.radians(angle_deg)
    ux, uy = math.cos(a), math.sin(a)

    def inside(x, y):
        along = x * ux + y * uy
        across = -x * uy + y * ux
        return r0 <= along <= r1 and abs(across) <= half_width
    return inside


def speedo(path, steps):
    size = 206
    shapes = [(ring(0, 102), (40, 44, 52, 255)), (ring(96, 102), (150, 155, 165, 255))]
    for i in range(steps * 2 + 1):
        major = i % 2 == 0
        angle = 220 - 260.0 * i / (steps * 2)
        shapes.append((tick(angle, 80 if major else 86, 94, 1.6 if major else 0.9), (235, 235, 235, 255)))
    shapes.append((ring(0, 6), (90, 90, 90, 255)))
    png(path, size, render(size, shapes))


def compass(path):
    size = 202
    shapes = [(ring(0, 100), (245, 245, 240, 255)), (ring(94, 100), (60, 60, 70, 255))]
    for i in range(72):
        angle = i * 5.0
        major = i % 18 == 0
        shapes.append((tick(angle, 78 if major else 86, 93, 1.8 if major else 0.7), (60, 60, 70, 255)))
    shapes.append((ring(0, 5), (60, 60, 70, 255)))
    png(path, size, render(size, shapes))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    speedo(os.path.join(here, "speedo65.png"), 13)
    speedo(os.path.join(here, "speedo140.png"), 13)
    compass(os.path.join(here, "compass2.png"))
