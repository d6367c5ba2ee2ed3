#!/usr/bin/env python3
"""Writes frostel.ico: one 32 x 32 image of 16 colours (4 bits per pixel),
a white six-armed snowflake on a round blue field, transparent around it.

    python3 resources/make_icon.py resources/frostel.ico
"""
import math
import struct
import sys

SIZE = 32
# The standard 16-colour palette, as (blue, green, red, 0).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255),
    (255, 255, 255),
]  # (red, green, blue)
BLACK, NAVY, SILVER, BLUE, CYAN, WHITE = 0, 4, 7, 12, 14, 15


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def flake_segments(cx, cy):
    segments = []
    for arm in range(6):
        a = math.radians(90 + arm * 60)
        ux, uy = math.cos(a), -math.sin(a)
        tip = (cx + ux * 12.5, cy + uy * 12.5)
        segments.append(((cx, cy), tip))
        for along, length in ((6.0, 4.0), (9.5, 2.5)):
            bx, by = cx + ux * along, cy + uy * along
            for side in (-1, 1):
                b = a + side * math.radians(55)
                segments.append(((bx, by), (bx + math.cos(b) * length, by - math.sin(b) * length)))
    return segments


def pixels():
    cx = cy = (SIZE - 1) / 2.0
    segments = flake_segments(cx, cy)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            r = math.hypot(x - cx, y - cy)
            if r > 15.6:
                row.append(None)  # transparent
                continue
            d = min(segment_distance(x, y, *a, *b) for a, b in segments)
            if d < 0.55:
                row.append(WHITE)
            elif d < 0.95:
                row.append(CYAN)
            elif r > 14.6:
                row.append(NAVY)
            else:
                row.append(BLUE if r < 9 else NAVY)
        rows.append(row)
    return rows


def icon_bytes():
    rows = pixels()
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bottom-up
        for x in range(0, SIZE, 2):
            hi = row[x] if row[x] is not None else BLACK
            lo = row[x + 1] if row[x + 1] is not None else BLACK
            colour.append((hi << 4) | lo)
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if row[x] is None else 0)
        mask += struct.pack(">I", bits)  # 32 pixels: one 4-byte row
    image = header + palette + bytes(colour) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "frostel.ico"
    with open(out, "wb") as f:
        f.write(icon_bytes())
