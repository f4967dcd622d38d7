#!/usr/bin/env python3
"""Gives a TrueType/OpenType font a family name of its own.

The program's icon face must not share its family name with a font the system
may have installed: Qt then picks one of the fonts of that name, and may pick
the system's compressed copy, which it inflates on every start. This rewrites
the Windows-platform name records of the family (1), unique id (3), full name
(4) and PostScript name (6), and the typographic family (16) when present, then
lays the tables out again with fresh checksums.
Usage: rename_font_family.py IN.ttf OUT.ttf NEW_FAMILY
"""
import struct
import sys


def checksum(data: bytes) -> int:
    padded = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF


def read_tables(font: bytes):
    (_version, count) = struct.unpack(">IH", font[:6])
    tables = []
    for i in range(count):
        tag, _sum, offset, length = struct.unpack(">4sIII", font[12 + 16 * i : 28 + 16 * i])
        tables.append((offset, tag, font[offset : offset + length]))
    return font[:4], [(tag, data) for _offset, tag, data in sorted(tables)]


def rename(name_table: bytes, family: str) -> bytes:
    fmt, count, _storage = struct.unpack(">HHH", name_table[:6])
    if fmt != 0:
        raise ValueError("only name table format 0 is handled")
    replaced = {1: family, 3: family, 4: family, 6: family.replace(" ", ""), 16: family}
    records, strings = [], b""
    for i in range(count):
        platform, encoding, language, name_id, length, offset = struct.unpack(
            ">6H", name_table[6 + 12 * i : 18 + 12 * i])
        text = name_table[_storage + offset : _storage + offset + length]
        if platform == 3 and name_id in replaced:
            text = replaced[name_id].encode("utf-16-be")
        elif name_id in replaced and platform != 3:
            raise ValueError("a name record of platform %d would keep the old name" % platform)
        records.append(struct.pack(">6H", platform, encoding, language, name_id, len(text), len(strings)))
        strings += text
    header = struct.pack(">HHH", 0, count, 6 + 12 * count)
    return header + b"".join(records) + strings


def build(version: bytes, tables):
    """The font file, and where each table starts in it."""
    count = len(tables)
    power = 1
    while power * 2 <= count:
        power *= 2
    entry_selector = power.bit_length() - 1
    search_range = power * 16
    head = version + struct.pack(">HHHH", count, search_range, entry_selector, count * 16 - search_range)
    at = len(head) + 16 * count
    offsets, body = {}, b""
    for tag, data in tables:  # the tables keep their order in the file
        offsets[tag] = at + len(body)
        body += data + b"\0" * (-len(data) % 4)
    directory = b"".join(struct.pack(">4sIII", tag, checksum(data), offsets[tag], len(data))
                         for tag, data in sorted(tables))  # the directory is sorted by tag
    return head + directory + body, offsets


def main() -> None:
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, target, family = sys.argv[1:]
    version, tables = read_tables(open(source, "rb").read())
    out = []
    for tag, data in tables:
        if tag == b"name":
            data = rename(data, family)
        if tag == b"head":
            data = data[:8] + b"\0\0\0\0" + data[12:]  # checkSumAdjustment, set below
        out.append((tag, data))
    font, offsets = build(version, out)
    head_offset = offsets[b"head"]
    adjustment = (0xB1B0AFBA - checksum(font)) & 0xFFFFFFFF
    font = font[: head_offset + 8] + struct.pack(">I", adjustment) + font[head_offset + 12 :]
    open(target, "wb").write(font)


if __name__ == "__main__":
    main()
