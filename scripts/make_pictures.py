#!/usr/bin/env python3
"""Draws the pictures the dialogs show and writes them into resources/pictures:

FORMHEADBMP.jpg  the header band of the dialogs (507 x 22, JPEG)
CERSUCCES.bmp    a check passed: a white tick on a green disc (32 x 32)
CERUNSUCCES.bmp  a check failed: a white cross on a red disc
CERUNSELECT.bmp  not checked: a white bar on a grey disc

The bitmaps are 24-bit BMP files on a magenta ground; the bottom-left pixel
is the colour that is shown transparent. Everything is drawn here from
geometry, and the JPEG is written by the small baseline encoder below (its
Huffman tables are made for the data, so no standard table is needed), so
the script needs nothing beyond Python.

Usage: make_pictures.py [OUTDIR]   (default: resources/pictures beside this
script's folder)
"""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)


# ---- BMP ---------------------------------------------------------------------

def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y from the top."""
    row_size = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_size - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def badge(colour, strokes):
    """A disc of colour with white strokes (segments in a 32 x 32 frame)."""
    def pixel(x, y):
        cx, cy = x + 0.5, y + 0.5
        if math.hypot(cx - 16, cy - 16) > 14:
            return MAGENTA
        for (ax, ay, bx, by) in strokes:
            if segment_distance(cx, cy, ax, ay, bx, by) <= 2.2:
                return (255, 255, 255)
        return colour
    return pixel


# ---- JPEG --------------------------------------------------------------------

def zigzag_order():
    order = []
    for s in range(15):
        cells = [(r, s - r) for r in range(8) if 0 <= s - r < 8]
        order += cells if s % 2 else cells[::-1]
    return order


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, code, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((code >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc, self.n = 0, 0

    def flush(self):
        while self.n:
            self.put(1, 1)  # pad with one bits


def magnitude(v):
    """(category, bits) of a coefficient as JPEG codes it."""
    a = abs(v)
    size = a.bit_length()
    bits = v if v >= 0 else v + (1 << size) - 1
    return size, bits


def fdct(block):
    out = [[0.0] * 8 for _ in range(8)]
    for u in range(8):
        for v in range(8):
            s = 0.0
            for y in range(8):
                for x in range(8):
                    s += block[y][x] * math.cos((2 * x + 1) * v * math.pi / 16) * \
                        math.cos((2 * y + 1) * u * math.pi / 16)
            cu = 1 / math.sqrt(2) if u == 0 else 1.0
            cv = 1 / math.sqrt(2) if v == 0 else 1.0
            out[u][v] = 0.25 * cu * cv * s
    return out


def write_jpeg(path, width, height, pixel, quant=3):
    """Baseline JPEG, YCbCr 4:4:4, one flat quantisation table."""
    zz = zigzag_order()
    planes = [[[0.0] * width for _ in range(height)] for _ in range(3)]
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            planes[0][y][x] = 0.299 * r + 0.587 * g + 0.114 * b
            planes[1][y][x] = 128 - 0.168736 * r - 0.331264 * g + 0.5 * b
            planes[2][y][x] = 128 + 0.5 * r - 0.418688 * g - 0.081312 * b

    # Every block's symbols first; the Huffman tables are made from them.
    blocks_w, blocks_h = (width + 7) // 8, (height + 7) // 8
    symbols = []  # per MCU, per component: list of (table, symbol, extra bits, extra length)
    previous_dc = [0, 0, 0]
    for by in range(blocks_h):
        for bx in range(blocks_w):
            mcu = []
            for c in range(3):
                block = [[planes[c][min(by * 8 + y, height - 1)][min(bx * 8 + x, width - 1)] - 128
                          for x in range(8)] for y in range(8)]
                coef = fdct(block)
                q = [int(round(coef[r][k] / quant)) for (r, k) in zz]
                items = []
                diff = q[0] - previous_dc[c]
                previous_dc[c] = q[0]
                size, bits = magnitude(diff)
                items.append(("dc", size, bits, size))
                run = 0
                for v in q[1:]:
                    if v == 0:
                        run += 1
                        continue
                    while run > 15:
                        items.append(("ac", 0xF0, 0, 0))
                        run -= 16
                    size, bits = magnitude(v)
                    items.append(("ac", (run << 4) | size, bits, size))
                    run = 0
                if run:
                    items.append(("ac", 0x00, 0, 0))
                mcu.append(items)
            symbols.append(mcu)

    # One table per kind: every symbol that occurs gets a code of the same
    # length, long enough that no code is all ones.
    tables = {}
    for kind in ("dc", "ac"):
        used = sorted({s for mcu in symbols for comp in mcu for (k, s, _, _) in comp if k == kind})
        length = max(1, (len(used)).bit_length())
        if len(used) == (1 << length) - 1 or len(used) >= (1 << length):
            length += 1
        tables[kind] = (length, {s: i for i, s in enumerate(used)}, used)

    out = bytearray(b"\xFF\xD8")
    out += b"\xFF\xE0" + struct.pack(">H5sBBBHHBB", 16, b"JFIF\0", 1, 1, 0, 1, 1, 0, 0)
    out += b"\xFF\xDB" + struct.pack(">HB", 67, 0) + bytes([quant] * 64)
    out += b"\xFF\xC0" + struct.pack(">HBHHB", 17, 8, height, width, 3)
    for cid in (1, 2, 3):
        out += bytes((cid, 0x11, 0))
    for tc, kind in ((0, "dc"), (1, "ac")):
        length, _, used = tables[kind]
        counts = [0] * 16
        counts[length - 1] = len(used)
        body = bytes([(tc << 4) | 0]) + bytes(counts) + bytes(used)
        out += b"\xFF\xC4" + struct.pack(">H", 2 + len(body)) + body
    out += b"\xFF\xDA" + struct.pack(">HB", 12, 3)
    for cid in (1, 2, 3):
        out += bytes((cid, 0x00))
    out += bytes((0, 63, 0))
    bits = BitWriter()
    for mcu in symbols:
        for comp in mcu:
            for (kind, s, extra, extra_len) in comp:
                length, codes, _ = tables[kind]
                bits.put(codes[s], length)
                if extra_len:
                    bits.put(extra, extra_len)
    bits.flush()
    out += bits.out + b"\xFF\xD9"
    with open(path, "wb") as f:
        f.write(out)


def header_band(x, y):
    # A blue band, darker at the left, with a light line along its foot.
    if y >= 20:
        return (200, 220, 240)
    t = x / 506
    return (int(20 + 60 * t), int(60 + 90 * t), int(120 + 100 * t))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "pictures")
    os.makedirs(outdir, exist_ok=True)
    write_jpeg(os.path.join(outdir, "FORMHEADBMP.jpg"), 507, 22, header_band)
    write_bmp(os.path.join(outdir, "CERSUCCES.bmp"), 32, 32,
              badge((40, 160, 60), [(9, 17, 14, 22), (14, 22, 23, 11)]))
    write_bmp(os.path.join(outdir, "CERUNSUCCES.bmp"), 32, 32,
              badge((200, 40, 40), [(10, 10, 22, 22), (22, 10, 10, 22)]))
    write_bmp(os.path.join(outdir, "CERUNSELECT.bmp"), 32, 32,
              badge((140, 140, 140), [(9, 16, 23, 16)]))


if __name__ == "__main__":
    main()
