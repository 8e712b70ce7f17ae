#!/usr/bin/env python3
"""Checks scripts/check-layers.py on small made-up trees: each case writes a
few one-line sources into a temporary folder (with a made-up Poppler include
folder beside them), runs the checker on it and compares what it prints, line
for line, with what the layering says."""

import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "check-layers.py")

spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

POPPLER_HEADERS = ("PDFDoc.h", "goo/GooString.h", "splash/SplashBitmap.h")

# (name, files: path -> text, the lines the checker prints)
QT_ONLY = " (only platform/gfx/, platform/sealkit/, ui/, control/ may)"
CASES = (
    ("allowed includes", {
        "platform/Files.h": "",
        "platform/Files.cc": "#include <unistd.h>\n#include <sys/stat.h>\n#include <dirent.h>\n",
        "platform/gfx/Picture.cc": "#include <QImage>\n",
        "platform/sealkit/SealPicture.cc": "#include <QtGui/QImageReader>\n",
        "core/base/CheckedInt.h": "",
        "core/pdf/Lexer.h": "",
        "core/pdf/Object.h": "",
        "core/pdf/Parser.cc": (
            '#include "core/pdf/Lexer.h"\n#include "Lexer.h"\n#include "core/base/CheckedInt.h"\n'
            '#include "platform/Files.h"\n#include <string>\n#include <stdlib.h>\n'
            '#include "generated_table.inc"\n#include <qrencode.h>\n'),
        "core/pdf/edit/Writer.cc": '#include "core/pdf/Object.h"\n#include "../Lexer.h"\n',
        "document/PDFDoc.h": "",
        "document/poppler/Engine.h": "",
        "document/poppler/Engine.cc": (
            '#include "document/PDFDoc.h"\n#include <PDFDoc.h>\n'
            '#include <goo/GooString.h>\n#include <splash/SplashBitmap.h>\n'),
        "seals/Seal.h": "",
        "seals/Seal.cc": '#include "document/PDFDoc.h"\n#include "core/pdf/edit/Writer.h"\n',
        "ui/canvas/Canvas.cc": (
            '#include "document/poppler/Engine.h"\n#include "seals/Seal.h"\n#include <QWidget>\n'),
        "ui/window/Main.cc": (
            '#include "ui/canvas/Canvas.h"\n#include "ui/print/Printer.h"\n#include <QtWidgets>\n'),
        "tools/quillon/Tool.cc": (
            '#include "ui/window/Main.h"\n#include <unistd.h>\n#include <PDFDoc.h>\n'
            '#include <QApplication>\n'),
        "tests/document/poppler/startup/StartupTest.cc": (
            "#include <PDFDoc.h>\n#include <goo/GooString.h>\n"),
        "tests/seals/SealTest.cc": (
            '#include "document/poppler/Engine.h"\n#include <QImage>\n#include <unistd.h>\n'),
        "bench/RenderBench.cc": "#include <PDFDoc.h>\n",
    }, []),
    ("includes from above, sub-folders included", {
        "core/base/Text.cc": '#include "core/pdf/Object.h"\n',
        "core/pdf/Object.cc": '#include <cstdio>\n#include "core/pdf/edit/Writer.h"\n',
        "document/poppler/PageBridge.h": "",
        "document/Page.cc": '#include "document/Page.h"\n#include "poppler/PageBridge.h"\n',
        "platform/Host.cc": '#include "core/base/Text.h"\n',
        "document/Outline.cc": (
            '#include "seals/Seal.h"\n#include "ui/seam/Seam.h"\n#include "tools/Tool.h"\n'),
    }, [
        "core/base/Text.cc:1: core/base/ includes core/pdf/ (above it)",
        "core/pdf/Object.cc:2: core/pdf/ includes core/pdf/edit/ (above it)",
        "document/Outline.cc:1: document/ includes seals/ (above it)",
        "document/Outline.cc:2: document/ includes ui/seam/ (above it)",
        "document/Outline.cc:3: document/ includes tools/ (above it)",
        "document/Page.cc:2: document/ includes document/poppler/ (above it)",
        "platform/Host.cc:1: platform/ includes core/base/ (above it)",
    ]),
    ("the bridge included by the seals", {
        "seals/TSignature.cc": (
            '#include "document/PDFDoc.h"\n#include "document/poppler/PageRasteriser.h"\n'),
    }, [
        "seals/TSignature.cc:2: seals/ includes document/poppler/ (not below it)",
    ]),
    ("Qt in core and document", {
        "core/settings/Pictures.cc": (
            "#include <QImage>\n#include <QtGui/QPainter>\n#include <pugixml.hpp>\n"),
        "document/Page.cc": "  #  include <QtCore>\n",
        "platform/com/Variant.cc": "#include <QString>\n",
    }, [
        "core/settings/Pictures.cc:1: core/settings/ includes Qt header <QImage>" + QT_ONLY,
        "core/settings/Pictures.cc:2: core/settings/ includes Qt header <QtGui/QPainter>" + QT_ONLY,
        "document/Page.cc:1: document/ includes Qt header <QtCore>" + QT_ONLY,
        "platform/com/Variant.cc:1: platform/com/ includes Qt header <QString>" + QT_ONLY,
    ]),
    ("POSIX in document, seals and ui", {
        "document/PDFDoc.cc": (
            "#include <cstdio>\n#include <unistd.h>\n#include <sys/stat.h>\n#include <stdlib.h>\n"),
        "seals/PinCache.cc": "#include <strings.h>\n#include <arpa/inet.h>\n",
        "ui/window/File.cc": "#include <pthread.h>\n",
        "document/poppler/Fonts.cc": "#include <dlfcn.h>\n",
    }, [
        "document/PDFDoc.cc:2: document/ includes POSIX header <unistd.h> (only platform/ may)",
        "document/PDFDoc.cc:3: document/ includes POSIX header <sys/stat.h> (only platform/ may)",
        "document/poppler/Fonts.cc:1: document/poppler/ includes POSIX header <dlfcn.h>"
        " (only platform/ may)",
        "seals/PinCache.cc:1: seals/ includes POSIX header <strings.h> (only platform/ may)",
        "seals/PinCache.cc:2: seals/ includes POSIX header <arpa/inet.h> (only platform/ may)",
        "ui/window/File.cc:1: ui/window/ includes POSIX header <pthread.h> (only platform/ may)",
    ]),
    ("Poppler in ui, seals and the tests outside the bridge's", {
        "ui/canvas/Canvas.cc": '#include <PDFDoc.h>\n#include "goo/GooString.h"\n',
        "seals/Gray.cc": "#include <poppler/splash/SplashBitmap.h>\n",
        "tests/ui/CanvasTest.cc": "#include <PDFDoc.h>\n",
        "tests/document/PageTest.cc": "#include <goo/GooString.h>\n",
    }, [
        "seals/Gray.cc:1: seals/ includes Poppler header <poppler/splash/SplashBitmap.h>"
        " (only document/poppler/ may)",
        "tests/document/PageTest.cc:1: tests/ includes Poppler header <goo/GooString.h>"
        " (among the tests only tests/document/poppler/ may)",
        "tests/ui/CanvasTest.cc:1: tests/ includes Poppler header <PDFDoc.h>"
        " (among the tests only tests/document/poppler/ may)",
        "ui/canvas/Canvas.cc:1: ui/canvas/ includes Poppler header <PDFDoc.h>"
        " (only document/poppler/ may)",
        'ui/canvas/Canvas.cc:2: ui/canvas/ includes Poppler header "goo/GooString.h"'
        " (only document/poppler/ may)",
    ]),
    ("folders in no layer", {
        "core/Loose.cc": '#include "document/PDFDoc.h"\n',
        "core/Loose.h": "",
        "ui/Loose.cc": "",
    }, [
        "core/Loose.cc: core/ is in no layer of the table",
        "ui/Loose.cc: ui/ is in no layer of the table",
    ]),
    ("rules in order, one line each", {
        "document/Page.cc": (
            '#include <unistd.h>\n#include <QImage>\n#include "seals/Seal.h"\n'
            '#include <PDFDoc.h>\n'),
    }, [
        "document/Page.cc:3: document/ includes seals/ (above it)",
        "document/Page.cc:2: document/ includes Qt header <QImage>" + QT_ONLY,
        "document/Page.cc:4: document/ includes Poppler header <PDFDoc.h>"
        " (only document/poppler/ may)",
        "document/Page.cc:1: document/ includes POSIX header <unistd.h> (only platform/ may)",
    ]),
)


def readme(rows):
    """A README.md whose Layout table has the given rows of (folders, not above)."""
    lines = ["# Made up", "", "## Layout", "", "| folder | library | not above | holds |",
             "|---|---|---|---|"]
    for folders, not_above in rows:
        lines.append("| %s | | %s | things |" % (", ".join("`%s`" % f for f in folders),
                                                 ", ".join("`%s`" % f for f in not_above)))
    # A table in the next section is none of the Layout table's business.
    lines += ["", "## Next", "", "| folder | x |", "|---|---|", "| `core/` | y |", ""]
    return "\n".join(lines)


class CheckLayersTest(unittest.TestCase):

    def run_checker(self, files, poppler_include=None):
        """Writes the files into a fresh tree, runs the checker on it and
        returns its exit status and the lines it printed."""
        with tempfile.TemporaryDirectory() as folder:
            root = os.path.join(folder, "tree")
            if poppler_include is None:
                poppler_include = os.path.join(folder, "poppler")
                for header in POPPLER_HEADERS:
                    path = os.path.join(poppler_include, header)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    open(path, "w").close()
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as out:
                    out.write(text)
            printed = io.StringIO()
            argv = sys.argv
            sys.argv = [SCRIPT, "--root", root, "--poppler-include", poppler_include]
            try:
                with contextlib.redirect_stdout(printed), \
                        contextlib.redirect_stderr(io.StringIO()):
                    status = check_layers.main()
            finally:
                sys.argv = argv
            return status, printed.getvalue().splitlines()

    def test_trees(self):
        for name, files, expected in CASES:
            with self.subTest(name):
                status, lines = self.run_checker(files)
                self.assertEqual(lines, expected)
                self.assertEqual(status, 1 if expected else 0)

    def test_readme_mirrors_the_layer_table(self):
        rows = list(check_layers.LAYERS)
        seals = [folders for folders, _ in rows].index(("seals/",))
        swapped = rows[:]
        swapped[0], swapped[1] = swapped[1], swapped[0]
        no_exception = rows[:]
        no_exception[seals] = (("seals/",), ())
        cases = (
            ("the same rows", readme(rows), []),
            ("two rows swapped", readme(swapped), [
                "README.md:7: the Layout table has platform/gfx/ where the layer table has"
                " platform/",
                "README.md:8: the Layout table has platform/ where the layer table has"
                " platform/gfx/",
            ]),
            ("an exception left out", readme(no_exception), [
                "README.md:%d: the Layout table has seals/ where the layer table has seals/ "
                "(not above document/poppler/)" % (7 + seals),
            ]),
            ("a row missing", readme(rows[:-1]), [
                "README.md: the Layout table lacks the row %s" % rows[-1][0][0],
            ]),
            ("a row too many", readme(rows + [(("extra/",), ())]), [
                "README.md:%d: extra/ is no row of the layer table" % (7 + len(rows)),
            ]),
            ("no column of exceptions",
             "## Layout\n\n| folder | holds |\n|---|---|\n| `core/` | x |\n",
             ["README.md: no Layout table with the columns 'folder' and 'not above'"]),
        )
        for name, text, expected in cases:
            with self.subTest(name):
                status, lines = self.run_checker({"README.md": text})
                self.assertEqual(lines, expected)
                self.assertEqual(status, 1 if expected else 0)

    def test_our_readme_mirrors_the_layer_table(self):
        self.assertEqual(check_layers.check_readme(SOURCE_DIR), [])

    def test_without_poppler_headers_it_cannot_check(self):
        with tempfile.TemporaryDirectory() as folder:
            status, lines = self.run_checker(
                {"document/Page.cc": "#include <PDFDoc.h>\n"},
                poppler_include=os.path.join(folder, "missing"))
        self.assertEqual((status, lines), (2, []))


if __name__ == "__main__":
    unittest.main()
