#!/usr/bin/env python3
"""Draws the rating pictures of the destination lists (60 x 12 RGBA PNG files):
Rating_0.png to Rating_5.png show as many gold stars as the rating, the rest
as grey outlines; PriceRating_0.png to PriceRating_5.png the same with green
coins. Nothing but the standard library. Run once after a change:

    python3 res/Res/makeRatings.py

Each picture is five 12 x 12 slots; a slot's shape is a test "is this point
inside", sampled 4 x 4 times per pixel for smooth edges.
"""
import math
import os
import struct
import zlib

WIDTH, HEIGHT, SLOT, SUB = 60, 12, 12, 4
GOLD, GREEN, GREY = (240, 170, 0), (40, 150, 60), (175, 175, 175)


def png(path, pixels):
    rows = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b""))


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def star(cx, cy, outer, inner):
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(points)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def slot_shape(kind, cx, filled):
    if kind == "star":
        outer = star(cx, 6.4, 5.6, 2.3)
        return outer if filled else minus(outer, star(cx, 6.6, 3.9, 1.5))
    coin = circle(cx, 6, 5.0)
    if filled:
        return minus(coin, lambda x, y: abs(x - cx) <= 0.8 and abs(y - 6) <= 3.0)
    return minus(coin, circle(cx, 6, 3.8))


def render(kind, rating, colour):
    shapes = [(slot_shape(kind, SLOT * i + 6, i < rating), colour if i < rating else GREY) for i in range(5)]
    pixels = []
    for py in range(HEIGHT):
        row = []
        for px in range(WIDTH):
            shape, rgb = shapes[px // SLOT]
            hits = sum(1 for sy in range(SUB) for sx in range(SUB)
                       if shape(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB))
            row.append(rgb + (round(255 * hits / (SUB * SUB)),) if hits else (0, 0, 0, 0))
        pixels.append(row)
    return pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for rating in range(6):
        png(os.path.join(here, "Rating_%d.png" % rating), render("star", rating, GOLD))
        png(os.path.join(here, "PriceRating_%d.png" % rating), render("coin", rating, GREEN))


if __name__ == "__main__":
    main()
