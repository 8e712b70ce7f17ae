#!/usr/bin/env python3
"""Packs published text-mapping tables into the engine's compact form.

Usage: pack_text_maps.py cid-to-unicode SOURCE OUTPUT
       pack_text_maps.py unicode-map SOURCE OUTPUT

cid-to-unicode: SOURCE is a CID-to-Unicode table as the PDF library reads it
(one hexadecimal Unicode value a line, the line number being the CID; 0 for a
CID without a character). OUTPUT is a zlib stream of one u32 a CID, in CID
order.

unicode-map: SOURCE is a Unicode map (lines "U CODE" or "U0 U1 CODE": the
characters U, or U0..U1, become CODE counted up, written as the hexadecimal
digits of CODE say, two a byte). OUTPUT holds, uncompressed (a text export
reads its map at every start, and inflating it cost more than the rest of
reading it),

  u32 range count, then each range: u32 first, u32 last, u32 code, u8 bytes
  u32 extra count, then each extra: u32 character, u8 length, the bytes

where a range's code has 1 to 4 bytes and an extra is one character written
as a longer byte sequence than a range can hold. Ranges come sorted by their
first character and never overlap; extras keep the order of the source.

Integers are little-endian. The output depends only on the input bytes, so
builds are reproducible.
"""

import os
import struct
import sys

from pack_cmaps import PackError, write_packed


def data_lines(path):
    with open(path, "rb") as f:
        for number, raw in enumerate(f.read().decode("ascii").splitlines(), start=1):
            line = raw.split("#", 1)[0].strip()
            if line:
                yield number, line.split()


def hex_value(token, limit):
    try:
        value = int(token, 16)
    except ValueError:
        raise PackError("not a hexadecimal number: %r" % token)
    if value > limit:
        raise PackError("value out of range: %r" % token)
    return value


def pack_cid_to_unicode(path):
    # Every line is a CID, so no line may be left out or blank.
    values = []
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").splitlines()
    for number, line in enumerate(lines, start=1):
        fields = line.split()
        if len(fields) != 1:
            raise PackError("line %d: one value expected" % number)
        values.append(hex_value(fields[0], 0x10FFFF))
    if not values:
        raise PackError("empty table")
    return b"".join(struct.pack("<I", v) for v in values)


def pack_unicode_map(path):
    ranges, extras = [], []
    for number, fields in data_lines(path):
        if len(fields) == 2:
            first = last = hex_value(fields[0], 0x10FFFF)
        elif len(fields) == 3:
            first = hex_value(fields[0], 0x10FFFF)
            last = hex_value(fields[1], 0x10FFFF)
        else:
            raise PackError("line %d: two or three fields expected" % number)
        code = fields[-1]
        if len(code) % 2 or not code:
            raise PackError("line %d: a code is whole bytes" % number)
        nbytes = len(code) // 2
        value = hex_value(code, (1 << (8 * nbytes)) - 1)
        if last < first:
            raise PackError("line %d: range runs backwards" % number)
        if nbytes <= 4:
            if value + (last - first) >= 1 << (8 * nbytes):
                raise PackError("line %d: codes outgrow their bytes" % number)
            ranges.append((first, last, value, nbytes))
        elif first == last:
            extras.append((first, bytes.fromhex(code)))
        else:
            raise PackError("line %d: a range of codes longer than 4 bytes" % number)
    ranges.sort()
    for a, b in zip(ranges, ranges[1:]):
        if b[0] <= a[1]:
            raise PackError("ranges overlap at U+%04X" % b[0])
    out = bytearray(struct.pack("<I", len(ranges)))
    for first, last, value, nbytes in ranges:
        out += struct.pack("<IIIB", first, last, value, nbytes)
    out += struct.pack("<I", len(extras))
    for u, seq in extras:
        if len(seq) > 255:
            raise PackError("extra sequence too long at U+%04X" % u)
        out += struct.pack("<IB", u, len(seq)) + seq
    return bytes(out)


PACKERS = {"cid-to-unicode": pack_cid_to_unicode, "unicode-map": pack_unicode_map}


def main(argv):
    if len(argv) != 4 or argv[1] not in PACKERS:
        sys.stderr.write(__doc__)
        return 2
    kind, source, target = argv[1:]
    try:
        packed = PACKERS[kind](source)
    except (OSError, UnicodeDecodeError, PackError) as e:
        sys.stderr.write("pack_text_maps: %s: %s\n" % (source, e))
        return 1
    os.makedirs(os.path.dirname(target) or ".", exist_ok=True)
    write_packed(target, packed, compress=(kind != "unicode-map"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
