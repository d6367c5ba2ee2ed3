#!/usr/bin/env python3
"""Checks of screen captures (binary PPM, as grim -t ppm writes them).

  ppm_check.py snow FILE WIDTH HEIGHT RRGGBB
      the capture is WIDTH x HEIGHT; each quarter of it is mostly the
      background colour RRGGBB (so the snowfall fills the output), and
      flakes (pixels much brighter than the background) show
  ppm_check.py moved A B
      the two captures differ in more than a few pixels
  ppm_check.py black FILE
      every pixel is black
  ppm_check.py sharp FILE REFERENCE
      drawn at the capture's own resolution, not magnified from half of it:
      across the flakes' pixels a pixel equals its right neighbour about as
      often at even columns as at odd ones (a nearest-neighbour 2x picture
      repeats each even column's pixel), and its edges change colour about
      as much as REFERENCE's (the same output at scale 1; a filtered 2x
      picture's edges are soft)
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    i += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[i:i + width * height * 3]
    if len(pixels) != width * height * 3:
        sys.exit(f"{path}: short pixel data")
    return width, height, pixels


def snow(path, width, height, colour):
    w, h, px = read_ppm(path)
    if (w, h) != (width, height):
        sys.exit(f"{path}: {w}x{h}, expected {width}x{height}")
    bg = tuple(int(colour[k:k + 2], 16) for k in (0, 2, 4))
    flakes = 0
    for qy in range(2):
        for qx in range(2):
            near = total = 0
            for y in range(qy * h // 2, (qy + 1) * h // 2, 3):
                row = y * w * 3
                for x in range(qx * w // 2, (qx + 1) * w // 2, 3):
                    r, g, b = px[row + x * 3:row + x * 3 + 3]
                    total += 1
                    if abs(r - bg[0]) <= 10 and abs(g - bg[1]) <= 10 and abs(b - bg[2]) <= 10:
                        near += 1
                    elif r + g + b > sum(bg) + 120:
                        flakes += 1
            if near < total * 0.4:
                sys.exit(f"{path}: quarter {qx},{qy} is {100 * near // total}% background {colour}, expected most")
    if flakes < 20:
        sys.exit(f"{path}: {flakes} flake pixels (sampled), expected flakes")
    print(f"{path}: {w}x{h}, background {colour} in every quarter, {flakes} flake pixels sampled")


def moved(a, b):
    wa, ha, pa = read_ppm(a)
    wb, hb, pb = read_ppm(b)
    if (wa, ha) != (wb, hb):
        sys.exit(f"{a}, {b}: sizes differ")
    differ = sum(1 for i in range(0, len(pa), 3 * 7) if pa[i:i + 3] != pb[i:i + 3])
    if differ < 50:
        sys.exit(f"{a}, {b}: {differ} sampled pixels differ, expected the flakes to move")
    print(f"{a}, {b}: {differ} sampled pixels differ")


def edge_energy(px, w, h):
    """Colour change between horizontal neighbours, per pixel (every other row)."""
    total = 0
    for y in range(0, h, 2):
        row = y * w * 3
        for i in range(row, row + (w - 1) * 3, 3):
            d = abs(px[i] - px[i + 3]) + abs(px[i + 1] - px[i + 4]) + abs(px[i + 2] - px[i + 5])
            if d > 30:
                total += d
    return total / (w * (h // 2))


def sharp(path, reference):
    w, h, px = read_ppm(path)
    rw, rh, rpx = read_ppm(reference)
    if (w, h) != (rw, rh):
        sys.exit(f"{path}, {reference}: sizes differ")
    # Nearest-neighbour magnification: every even column's pixel again in
    # the odd one after it.
    same = [0, 0]
    pairs = [0, 0]
    for y in range(0, h, 2):
        row = y * w * 3
        for x in range(0, w - 1):
            a = px[row + x * 3:row + x * 3 + 3]
            if sum(a) < 400:
                continue
            pairs[x % 2] += 1
            if a == px[row + x * 3 + 3:row + x * 3 + 6]:
                same[x % 2] += 1
    if min(pairs) < 500:
        sys.exit(f"{path}: too few flake pixels to judge ({pairs})")
    even, odd = same[0] / pairs[0], same[1] / pairs[1]
    if abs(even - odd) > 0.15:
        sys.exit(f"{path}: neighbours equal at {even:.2f} of even and {odd:.2f} of odd columns: magnified")
    # Filtered magnification: soft edges, far less change between neighbours
    # than the same output drawn at scale 1.
    ratio = edge_energy(px, w, h) / max(edge_energy(rpx, rw, rh), 1e-9)
    if ratio < 0.8:
        sys.exit(f"{path}: edges {ratio:.2f} as sharp as {reference}'s: magnified")
    print(f"{path}: sharp (neighbours equal at {even:.2f}/{odd:.2f} of even/odd columns, edges {ratio:.2f} of scale 1)")


def black(path):
    _, _, px = read_ppm(path)
    if any(px):
        sys.exit(f"{path}: not black")
    print(f"{path}: black")


if __name__ == "__main__":
    cmd = sys.argv[1] if len(sys.argv) > 1 else ""
    if cmd == "snow" and len(sys.argv) == 6:
        snow(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif cmd == "moved" and len(sys.argv) == 4:
        moved(sys.argv[2], sys.argv[3])
    elif cmd == "sharp" and len(sys.argv) == 4:
        sharp(sys.argv[2], sys.argv[3])
    elif cmd == "black" and len(sys.argv) == 3:
        black(sys.argv[2])
    else:
        sys.exit(__doc__)
