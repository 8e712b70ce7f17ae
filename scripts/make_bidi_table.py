#!/usr/bin/env python3
"""Writes the direction classes of Unicode as a C++ table of ranges.

Usage: make_bidi_table.py OUTPUT

Each line of OUTPUT is "{first, last, BidiClass::X}," for a run of characters
of one class, in order; characters of no listed class are left out. The
classes are those the text layer reorders lines by:

  LeftToRight  bidirectional class L
  RightToLeft  R and AL
  Number       EN, ES, ET, AN and CS (digits and what goes with them)

The classes come from the Unicode database of the Python that runs this.
"""

import os
import sys
import unicodedata

CLASSES = {
    "L": "LeftToRight",
    "R": "RightToLeft",
    "AL": "RightToLeft",
    "EN": "Number",
    "ES": "Number",
    "ET": "Number",
    "AN": "Number",
    "CS": "Number",
}


def runs():
    current, first = None, 0
    for u in range(0x110000):
        cls = None if 0xD800 <= u <= 0xDFFF else CLASSES.get(unicodedata.bidirectional(chr(u)))
        if cls != current:
            if current:
                yield first, u - 1, current
            current, first = cls, u
    if current:
        yield first, 0x10FFFF, current


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    lines = ["// Unicode %s\n" % unicodedata.unidata_version]
    lines += ["{0x%04X, 0x%04X, BidiClass::%s},\n" % r for r in runs()]
    with open(argv[1] + ".tmp", "w") as f:
        f.writelines(lines)
    os.replace(argv[1] + ".tmp", argv[1])


if __name__ == "__main__":
    main(sys.argv)
