#!/usr/bin/env python3
"""Checks that Quillon's sources keep to their layers (README.md, "Layout").

A folder is a layer and a library; a sub-folder is a layer of its own. The
layers are listed at the end, from the bottom up. A file may include the
headers of its own layer and of the layers listed before it, never of a layer
listed after it; a layer is not above the layers its row names as "not above",
though they are listed before it (seals/ is above document/ but not above the
Poppler bridge, document/poppler/, which only ui/ and the programs on top may
include). Folders that share a row are not above one another. A source file
in a folder that is in no layer (a new folder, say) is reported as well: the
folder needs its place in the table first.

Three rules over the headers the library folders (core/, document/, seals/,
session/, ui/, platform/, control/) include from elsewhere:
  - Qt headers (<QString>, <QtCore/...>, ...) only in platform/gfx/,
    platform/sealkit/ (its picture reading), ui/ and control/ (the form the
    host shows);
  - Poppler headers (those found in Poppler's include folder, such as
    <PDFDoc.h> or <goo/GooString.h>) only in document/poppler/; among the
    tests, which mirror the folders, only in tests/document/poppler/;
  - POSIX headers (<unistd.h>, <fcntl.h>, <sys/...>, <pthread.h>,
    <strings.h>, <dirent.h>, <dlfcn.h>, <poll.h>, <pwd.h>, <grp.h>,
    <netdb.h>, <arpa/...>, <netinet/...>, <spawn.h>, <sched.h>, <glob.h>,
    <libgen.h>) only in platform/.
tools/, tests/, bench/ and fuzz/ are programs on top of every library; apart
from the tests' Poppler rule, the header rules leave them alone.

README.md's Layout table must list the same rows, in the same order, with the
same "not above" column, as the table of layers in this script.

Prints one line for each include (or row) against these rules, grouped by
rule, and exits with 1; exits with 0 when there is none, with 2 when it cannot
check.
"""

import argparse
import os
import re
import subprocess
import sys

# The layers from the bottom up: each row's folders, and the folders listed
# before it that the row's layers are nevertheless not above. README.md's
# Layout table mirrors this one row by row.
LAYERS = (
    (("platform/",), ()),
    (("platform/gfx/",), ()),
    (("platform/com/",), ()),
    (("platform/sealkit/",), ()),
    (("core/base/",), ()),
    (("core/crypto/",), ()),
    (("core/settings/",), ()),
    (("core/net/",), ()),
    (("core/cmaps/",), ()),
    (("core/pdf/",), ()),
    (("core/pdf/edit/",), ()),
    (("document/",), ()),
    (("document/poppler/",), ()),
    # The seal object works on the document, never on the engine behind it;
    # its parts below it, from the record up, neither.
    (("seals/record/",), ("document/poppler/",)),
    (("seals/fingerprint/", "seals/key/"), ("document/poppler/",)),
    # Placing prepares with the key and the fingerprints.
    (("seals/place/",), ("document/poppler/",)),
    (("seals/",), ("document/poppler/",)),
    # The seal check reads what the seal object reads, never draws.
    (("seals/verify/",), ("document/poppler/",)),
    # One open document's operations, over the seal object and its check;
    # the engine is handed in.
    (("session/",), ("document/poppler/",)),
    (("ui/seam/",), ()),
    (("ui/canvas/",), ()),
    (("ui/dialogs/",), ()),
    (("ui/actions/",), ()),
    (("ui/panes/",), ()),
    (("ui/print/",), ()),
    # The handwriting component's pen window, for the seal object.
    (("ui/pen/",), ()),
    # The main window holds the panes and prints.
    (("ui/window/",), ()),
    # The control shell: the host's interface onto the main window.
    (("control/",), ()),
    (("resources/",), ()),
    (("tools/",), ()),
    (("tests/",), ()),
    (("bench/", "fuzz/"), ()),
    # Holds no code.
    (("docs/",), ()),
)

# The folders whose includes of our own headers must keep to the order.
ORDERED_FOLDERS = ("core", "document", "seals", "session", "ui", "platform", "control",
                   "tools", "resources")
# The library folders, which the header rules apply to.
LIBRARY_FOLDERS = ("core", "document", "seals", "session", "ui", "platform", "control")
# Our top folders: an include path starting with one of them names our header.
OWN_TOPS = frozenset(ORDERED_FOLDERS + ("tests", "bench", "fuzz"))
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".cc", ".cpp", ".cxx", ".c", ".inc", ".ipp")

QT_ALLOWED = ("platform/gfx/", "platform/sealkit/", "ui/", "control/")
POPPLER_ALLOWED = ("document/poppler/",)
POPPLER_ALLOWED_IN_TESTS = ("tests/document/poppler/",)
POSIX_ALLOWED = ("platform/",)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^Q(?:t\w*/|t?[A-Z])")
POSIX_HEADER = re.compile(r"^(?:(?:unistd|fcntl|pthread|strings|dirent|dlfcn|poll|pwd|grp|netdb"
                          r"|spawn|sched|glob|libgen)\.h|(?:sys|arpa|netinet)/.+\.h)$")

RULES = (
    ("order", "layer order"),
    ("qt", "Qt headers"),
    ("poppler", "Poppler headers"),
    ("posix", "POSIX headers"),
    ("readme", "README.md's Layout table"),
)


class CannotCheck(Exception):
    pass


def show_row(folders, not_above):
    return ", ".join(folders) + (" (not above %s)" % ", ".join(not_above) if not_above else "")


def layer_table():
    """Returns (row of each folder, folders below each folder), after checking
    that "below" is a partial order: whatever a layer is above, it is above
    all that that is above as well."""
    row_of = {}
    for row, (folders, _) in enumerate(LAYERS):
        for folder in folders:
            if folder in row_of:
                raise CannotCheck("%s is in two rows of the layer table" % folder)
            row_of[folder] = row
    below = {}
    for row, (folders, not_above) in enumerate(LAYERS):
        for name in not_above:
            if row_of.get(name, row) >= row:
                raise CannotCheck("%s: 'not above' names %s, which is not listed before it"
                                  % (folders[0], name))
        under = {f for r in range(row) for f in LAYERS[r][0]} - set(not_above)
        for folder in folders:
            below[folder] = under
    for folder, under in below.items():
        for lower in under:
            missing = below[lower] - under
            if missing:
                raise CannotCheck("the layer table is not an order: %s is above %s, which is above"
                                  " %s, but %s is not" % (folder, lower, ", ".join(sorted(missing)),
                                                          folder))
    return row_of, below


def poppler_headers(include_dir):
    """The paths of the headers in Poppler's include folder, relative to it."""
    if include_dir is None:
        base = "/usr/include"
        try:
            found = subprocess.run(["pkg-config", "--variable=includedir", "poppler"],
                                   capture_output=True, text=True, check=False)
            if found.returncode == 0 and found.stdout.strip():
                base = found.stdout.strip()
        except OSError:
            pass
        include_dir = os.path.join(base, "poppler")
    if not os.path.isdir(include_dir):
        raise CannotCheck("no Poppler headers in %s (pass --poppler-include)" % include_dir)
    headers = set()
    for folder, _, files in os.walk(include_dir):
        rel = os.path.relpath(folder, include_dir)
        for name in files:
            headers.add(name if rel == "." else rel.replace(os.sep, "/") + "/" + name)
    return headers


def layer_of(path, row_of):
    """The layer folder a file belongs to: the longest folder of the table
    that holds it, or None."""
    folder = path.rsplit("/", 1)[0]
    while True:
        if folder + "/" in row_of:
            return folder + "/"
        if "/" not in folder:
            return None
        folder = folder.rsplit("/", 1)[0]


def source_files(root, tops):
    for top in tops:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            rel = os.path.relpath(folder, root).replace(os.sep, "/")
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield rel + "/" + name


def includes(root, path):
    """(line number, delimiter, included path) for each include of a file."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
        for number, line in enumerate(text, 1):
            if "include" in line:
                match = INCLUDE.match(line)
                if match:
                    yield number, match.group(1), match.group(2)


def own_header(root, path, delimiter, target):
    """The path of our header an include names, or None for anyone else's.
    A quoted path is looked up next to the file first, as the compiler
    does."""
    if delimiter == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(path), target))
        if os.path.isfile(os.path.join(root, beside)):
            return beside.replace(os.sep, "/")
    if target.split("/", 1)[0] in OWN_TOPS:
        return os.path.normpath(target).replace(os.sep, "/")
    return None


def is_poppler(target, poppler):
    return target in poppler or (target.startswith("poppler/") and target[8:] in poppler)


def check_tree(root, poppler):
    """The findings of each rule, as (file, line, message)."""
    row_of, below = layer_table()
    found = {rule: [] for rule, _ in RULES}
    unplaced = set()

    for path in source_files(root, ORDERED_FOLDERS + ("tests",)):
        top = path.split("/", 1)[0]
        layer = layer_of(path, row_of)
        ordered = top in ORDERED_FOLDERS
        library = top in LIBRARY_FOLDERS
        if ordered and layer is None:
            folder = path.rsplit("/", 1)[0] + "/"
            if folder not in unplaced:
                unplaced.add(folder)
                found["order"].append((path, 0, "%s: %s is in no layer of the table"
                                       % (path, folder)))
            continue
        for number, delimiter, target in includes(root, path):

            def report(rule, what, allowed=""):
                found[rule].append((path, number, "%s:%d: %s includes %s%s"
                                    % (path, number, layer, what, allowed)))

            header = own_header(root, path, delimiter, target)
            if header is not None:
                other = layer_of(header, row_of)
                if ordered and other not in (None, layer) and other not in below[layer]:
                    side = "above it" if row_of[other] > row_of[layer] else "not below it"
                    report("order", "%s (%s)" % (other, side))
                continue
            shown = delimiter + target + (">" if delimiter == "<" else '"')
            if library and QT_HEADER.match(target) and not path.startswith(QT_ALLOWED):
                report("qt", "Qt header " + shown, " (only %s may)" % ", ".join(QT_ALLOWED))
            if is_poppler(target, poppler):
                if library and not path.startswith(POPPLER_ALLOWED):
                    report("poppler", "Poppler header " + shown,
                           " (only %s may)" % ", ".join(POPPLER_ALLOWED))
                elif top == "tests" and not path.startswith(POPPLER_ALLOWED_IN_TESTS):
                    report("poppler", "Poppler header " + shown,
                           " (among the tests only %s may)" % ", ".join(POPPLER_ALLOWED_IN_TESTS))
            if library and POSIX_HEADER.match(target) and not path.startswith(POSIX_ALLOWED):
                report("posix", "POSIX header " + shown,
                       " (only %s may)" % ", ".join(POSIX_ALLOWED))

    found["readme"] = check_readme(root)
    return found


def readme_rows(lines):
    """The column names of README.md's Layout table, and (line number,
    folders, not above) for each of its rows."""
    rows = []
    in_layout = False
    columns = None
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            if in_layout:
                break
            in_layout = line.strip() == "## Layout"
            continue
        if not in_layout or not line.startswith("|"):
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if columns is None:
            columns = cells
            continue
        if set("".join(cells)) <= set("-: "):
            continue
        cell = dict(zip(columns, cells))
        rows.append((number, tuple(re.findall(r"`([^`]+)`", cell.get("folder", ""))),
                     tuple(re.findall(r"`([^`]+)`", cell.get("not above", "")))))
    return columns, rows


def check_readme(root):
    """Where README.md's Layout table differs from the table of layers here
    (nothing when there is no README.md)."""
    readme = os.path.join(root, "README.md")
    if not os.path.isfile(readme):
        return []
    with open(readme, encoding="utf-8") as text:
        columns, rows = readme_rows(text.read().splitlines())
    if columns is None or "folder" not in columns or "not above" not in columns:
        return [("README.md", 0,
                 "README.md: no Layout table with the columns 'folder' and 'not above'")]
    found = []
    for index in range(max(len(rows), len(LAYERS))):
        if index >= len(rows):
            found.append(("README.md", 0, "README.md: the Layout table lacks the row %s"
                          % show_row(*LAYERS[index])))
            continue
        number, folders, not_above = rows[index]
        if index >= len(LAYERS):
            found.append(("README.md", number, "README.md:%d: %s is no row of the layer table"
                          % (number, show_row(folders, not_above))))
        elif (folders, not_above) != LAYERS[index]:
            found.append(("README.md", number,
                          "README.md:%d: the Layout table has %s where the layer table has %s"
                          % (number, show_row(folders, not_above), show_row(*LAYERS[index]))))
    return found


def main():
    order = "\n".join("  " + show_row(*row) for row in LAYERS)
    parser = argparse.ArgumentParser(prog="check-layers.py", description=__doc__,
                                     epilog="The layers, from the bottom up:\n" + order,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root",
                        default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the source tree (default: the one this script is in)")
    parser.add_argument("--poppler-include", metavar="DIR",
                        help="the folder of Poppler's headers (default: poppler/ in the include"
                             " folder pkg-config names for poppler, else in /usr/include)")
    args = parser.parse_args()
    try:
        found = check_tree(args.root, poppler_headers(args.poppler_include))
    except CannotCheck as error:
        print("check-layers.py: cannot check: %s" % error, file=sys.stderr)
        return 2
    counts = []
    for rule, title in RULES:
        for _, _, message in sorted(found[rule]):
            print(message)
        if found[rule]:
            counts.append("%d %s" % (len(found[rule]), title))
    if counts:
        print("check-layers.py: against the layering: %s" % "; ".join(counts), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
