#!/usr/bin/env python3
"""Packs published PostScript CMap files into the engine's compact CMap records.

Usage: pack_cmaps.py SOURCE_DIR OUTPUT_DIR NAME...

For every NAME, SOURCE_DIR/NAME is read and OUTPUT_DIR/<RESOURCE>.z written,
where RESOURCE is NAME in upper case with '-' turned into '_'. The output is a
zlib stream of records, each a type byte and a body (integers little-endian,
codes stored low byte first):

  1 usecmap      u32 length, then the name
  2 writing mode u32
  3 code-space   items: n (1..4), low (n bytes), high (n bytes); n == 0 ends
  4 cidchar      items: n, code (n bytes), CID (u32); n == 0 ends
  5 cidrange     items: n, low, high, first CID (u32); n == 0 ends

Records keep the order of the statements in the CMap program, so a reader that
applies them in turn builds the same code table as one that reads the program.
Consecutive blocks of one kind share a record. Statements the code-to-CID
table does not use (bfchar, bfrange, notdefrange, CIDSystemInfo, ...) are left
out. The output depends only on the input bytes, so builds are reproducible.
"""

import os
import re
import struct
import sys
import zlib

_TOKEN = re.compile(
    rb"""
      %[^\r\n]*                  # comment
    | [\x00\t\n\f\r ]+           # white space
    | (?P<str>\((?:\\.|[^\\)])*\))
    | (?P<hex><[^<>]*>)
    | (?P<dict><<|>>)
    | (?P<brk>[\[\]{}])
    | (?P<word>/?[^\x00\t\n\f\r %()/<>\[\]{}]*)
    """,
    re.VERBOSE | re.DOTALL,
)


class PackError(Exception):
    pass


def tokens(data):
    pos = 0
    while pos < len(data):
        m = _TOKEN.match(data, pos)
        if m is None or m.end() == pos:
            raise PackError("cannot read a token at byte %d" % pos)
        pos = m.end()
        if m.lastgroup is None:
            continue
        tok = m.group(m.lastgroup)
        if m.lastgroup == "hex":
            tok = re.sub(rb"[\x00\t\n\f\r ]", b"", tok)
        yield tok.decode("latin-1")


def code_of(tok):
    """A <hex> token as (length in bytes, value)."""
    if not (tok.startswith("<") and tok.endswith(">")):
        raise PackError("expected a code, found %r" % tok)
    digits = tok[1:-1]
    if len(digits) == 0 or len(digits) % 2 or len(digits) > 8:
        raise PackError("unsupported code %r" % tok)
    return len(digits) // 2, int(digits, 16)


def cid_of(tok):
    if not tok.isdigit():
        raise PackError("expected a CID, found %r" % tok)
    cid = int(tok)
    if cid > 0xFFFFFFFF:
        raise PackError("CID out of range: %r" % tok)
    return cid


def code_bytes(n, value):
    return value.to_bytes(n, "little")


def parse(data):
    """Returns the records [(type, [items] or value)] of one CMap program."""
    records = []

    def add(kind, items):
        if records and records[-1][0] == kind and kind in (3, 4, 5):
            records[-1][1].extend(items)
        else:
            records.append((kind, list(items)))

    toks = list(tokens(data))
    i = 0

    def block(end, width):
        nonlocal i
        items = []
        while True:
            if i >= len(toks):
                raise PackError("missing " + end)
            if toks[i] == end:
                i += 1
                return items
            if i + width > len(toks):
                raise PackError("block cut short before " + end)
            items.append(toks[i : i + width])
            i += width

    while i < len(toks):
        tok = toks[i]
        if tok == "usecmap":
            prev = toks[i - 1] if i > 0 else ""
            if not prev.startswith("/") or len(prev) < 2:
                raise PackError("usecmap without a CMap name")
            records.append((1, prev[1:]))
            i += 1
        elif tok == "/WMode" and i + 2 < len(toks) and toks[i + 2] == "def":
            mode = int(toks[i + 1])
            if mode not in (0, 1):
                raise PackError("writing mode %d" % mode)
            records.append((2, mode))
            i += 3
        elif tok == "begincodespacerange":
            i += 1
            items = []
            for low, high in block("endcodespacerange", 2):
                n, lo = code_of(low)
                n2, hi = code_of(high)
                if n != n2:
                    raise PackError("code-space range of mixed lengths")
                items.append((n, lo, hi))
            add(3, items)
        elif tok == "begincidchar":
            i += 1
            items = []
            for code, cid in block("endcidchar", 2):
                n, value = code_of(code)
                items.append((n, value, cid_of(cid)))
            add(4, items)
        elif tok == "begincidrange":
            i += 1
            items = []
            for low, high, cid in block("endcidrange", 3):
                n, lo = code_of(low)
                n2, hi = code_of(high)
                if n != n2:
                    raise PackError("CID range of mixed lengths")
                items.append((n, lo, hi, cid_of(cid)))
            add(5, items)
        else:
            i += 1
    return records


def encode(records):
    out = bytearray()
    for kind, body in records:
        out.append(kind)
        if kind == 1:
            name = body.encode("ascii")
            out += struct.pack("<I", len(name)) + name
        elif kind == 2:
            out += struct.pack("<I", body)
        else:
            for item in body:
                n = item[0]
                out.append(n)
                if kind == 3:
                    out += code_bytes(n, item[1]) + code_bytes(n, item[2])
                elif kind == 4:
                    out += code_bytes(n, item[1]) + struct.pack("<I", item[2])
                else:
                    out += code_bytes(n, item[1]) + code_bytes(n, item[2])
                    out += struct.pack("<I", item[3])
            out.append(0)
    return bytes(out)


def write_packed(target, data, compress=True):
    """Writes data into target, compressed unless told otherwise, replaced
    whole so that a build that stops halfway never leaves a cut resource
    behind."""
    with open(target + ".tmp", "wb") as f:
        f.write(zlib.compress(data, 9) if compress else data)
    os.replace(target + ".tmp", target)


def resource_name(name):
    return name.upper().replace("-", "_")


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    source, output, names = argv[1], argv[2], argv[3:]
    os.makedirs(output, exist_ok=True)
    for name in names:
        if not re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9_-]*", name):
            sys.stderr.write("pack_cmaps: bad CMap name %r\n" % name)
            return 1
        path = os.path.join(source, name)
        try:
            with open(path, "rb") as f:
                records = parse(f.read())
        except (OSError, PackError, ValueError) as e:
            sys.stderr.write("pack_cmaps: %s: %s\n" % (path, e))
            return 1
        write_packed(os.path.join(output, resource_name(name) + ".z"), encode(records))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
