#!/usr/bin/env python3
"""Gives an NSIS uninstaller a version resource of its own.

    uninstaller_version.py UNINSTALLER DESCRIPTION ORIGINAL_FILENAME

makensis writes the uninstaller with the installer's version resource (NSIS
has no keys for the uninstaller alone); its !uninstfinalize runs this on the
finished file. The strings FileDescription and OriginalFilename of every
string table are replaced and the resource is written back in its place
(the new one must not be longer), then the check sums that cover it are made
right again: NSIS's CRC32 of the file after its first 512 bytes, stored
after its data, and the PE header's check sum where there is one.
"""
import struct
import sys
import zlib

FIRST_HEADER_SIGNATURE = struct.pack("<I", 0xDEADBEEF) + b"NullsoftInst"
FH_FLAGS_NO_CRC = 4
RT_VERSION = 16


class Damaged(Exception):
    pass


def u16(data, offset):
    if offset < 0 or offset + 2 > len(data):
        raise Damaged("offset %d is past the end" % offset)
    return struct.unpack_from("<H", data, offset)[0]


def u32(data, offset):
    if offset < 0 or offset + 4 > len(data):
        raise Damaged("offset %d is past the end" % offset)
    return struct.unpack_from("<I", data, offset)[0]


def align4(n):
    return (n + 3) & ~3


def sections(data):
    pe = u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise Damaged("no PE header")
    coff = pe + 4
    count = u16(data, coff + 2)
    optional = coff + 20
    optional_size = u16(data, coff + 16)
    magic = u16(data, optional)
    if magic == 0x20B:
        directories = optional + 112
    elif magic == 0x10B:
        directories = optional + 96
    else:
        raise Damaged("unknown optional header 0x%x" % magic)
    if u32(data, directories - 4) < 3:
        raise Damaged("no resource directory")
    resource_rva = u32(data, directories + 2 * 8)
    table = optional + optional_size
    result = []
    for i in range(count):
        entry = table + 40 * i
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", data, entry + 8)
        result.append((virtual_address, max(virtual_size, raw_size), raw_pointer, raw_size))
    return optional, resource_rva, result


def file_offset(layout, rva):
    for virtual_address, size, raw_pointer, raw_size in layout:
        if virtual_address <= rva < virtual_address + size:
            if rva - virtual_address >= raw_size:
                raise Damaged("RVA 0x%x is not in the file" % rva)
            return raw_pointer + rva - virtual_address
    raise Damaged("RVA 0x%x is in no section" % rva)


def version_data_entry(data, layout, resource_rva):
    """The file offset of the RT_VERSION resource's data entry."""
    root = file_offset(layout, resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            yield name, target

    def subdirectory(target):
        if not target & 0x80000000:
            raise Damaged("a resource leaf where a directory belongs")
        return root + (target & 0x7FFFFFFF)

    for name, target in entries(root):
        if name == RT_VERSION:
            for _, by_name in entries(subdirectory(target)):
                for _, by_language in entries(subdirectory(by_name)):
                    if by_language & 0x80000000:
                        raise Damaged("a resource directory where a leaf belongs")
                    return root + by_language
    raise Damaged("no version resource")


def parse(block, offset, end):
    """One node of VS_VERSIONINFO: (key, type, value length, value, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", block, offset)
    node_end = offset + length
    if length < 6 or node_end > end:
        raise Damaged("a version node runs past its parent")
    key_end = offset + 6
    while key_end + 1 < node_end and block[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = block[offset + 6:key_end].decode("utf-16-le")
    position = align4(key_end + 2)
    value_bytes = value_length * 2 if value_type == 1 else value_length
    value = bytes(block[position:min(position + value_bytes, node_end)])
    position = align4(position + value_bytes)
    children = []
    while position + 6 <= node_end:
        child, position = parse(block, position, node_end)
        children.append(child)
        position = align4(position)
    return [key, value_type, value_length, value, children], node_end


def build(node):
    key, value_type, value_length, value, children = node
    body = key.encode("utf-16-le") + b"\0\0"
    body += b"\0" * (align4(6 + len(body)) - 6 - len(body))
    body += value
    for child in children:
        body += b"\0" * (align4(6 + len(body)) - 6 - len(body))
        body += build(child)
    return struct.pack("<HHH", 6 + len(body), value_length, value_type) + body


def replace_strings(node, replacements):
    key, _, _, _, children = node
    if key == "StringFileInfo":
        for table in children:
            for string in table[4]:
                if string[0] in replacements:
                    text = replacements[string[0]] + "\0"
                    string[1], string[2], string[3] = 1, len(text), text.encode("utf-16-le")
    for child in children:
        replace_strings(child, replacements)


def pe_check_sum(data, field):
    total = 0
    for i in range(0, len(data) - 1, 2):
        if field <= i < field + 4:
            continue
        total += data[i] | data[i + 1] << 8
        total = (total & 0xFFFF) + (total >> 16)
    if len(data) % 2:
        total += data[-1]
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def nsis_crc_position(data):
    """Where NSIS keeps its CRC32 (None when the file has none)."""
    for offset in range(512, len(data) - 28, 512):
        if data[offset + 4:offset + 20] == FIRST_HEADER_SIGNATURE:
            flags = u32(data, offset)
            following = u32(data, offset + 24)
            if flags & FH_FLAGS_NO_CRC:
                return None
            position = offset + following - 4
            if position < 512 or position + 4 > len(data):
                raise Damaged("the NSIS data runs past the end")
            return position
    raise Damaged("no NSIS first header")


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: uninstaller_version.py UNINSTALLER DESCRIPTION ORIGINAL_FILENAME\n")
        return 2
    path, description, original_name = argv[1:]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    try:
        crc_position = nsis_crc_position(data)
        if crc_position is not None and u32(data, crc_position) != zlib.crc32(data[512:crc_position]):
            raise Damaged("its NSIS CRC does not hold before the change")
        optional, resource_rva, layout = sections(data)
        entry = version_data_entry(data, layout, resource_rva)
        rva, size = struct.unpack_from("<II", data, entry)
        start = file_offset(layout, rva)
        if start + size > len(data):
            raise Damaged("the version resource runs past the end")
        root, _ = parse(data, start, start + size)
        if root[0] != "VS_VERSION_INFO":
            raise Damaged("the version resource is no VS_VERSION_INFO")
        replace_strings(root, {"FileDescription": description, "OriginalFilename": original_name})
        block = build(root)
        if len(block) > size:
            raise Damaged("the new version resource (%d bytes) does not fit in the old one's %d" % (len(block), size))
        data[start:start + size] = block + b"\0" * (size - len(block))
        struct.pack_into("<I", data, entry + 4, len(block))
        if crc_position is not None:
            struct.pack_into("<I", data, crc_position, zlib.crc32(data[512:crc_position]))
        check_sum_field = optional + 64
        if u32(data, check_sum_field) != 0:
            struct.pack_into("<I", data, check_sum_field, pe_check_sum(data, check_sum_field))
    except (Damaged, struct.error, UnicodeDecodeError) as error:
        sys.stderr.write("uninstaller_version.py: %s: %s\n" % (path, error))
        return 1
    with open(path, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
