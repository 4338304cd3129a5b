#!/usr/bin/env python3
"""Draws the main toolbar's button pictures (32 x 32 RGBA PNG files named by
command id) and the program's own placemark icons for the icon pool (res/icon/,
named by icon) with nothing but the standard library. Run once after a change:

    python3 res/icons/makeIcons.py

Each picture is a stack of shapes; a shape is a test "is this point inside",
sampled 4 x 4 times per pixel for smooth edges.
"""
import math
import os
import struct
import zlib

SIZE = 32
SUB = 4


def png(path, pixels):
    rows = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    head = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9))
                + chunk(b"IEND", b""))


# ---- Shapes: functions of a point ----------------------------------------------


def rect(x0, y0, x1, y1, r=0.0):
    def inside(x, y):
        if r <= 0:
            return x0 <= x <= x1 and y0 <= y <= y1
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def line(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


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


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def gear(cx, cy, outer, body, hole, teeth):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if d < hole or d > outer:
            return False
        if d <= body:
            return True
        a = (math.atan2(y - cy, x - cx) / (2 * math.pi) * teeth) % 1.0
        return 0.25 < a < 0.75
    return inside


def arrow_down(cx, top, bottom, w):
    return union(rect(cx - w / 2, top, cx + w / 2, bottom - w * 1.2),
                 polygon([(cx - w * 1.6, bottom - w * 1.6), (cx + w * 1.6, bottom - w * 1.6), (cx, bottom)]))


def arrow_up(cx, top, bottom, w):
    return union(rect(cx - w / 2, top + w * 1.2, cx + w / 2, bottom),
                 polygon([(cx - w * 1.6, top + w * 1.6), (cx + w * 1.6, top + w * 1.6), (cx, top)]))


def plus(cx, cy, r, w):
    return union(rect(cx - r, cy - w / 2, cx + r, cy + w / 2), rect(cx - w / 2, cy - r, cx + w / 2, cy + r))


# ---- Colours ---------------------------------------------------------------------

DARK = (40, 48, 60)
DEVICE = (70, 96, 130)
SCREEN = (170, 220, 190)
GREEN = (46, 160, 67)
BLUE = (40, 110, 200)
SKY = (120, 180, 235)
FOLDER = (232, 180, 60)
FOLDER_DARK = (196, 140, 30)
PAPER = (250, 250, 246)
RED = (210, 50, 40)
ORANGE = (235, 130, 30)
LAND = (90, 170, 80)
BROWN = (170, 120, 70)
WHITE = (255, 255, 255)


def outlined(shape, fill, inset):
    """A shape with a dark rim: the shape in the rim's colour, then the fill
    on the part that is at least `inset` inside."""
    def shrunk(x, y):
        return all(shape(x + dx, y + dy) for dx, dy in ((inset, 0), (-inset, 0), (0, inset), (0, -inset)))
    return [(shape, DARK), (shrunk, fill)]


def photo(x0, y0, x1, y1):
    frame = rect(x0, y0, x1, y1, 1.5)
    layers = outlined(frame, SKY, 1.2)
    hills = polygon([(x0 + 1.2, y1 - 1.2), (x0 + (x1 - x0) * 0.38, y0 + (y1 - y0) * 0.45),
                     (x0 + (x1 - x0) * 0.6, y0 + (y1 - y0) * 0.7), (x0 + (x1 - x0) * 0.75, y0 + (y1 - y0) * 0.55),
                     (x1 - 1.2, y1 - 1.2)])
    layers.append((hills, LAND))
    layers.append((circle(x1 - (x1 - x0) * 0.25, y0 + (y1 - y0) * 0.3, 2.2), (250, 220, 80)))
    return layers


def pin(cx, tip, r):
    head = circle(cx, tip - r * 2.2, r)
    point = polygon([(cx - r * 0.85, tip - r * 1.7), (cx + r * 0.85, tip - r * 1.7), (cx, tip)])
    return [(union(head, point), RED), (circle(cx, tip - r * 2.2, r * 0.4), WHITE)]


ICONS = {
    # Read Device Log: the logger with the track coming down out of it.
    32998: outlined(rect(5, 2, 21, 28, 3), DEVICE, 1.3) + [(rect(8.5, 6, 17.5, 14, 1), SCREEN),
                                                         (arrow_down(24, 10, 30, 4), GREEN)],
    # Config GPS: a gear.
    32997: [(gear(16, 16, 14, 10.5, 4.5, 8), DARK), (gear(16, 16, 12.8, 9.3, 5.7, 8), (150, 160, 175))],
    # Download AGPS: a satellite, and the data coming down.
    33034: [(rect(2, 6, 8, 12), BLUE), (rect(16, 6, 22, 12), BLUE), (line(8, 9, 16, 9, 1.5), DARK),
            (rect(9.5, 5, 14.5, 13, 1), DARK), (arrow_down(23, 14, 31, 4), GREEN)],
    # Add Media From Folder.
    32999: [(polygon([(2, 8), (12, 8), (14, 11), (28, 11), (28, 27), (2, 27)]), FOLDER_DARK),
            (polygon([(2, 14), (28, 14), (28, 27), (2, 27)]), FOLDER), (circle(24, 24, 7), WHITE),
            (plus(24, 24, 5, 2.5), GREEN)],
    # Add Media From Files.
    33000: outlined(polygon([(5, 2), (19, 2), (25, 8), (25, 29), (5, 29)]), PAPER, 1.3)
    + [(polygon([(19, 2), (19, 8), (25, 8)]), DARK), (line(9, 13, 21, 13, 1.5), (160, 160, 160)),
       (line(9, 17, 21, 17, 1.5), (160, 160, 160)), (circle(24, 24, 7), WHITE), (plus(24, 24, 5, 2.5), GREEN)],
    # Shift Photo/Media Time: a clock.
    33006: [(circle(16, 16, 14), DARK), (circle(16, 16, 12.5), PAPER), (line(16, 16, 16, 7, 2.2), DARK),
            (line(16, 16, 22, 19, 2.2), DARK), (circle(16, 16, 1.8), RED)],
    # Write GPS Info into Photos: a photo with a position pin.
    33001: photo(2, 8, 26, 28) + pin(24, 22, 5),
    # Upload Photos (two services): a photo going up.
    33008: photo(2, 10, 24, 29) + [(circle(24, 9, 8), WHITE), (arrow_up(24, 2, 16, 4), BLUE)],
    33033: photo(2, 10, 24, 29) + [(circle(24, 9, 8), WHITE), (arrow_up(24, 2, 16, 4), ORANGE)],
    # View in Google Earth: a globe.
    33003: [(circle(16, 16, 14), DARK), (circle(16, 16, 12.7), BLUE),
            (polygon([(9, 7), (15, 6), (17, 11), (13, 15), (14, 20), (10, 22), (6, 15)]), LAND),
            (polygon([(19, 15), (25, 13), (27, 19), (22, 26), (19, 22)]), LAND),
            (ring(16, 16, 12.7, 0.8), SKY)],
    # Export as KMZ: a parcel with a globe on it.
    33004: [(polygon([(3, 10), (16, 4), (29, 10), (29, 24), (16, 30), (3, 24)]), DARK),
            (polygon([(4.5, 11), (16, 5.6), (27.5, 11), (16, 16.4)]), (214, 170, 120)),
            (polygon([(4.5, 12.5), (15.2, 17.6), (15.2, 28.2), (4.5, 23.2)]), BROWN),
            (polygon([(16.8, 17.6), (27.5, 12.5), (27.5, 23.2), (16.8, 28.2)]), (150, 100, 55)),
            (circle(22, 21, 4.5), BLUE), (polygon([(20, 18.5), (23, 18), (22, 21), (19.5, 22)]), LAND)],
}

# Icons of the icon pool, by icon name: the placemarks the photo matching and
# the destinations make.
POOL_ICONS = {
    # A camera: body, lens and flash.
    "camera": [(rect(3, 9, 29, 26, 3), DARK), (rect(10, 5, 19, 10, 1.5), DARK),
               (circle(16, 17.5, 6.5), (150, 160, 175)), (circle(16, 17.5, 4.5), BLUE),
               (circle(14.5, 16, 1.3), SKY), (rect(23, 11.5, 26.5, 14, 0.8), ORANGE)],
    # Media: a film strip with a play sign.
    "media": [(rect(3, 5, 29, 27, 2), DARK)]
    + [(rect(5, y, 7.5, y + 2.5), PAPER) for y in (7, 12, 17, 22)]
    + [(rect(24.5, y, 27, y + 2.5), PAPER) for y in (7, 12, 17, 22)]
    + [(rect(9.5, 7, 22.5, 25, 1), SKY), (polygon([(13, 11), (21, 16), (13, 21)]), GREEN)],
    # A destination: a flag planted on a target.
    "destination": [(circle(16, 26, 5.5), DARK), (circle(16, 26, 4.2), WHITE), (circle(16, 26, 2.4), RED),
                    (line(16, 26, 16, 3, 2), DARK),
                    (polygon([(17, 3.5), (28, 7.5), (17, 12.5)]), RED)],
}

# Pointer shapes of the raster map window (res/icons/cursor_<name>.png), white
# with a dark rim so that they show on any map; the window sets the hot spots.
_FINGERS = [rect(x, 5 + abs(i - 1.5) * 1.5, x + 4, 20, 2) for i, x in enumerate((8, 12.2, 16.4, 20.6))]
_OPEN_HAND = union(rect(8, 14, 24.6, 28, 4), polygon([(8, 18), (3, 12.5), (5.5, 10.5), (10, 15)]), *_FINGERS)
_CLOSED_HAND = union(rect(8, 12, 24.6, 27, 4), *[rect(x, 10, x + 4, 16, 2) for x in (8, 12.2, 16.4, 20.6)],
                     polygon([(8, 17), (5, 14), (7, 12), (11, 15)]))
CURSORS = {
    "hand_open": outlined(_OPEN_HAND, WHITE, 1.2),
    "hand_closed": outlined(_CLOSED_HAND, WHITE, 1.2),
    # A cross with a gap at the hot spot (16, 16).
    "cross": [(union(rect(15, 2, 17, 12), rect(15, 20, 17, 30), rect(2, 15, 12, 17), rect(20, 15, 30, 17)), DARK),
              (circle(16, 16, 1), RED)],
    # A pointing hand: one finger up, hot spot at its tip (12, 2).
    "point": outlined(union(rect(10, 2, 14.2, 18, 2), rect(10, 14, 26, 29, 4),
                            *[rect(x, 11, x + 4, 18, 2) for x in (14.2, 18.4, 22)],
                            polygon([(10, 19), (5, 14.5), (7.5, 12.5), (12, 17)])), WHITE, 1.2),
}


def render(layers):
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            r = g = b = a = 0.0
            for shape, colour in layers:
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if shape(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB):
                            hits += 1
                if not hits:
                    continue
                cover = hits / (SUB * SUB)
                # Source over what is below, premultiplied.
                r = colour[0] * cover + r * (1 - cover)
                g = colour[1] * cover + g * (1 - cover)
                b = colour[2] * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            if a > 0:
                row.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for command, layers in ICONS.items():
        png(os.path.join(here, "%d.png" % command), render(layers))
    pool = os.path.join(os.path.dirname(here), "icon")
    os.makedirs(pool, exist_ok=True)
    for name, layers in POOL_ICONS.items():
        png(os.path.join(pool, name + ".png"), render(layers))
    for name, layers in CURSORS.items():
        png(os.path.join(here, "cursor_%s.png" % name), render(layers))


if __name__ == "__main__":
    main()
