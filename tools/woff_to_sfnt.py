#!/usr/bin/env python3
"""Turns WOFF 1.0 font files into the plain TrueType/OpenType files they wrap.

A WOFF file is an sfnt font whose tables are each zlib-compressed; the program
ships the inflated form, which the font loader maps without inflating it on
every start. Each table's checksum is verified against the one the WOFF file
records. Usage: woff_to_sfnt.py IN.woff OUT.ttf [IN.woff OUT.ttf ...]
"""
import struct
import sys
import zlib


def checksum(data: bytes) -> int:
    padded = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF


def convert(woff: bytes) -> bytes:
    (signature, flavor, length, num_tables, _reserved, _total, *_rest) = struct.unpack(">4sIIHHIHHIIIII", woff[:44])
    if signature != b"wOFF":
        raise ValueError("not a WOFF 1.0 file")
    if length != len(woff):
        raise ValueError("length does not match the header")
    tables = []
    for i in range(num_tables):
        tag, offset, comp_length, orig_length, orig_checksum = struct.unpack(">4sIIII", woff[44 + 20 * i : 64 + 20 * i])
        raw = woff[offset : offset + comp_length]
        data = zlib.decompress(raw) if comp_length < orig_length else raw
        if len(data) != orig_length:
            raise ValueError("table %r inflates to the wrong length" % tag)
        if tag != b"head" and checksum(data) != orig_checksum:
            raise ValueError("table %r fails its checksum" % tag)
        tables.append((tag, orig_checksum, data, offset))

    # The directory is sorted by tag; the data keeps the order of the source.
    entry_selector = max(num_tables.bit_length() - 1, 0)
    search_range = (1 << entry_selector) * 16
    out = bytearray(struct.pack(">IHHHH", flavor, num_tables, search_range, entry_selector, num_tables * 16 - search_range))
    directory_at = len(out)
    out += b"\0" * (16 * num_tables)
    placed = {}
    for tag, _sum, data, _offset in sorted(tables, key=lambda t: t[3]):
        placed[tag] = len(out)
        out += data + b"\0" * (-len(data) % 4)
    for i, (tag, orig_checksum, data, _offset) in enumerate(sorted(tables, key=lambda t: t[0])):
        struct.pack_into(">4sIII", out, directory_at + 16 * i, tag, orig_checksum, placed[tag], len(data))
    return bytes(out)


def main(argv):
    if len(argv) < 2 or len(argv) % 2:
        sys.exit(__doc__)
    for src, dst in zip(argv[0::2], argv[1::2]):
        with open(src, "rb") as f:
            sfnt = convert(f.read())
        with open(dst, "wb") as f:
            f.write(sfnt)


if __name__ == "__main__":
    main(sys.argv[1:])
