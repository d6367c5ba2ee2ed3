#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into a folder per target.

  python3 fuzz/make_seeds.py OUTDIR

Seeds come from the built-in assets (resources/*.TEX, *.MSH), the asset test
fixtures (tests/fixtures/), the malformed-input fixtures
(tests/fixtures/malformed/) and a few small hand-made files of each format,
settings and command lines.
scripts/fuzz.sh --reseed merges them into fuzz/corpus/<target>/ with
libFuzzer's -merge=1, which keeps only the inputs that add coverage.
"""
import glob
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def name16(text):
    return text.encode("ascii").ljust(16, b"\0")[:16]


def array(fmt, values, capacity=None, grow=4):
    capacity = len(values) if capacity is None else capacity
    return struct.pack("<iii", capacity, grow, len(values)) + b"".join(struct.pack(fmt, v) for v in values)


def texture(width, height, depth, name="\\seed.bmp", pixels=None):
    if pixels is None:
        pixels = bytes((i * 7) & 0xFF for i in range(width * height * depth))
    return b"G\x01" + struct.pack("<iii", width, height, depth) + name16(name) + pixels


def mesh(ptype, vformat, per_vertex, vertices, indices, normals, names=("", "")):
    return (b"U\x01" + struct.pack("<iii", ptype, vformat, per_vertex) + name16(names[0]) + name16(names[1])
            + array("<f", vertices) + array("<I", indices) + array("<f", normals))


def container(image, compressed=True, header=8):
    head = bytes([header, 1, 1 if compressed else 0, 0xCC]) + struct.pack("<I", len(image))
    head += b"\0" * (header - 8)
    return head + (zlib.compress(image) if compressed else image)


def bitmap(width, height, bits, top_down=False, image_size=None, bitfields=False, info=40, seed=1):
    row = (width * bits // 8 + 3) // 4 * 4
    rows = bytearray()
    for r in range(abs(height)):
        line = bytes(((r * 31 + c * 17 + seed) & 0xFF) for c in range(width * bits // 8))
        rows += line + b"\0" * (row - len(line))
    masks = struct.pack("<III", 0x00FF0000, 0x0000FF00, 0x000000FF) if bitfields else b""
    info_size = max(info, 40)
    header = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bits,
                         3 if bitfields else 0, len(rows) if image_size is None else image_size, 2835, 2835, 0, 0)
    header += b"\0" * (info_size - 40) + masks
    offset = 14 + len(header)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + header + bytes(rows)


def unpack(data):
    if len(data) < 8:
        return None
    body = data[data[0]:]
    try:
        return zlib.decompress(body) if data[2] else body
    except zlib.error:
        return None


def main():
    out = sys.argv[1]
    seeds = {t: {} for t in ("serial_array", "settings_codec", "settings_file", "settings_round_trip",
                              "texture_image", "mesh_image", "packed_texture", "packed_mesh", "bitmap",
                              "bitmap_alpha", "cache_draw", "saver_command_line", "x11_options",
                              "render_options")}

    def add(target, name, data):
        seeds[target][name] = data

    # Built-in assets and fixtures: containers as they are, images unpacked.
    files = sorted(glob.glob(os.path.join(ROOT, "resources", "*.TEX")) +
                   glob.glob(os.path.join(ROOT, "resources", "*.MSH")) +
                   glob.glob(os.path.join(ROOT, "tests", "fixtures", "**", "*.*"), recursive=True))
    for path in files:
        if path.endswith((".py", ".txt", ".md")):
            continue
        data = open(path, "rb").read()
        # The large built-in images slow every run; their containers and a
        # few small seeds cover the same code.
        if len(data) > 64 * 1024:
            continue
        base = os.path.relpath(path, ROOT).replace(os.sep, "_")
        upper = path.upper()
        if upper.endswith((".TEX", ".MSH")):
            kind = "texture" if upper.endswith(".TEX") else "mesh"
            add("packed_" + kind, base, data)
            add("cache_draw", base, data)
            image = unpack(data)
            if image is not None and len(image) <= 64 * 1024:
                add(kind + "_image", base, image)
                if kind == "mesh" and len(image) > 46:
                    add("serial_array", base, image[46:])
        elif upper.endswith(".BMP"):
            add("bitmap", base, data)
            add("cache_draw", base, data)

    # Arrays: empty, capacity above count, every element size.
    add("serial_array", "empty", array("<f", []))
    add("serial_array", "cap8_count5", array("<f", [1.5 * i for i in range(5)], capacity=8))
    add("serial_array", "bytes", struct.pack("<iii", 40, 4, 40) + bytes(range(40)))

    # Textures: both depths, a 0 x 0 image, a 16-character name.
    add("texture_image", "rgb_3x2", texture(3, 2, 3))
    add("texture_image", "rgba_2x2", texture(2, 2, 4))
    add("texture_image", "empty", texture(0, 0, 0))
    add("texture_image", "long_name", texture(1, 1, 3, name="\\sixteen_chars.b"))
    tri = mesh(1, 1, 3, [0, 0, 0, 1, 0, 0, 0, 1, 0], [0, 1, 2], [0, 0, 1])
    quad = mesh(4, 4, 8, [float(i % 5) for i in range(32)], [0, 1, 2, 3], [0, 0, 1], names=("sky.tex", ""))
    strip = mesh(2, 3, 6, [float(i) for i in range(24)], [0, 1, 2, 3], [0, 0, 1, 0, 0, 1])
    add("mesh_image", "triangle", tri)
    add("mesh_image", "quad_named", quad)
    add("mesh_image", "strip", strip)
    add("mesh_image", "empty", mesh(0, 0, 0, [], [], []))
    for name, image in (("rgb", texture(3, 2, 3)), ("rgba", texture(2, 2, 4))):
        add("packed_texture", name, container(image))
        add("packed_texture", name + "_plain", container(image, compressed=False))
        add("cache_draw", "packed_" + name, container(image))
    add("packed_texture", "header12", container(texture(1, 1, 3), header=12))
    for name, image in (("triangle", tri), ("quad", quad), ("strip", strip)):
        add("packed_mesh", name, container(image))
        add("packed_mesh", name + "_plain", container(image, compressed=False))
        add("cache_draw", "mesh_" + name, container(image))

    # Bitmaps: 24 and 32 bits, padded rows, top-down, bit fields, v5 header,
    # image size 0.
    bitmaps = {
        "rgb_3x2": bitmap(3, 2, 24),
        "rgb_top_down": bitmap(5, 3, 24, top_down=True),
        "rgba_2x2": bitmap(2, 2, 32),
        "bitfields": bitmap(2, 2, 32, bitfields=True),
        "v5_header": bitmap(3, 1, 24, info=124),
        "size0": bitmap(4, 2, 24, image_size=0),
    }
    for name, data in bitmaps.items():
        add("bitmap", name, data)
        add("cache_draw", "bmp_" + name, data)
    sep = b"\n--alpha--\n"
    add("bitmap_alpha", "pair", bitmap(3, 2, 24) + sep + bitmap(3, 2, 24, seed=9))
    add("bitmap_alpha", "pair_rgba_alpha", bitmap(2, 2, 24) + sep + bitmap(2, 2, 32, seed=5))
    add("bitmap_alpha", "pair_other_size", bitmap(2, 2, 24) + sep + bitmap(3, 2, 24))
    add("bitmap_alpha", "self", bitmap(4, 3, 24))

    # Settings: registry type and room bytes, then the value.
    add("settings_codec", "integer", bytes([0, 255]) + struct.pack("<i", 100))
    add("settings_codec", "negative", bytes([0, 255]) + struct.pack("<i", -25))
    add("settings_codec", "text", bytes([1, 255]) + b"1024x768x32 60Hz\0")
    add("settings_codec", "text_no_nul", bytes([1, 19]) + b"Current Resolution")
    add("settings_codec", "other", bytes([2, 255]) + b"\x01\x02\x03\x04")
    add("settings_file", "defaults",
        b'000_000=1\n000_001=0\n000_002=1\n000_003=100\n000_004="Current Resolution"\n'
        b'000_100=80\n000_101=90\n000_102=100\n000_103=2\n000_104=3\n000_105=3\n')
    add("settings_file", "mixed",
        b'000_000="text"\r\n000_003=-2147483648\n000_004=1920\n000_004="1920x1080x32 60Hz"\n'
        b'000_104=4294967295\nbad line\n000_100="a\\"b\\\\c\\n"\n')

    # Settings round trip: an earlier file (2-byte length, then its bytes), the
    # eleven settings, then values of our own (fuzz/settings_round_trip_fuzzer.cpp).
    def saver(priority=1, fps=0, mouse=1, factor=1.0, mode=b"Current Resolution",
              colour=(0.8, 0.9, 1.0), speed=2, big=3, small=3):
        return (struct.pack("<IIif", priority, fps, mouse, factor) + bytes([len(mode)]) + mode +
                struct.pack("<fffiII", *colour, speed, big, small))

    def own_integer(name, value):
        return bytes([(len(name) - 1) << 1]) + name[2:] + struct.pack("<I", value)

    def own_text(name, text):
        return bytes([((len(name) - 1) << 1) | 1]) + name[2:] + struct.pack("<H", len(text)) + text

    earlier = b'# kept\n000_004="1024x768x32 60Hz"\nx_other=7\n000_100=bad\n'
    add("settings_round_trip", "defaults", b"\0\0" + saver())
    add("settings_round_trip", "mode_and_far_values",
        b"\0\0" + saver(priority=3, fps=1, mouse=-1, factor=6905551.0, mode=b"1920x1080x32 60Hz",
                        colour=(0.1, 1e30, -0.0), speed=-7, big=0xFFFFFFFF, small=5))
    add("settings_round_trip", "earlier_file",
        struct.pack("<H", len(earlier)) + earlier + saver(mode=b'a "quoted" \\ text\t\x01\xe9'))
    add("settings_round_trip", "own_values",
        b"\0\0" + saver() + own_integer(b"x_count", 4000000000) +
        own_text(b"x_text", b'line\nbreak "q" \\x41 \x7f\xff') + own_text(b"x_empty", b""))

    # Command lines: Frostel.scr's text; frostel's and frostel-render's
    # arguments separated by NUL bytes.
    for name, text in (("full_screen", b"/s"), ("preview", b"/p 1234"), ("preview_colon", b"-L:66002"),
                       ("configure_owner", b"/c:-2147483647"), ("configure", b""), ("password", b"/A 12"),
                       ("unknown", b"/save"), ("blanks", b" \t/S \r\n")):
        add("saver_command_line", name, text)
    for name, args in (("own_window", []),
                       ("root_settings", [b"-root", b"-speed", b"fast", b"--small-flakes=a-bunch",
                                          b"-big-flakes", b"0", b"-background-color", b"#0a1430", b"-fps"]),
                       ("window_id", [b"-window-id", b"0x1e00007", b"-geometry", b"640x480+10+20",
                                      b"-display", b":0", b"-save"]),
                       ("environment", [b"XSCREENSAVER_WINDOW=0x200001", b"-print-settings",
                                        b"--show-framerate=off", b"-background-colour", b"0.5,1,0.25"]),
                       ("bad_environment", [b"XSCREENSAVER_WINDOW=nope", b"-root", b"-hide-framerate", b"-h"]),
                       ("refused", [b"-speed", b"warp"])):
        add("x11_options", name, b"\0".join(args))
    for name, args in (("defaults", []),
                       ("all", [b"--width", b"1920", b"--height", b"1080", b"--seed", b"4294967295",
                                b"--frames", b"3", b"--skip", b"10", b"--step", b"0.0166667", b"--speed", b"4",
                                b"--small-flakes", b"5", b"--big-flakes", b"0", b"--background", b"#0A1430",
                                b"--frame-rate", b"--output", b"out/frame", b"--timing"]),
                       ("short_names", [b"-o", b"x", b"-h"]),
                       ("refused", [b"--width", b"0"])):
        add("render_options", name, b"\0".join(args))

    for target, files in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
