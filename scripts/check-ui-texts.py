#!/usr/bin/env python3
"""Checks that the user interface's sources hold no Chinese text in code.

Every text a person sees comes from the language table, so that a window
shows one language. A string or character literal in ui/ (comments do not
count) that holds a CJK character is an error, except where it is a name
the host matches whatever the language:

  - the design caption (`.key = u"..."`) and its alias (`.alias = u"..."`)
    of a command row, by which the host enables and hides commands;
  - the names the host hears around full size (ALLOWED_CONSTANTS).

Usage: check-ui-texts.py [ROOT]   (ROOT defaults to the checkout holding this
script; its ui/ folder is read). Exit status 0 when clean, 1 with one line
per literal found.
"""

import pathlib
import re
import sys

# Han ideographs, CJK punctuation, and full-width forms.
CJK = re.compile("[\u3000-\u303f\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff00-\uffef]")

# Literals that follow these in a command row are host names.
ROW_NAME = re.compile(r"\.(key|alias)\s*=\s*$")

# (file under ui/, constant) whose literal is a name the host hears.
ALLOWED_CONSTANTS = {
    ("window/fMainWndHostMenus.cc", "kFullSizeBegin"),
    ("window/fMainWndHostMenus.cc", "kFullSizeDone"),
    ("window/fMainWndHostMenus.cc", "kSmallSizeBegin"),
    ("window/fMainWndHostMenus.cc", "kSmallSizeDone"),
}
CONSTANT = re.compile(r"\b(k\w+)\s*=\s*$")


def literals(text):
    """Yields (line, code before the literal on its line, literal body) for
    every string and character literal outside comments."""
    i, n, line = 0, len(text), 1
    line_start = 0
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            line_start = i + 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c in "\"'":
            before = text[line_start:i]
            raw = re.search(r"(?:u8|u|U|L)?R$", before)
            if c == '"' and raw:
                m = re.compile(r'"([^(\s]*)\(').match(text, i)
                close = ")" + (m.group(1) if m else "") + '"'
                start = i + (len(m.group(0)) if m else 1)
                end = text.find(close, start)
                end = n if end < 0 else end
                body = text[start:end]
                end += len(close)
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                body = text[i + 1 : j]
                end = j + 1
            prefix = re.sub(r"(?:u8|u|U|L)?R?$", "", before)
            yield line, prefix, body
            line += text.count("\n", i, end)
            i = end
        else:
            i += 1


def problems(root):
    ui = pathlib.Path(root) / "ui"
    found = []
    for path in sorted(ui.rglob("*")):
        if path.suffix not in (".cc", ".h"):
            continue
        name = path.relative_to(ui).as_posix()
        for line, before, body in literals(path.read_text(encoding="utf-8")):
            if not CJK.search(body):
                continue
            if ROW_NAME.search(before):
                continue
            constant = CONSTANT.search(before)
            if constant and (name, constant.group(1)) in ALLOWED_CONSTANTS:
                continue
            found.append(f"ui/{name}:{line}: Chinese text in code: {body}")
    return found


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = problems(root)
    for p in found:
        print(p)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
