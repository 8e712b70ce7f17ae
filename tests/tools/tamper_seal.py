#!/usr/bin/env python3
"""Changes a sealed PDF the way a forger would, from a table of kinds: each
kind writes one new file from a sealed one. The kinds that append leave
the original bytes in front; those named inplace-... and damage-... edit
bytes where they stand, the same number of them, leaving the seal's record
and signature alone.

  tamper_seal.py KIND IN OUT     writes OUT from IN
  tamper_seal.py --list          the kinds, one a line: name, then what it does

Objects are read with qpdf (--show-object, --raw-stream-data, --json,
--show-xref); written here independently of the engine's writer. An
appended update has a cross-reference table with one subsection per object
and a trailer whose Prev is the file's last startxref, unless the kind is
about breaking exactly that.

Most kinds work on any sealed document; those about fonts with encodings of
their own, forms, optional content and page trees need the objects of the
seal manual (tests/fixtures/make_seal_manual.py) and find them by what they
are, not by number.
"""

import json
import re
import subprocess
import sys


def qpdf_show(path, num, raw=False):
    args = ["qpdf", "--show-object=%s" % num, path]
    if raw:
        args.append("--raw-stream-data")
    return subprocess.run(args, check=True, capture_output=True).stdout


def trailer(path):
    return qpdf_show(path, "trailer").decode("latin-1")


def last_startxref(data):
    return int(re.findall(rb"startxref\s+(\d+)", data)[-1])


def append_update(path_in, path_out, objects):
    """objects: {number: body bytes (everything between 'obj' and 'endobj')}"""
    data = open(path_in, "rb").read()
    trail = trailer(path_in)
    size = int(re.search(r"/Size (\d+)", trail).group(1))
    root = re.search(r"/Root (\d+ \d+ R)", trail).group(1)
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n"
    for num in sorted(offsets):
        out += b"%d 1\n%010d 00000 n \n" % (num, offsets[num])
    new_size = max(size, max(objects) + 1)
    out += b"trailer\n<< /Size %d /Root %s /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        new_size, root.encode(), last_startxref(data), xref)
    open(path_out, "wb").write(out)
    return new_size


def page_ref(path, index):
    """The object number of page `index` (0-based) in page order."""
    out = subprocess.run(["qpdf", "--show-pages", path], check=True,
                         capture_output=True).stdout.decode()
    pages = re.findall(r"page \d+: (\d+) 0 R", out)
    return int(pages[index])


def ref_number(text, key):
    m = re.search(r"/%s (\d+) 0 R" % key, text)
    return int(m.group(1)) if m else None


def first_seal(path):
    """(annotation number, BaseInfo stream number) of the first seal on page 1."""
    page = qpdf_show(path, page_ref(path, 0)).decode("latin-1")
    annots = ref_number(page, "Annots")
    if annots:
        array = qpdf_show(path, annots).decode("latin-1")
    else:
        array = re.search(r"/Annots \[([^\]]*)\]", page).group(1)
    for num in re.findall(r"(\d+) 0 R", array):
        text = qpdf_show(path, int(num)).decode("latin-1")
        if "/Tarnwell:AddSeal" in text:
            info = ref_number(text, "Info")
            base = ref_number(qpdf_show(path, info).decode("latin-1"), "BaseInfo")
            return int(num), base
    raise SystemExit("no seal on page 1")


def add_note(path_in, path_out, index=0):
    """A text annotation added to page `index` (0-based)."""
    note = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    page_num = page_ref(path_in, index)
    page = qpdf_show(path_in, page_num).decode("latin-1").strip()
    annots = ref_number(page, "Annots")
    objects = {note: b"<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (changed) >>"}
    if annots:
        array = qpdf_show(path_in, annots).decode("latin-1").strip()
        objects[annots] = (array[:array.rindex("]")] + " %d 0 R ]" % note).encode("latin-1")
    elif "/Annots [" in page:
        i = page.index("/Annots [") + len("/Annots [")
        objects[page_num] = (page[:i] + " %d 0 R" % note + page[i:]).encode("latin-1")
    else:
        objects[page_num] = (page[:page.rindex(">>")] + " /Annots [ %d 0 R ] >>" % note).encode(
            "latin-1")
    append_update(path_in, path_out, objects)


def replace_record(path_in, path_out, make_bytes):
    _, base = first_seal(path_in)
    old = qpdf_show(path_in, base, raw=True)
    new = make_bytes(old)
    append_update(path_in, path_out, {
        base: b"<< /Length %d /strLen %d >>\nstream\n" % (len(new), len(new)) + new +
        b"\nendstream"})


def edit_page(path_in, path_out, change):
    """Page 1's dictionary, changed by change(text), in a new revision."""
    num = page_ref(path_in, 0)
    body = qpdf_show(path_in, num).decode("latin-1").strip()
    append_update(path_in, path_out, {num: change(body).encode("latin-1")})


def add_entry(body, entry):
    return body[:body.rindex(">>")] + " " + entry + " >>"


def set_content_filter(path_in, path_out):
    page = qpdf_show(path_in, page_ref(path_in, 0)).decode("latin-1")
    num = ref_number(page, "Contents")
    raw = qpdf_show(path_in, num, raw=True)
    d = qpdf_show(path_in, num).decode("latin-1")
    entry = ("/DecodeParms << /Predictor 12 /Columns 3 >>" if "/Filter" in d
             else "/Filter /ASCIIHexDecode")
    append_update(path_in, path_out, {
        num: b"<< /Length %d %s >>\nstream\n" % (len(raw), entry.encode()) + raw + b"\nendstream"})


def rebind_font(path_in, path_out):
    """F1 bound to another font where the page finds it: on the page, or on
    the node it inherits its resources from."""
    font = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    num = page_ref(path_in, 0)
    seen = set()
    while num not in seen:
        seen.add(num)
        body = qpdf_show(path_in, num).decode("latin-1").strip()
        if re.search(r"/F1 \d+ 0 R", body):
            break
        num = ref_number(body, "Parent")
    body = re.sub(r"/F1 \d+ 0 R", "/F1 %d 0 R" % font, body)
    append_update(path_in, path_out, {
        num: body.encode("latin-1"),
        font: b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"})


def move_seal(path_in, path_out):
    annot, _ = first_seal(path_in)
    body = qpdf_show(path_in, annot).decode("latin-1").strip()
    rect = re.search(r"/Rect \[([^\]]*)\]", body)
    moved = " ".join("%g" % (float(v) + 50) for v in rect.group(1).split())
    body = body[:rect.start()] + "/Rect [ %s ]" % moved + body[rect.end():]
    append_update(path_in, path_out, {annot: body.encode("latin-1")})


def fake_seal(path_in, path_out):
    annot, _ = first_seal(path_in)
    genuine = qpdf_show(path_in, annot).decode("latin-1")
    info = ref_number(genuine, "Info")
    fake = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    page_num = page_ref(path_in, 0)
    page = qpdf_show(path_in, page_num).decode("latin-1")
    objects = {fake: (b"<< /Type /Annot /Subtype /Tarnwell:AddSeal /Rect [ 50 600 400 780 ] "
                      b"/F 4 /Info %d 0 R >>" % info)}
    annots = ref_number(page, "Annots")
    if annots:
        array = qpdf_show(path_in, annots).decode("latin-1").strip()
        objects[annots] = (array[:array.rindex("]")] + " %d 0 R ]" % fake).encode("latin-1")
    else:
        body = page.strip()
        i = body.index("/Annots [") + len("/Annots [")
        objects[page_num] = (body[:i] + " %d 0 R" % fake + body[i:]).encode("latin-1")
    append_update(path_in, path_out, objects)


def page_in_object_stream(path_in, path_out, offset_first=False):
    """Page 1, turned, as the only member of a new object stream, listed by
    a cross-reference stream whose Prev is the file's last section.
    offset_first: the member's offset does not start at First; before it,
    where readers that read members one after the other from First start,
    page 1 turned; at the offset, page 1 as it was."""
    data = open(path_in, "rb").read()
    trail = trailer(path_in)
    size = int(re.search(r"/Size (\d+)", trail).group(1))
    root = re.search(r"/Root (\d+ \d+ R)", trail).group(1)
    num = page_ref(path_in, 0)
    page = add_entry(qpdf_show(path_in, num).decode("latin-1").strip(), "/Rotate 90")
    member = b"%d 0 " % num
    content = member + page.encode("latin-1")
    if offset_first:
        turned = page.encode("latin-1") + b" "
        member = (b"%d %d" % (num, len(turned))).ljust(16) + b"\n"
        content = member + turned + qpdf_show(path_in, num).strip()
    stm, xref_num = size, size + 1
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    stm_offset = len(out)
    out += (b"%d 0 obj\n<< /Type /ObjStm /N 1 /First %d /Length %d >>\nstream\n" %
            (stm, len(member), len(content)) + content + b"\nendstream\nendobj\n")
    xref_offset = len(out)
    rows = (b"\x02" + stm.to_bytes(4, "big") + (0).to_bytes(2, "big") +
            b"\x01" + stm_offset.to_bytes(4, "big") + (0).to_bytes(2, "big") +
            b"\x01" + xref_offset.to_bytes(4, "big") + (0).to_bytes(2, "big"))
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [ 1 4 2 ] /Index [ %d 1 %d 2 ] /Root %s "
            b"/Prev %d /Length %d >>\nstream\n" %
            (xref_num, size + 2, num, stm, root.encode(), last_startxref(data), len(rows)) +
            rows + b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref_offset)
    open(path_out, "wb").write(out)


# ---- More readers ----------------------------------------------------------------


def all_objects(path):
    """{number: qpdf's JSON value of the object} as the file now reads."""
    out = subprocess.run(["qpdf", "--json", "--json-key=qpdf", path], check=True,
                         capture_output=True).stdout
    objects = json.loads(out)["qpdf"][1]
    found = {}
    for key, value in objects.items():
        m = re.match(r"obj:(\d+) (\d+) R", key)
        if m:
            found[int(m.group(1))] = value
    return found


def find_object(path, test):
    """The number of the first object (by number) whose JSON value passes test."""
    for num, value in sorted(all_objects(path).items()):
        v = value.get("value", value.get("stream", {}).get("dict"))
        if isinstance(v, dict) and test(v):
            return num
    raise SystemExit("no such object in " + path)


def offsets(path):
    """{number: offset} of the objects stored plainly in the file."""
    out = subprocess.run(["qpdf", "--show-xref", path], check=True,
                         capture_output=True).stdout.decode()
    return {int(m.group(1)): int(m.group(2))
            for m in re.finditer(r"^(\d+)/\d+: uncompressed; offset = (\d+)", out, re.M)}


def stored_body(path, num):
    """Object num's bytes where the file stores it, up to its "endobj"."""
    data = open(path, "rb").read()
    start = offsets(path)[num]
    return data[start:data.index(b"endobj", start)]


def catalog_ref(path):
    return int(re.search(r"/Root (\d+) 0 R", trailer(path)).group(1))


def text(path, num):
    return qpdf_show(path, num).decode("latin-1").strip()


def page_font(path, index=0):
    """The number of the first font of page `index` (inherited resources too)."""
    objects = all_objects(path)
    num = page_ref(path, index)
    seen = set()
    while num and num not in seen:
        seen.add(num)
        value = objects[num]["value"]
        res = value.get("/Resources")
        if isinstance(res, str):
            res = objects[int(res.split()[0])]["value"]
        if isinstance(res, dict) and "/Font" in res:
            fonts = res["/Font"]
            if isinstance(fonts, str):
                fonts = objects[int(fonts.split()[0])]["value"]
            return int(sorted(fonts.values())[0].split()[0])
        parent = value.get("/Parent")
        num = int(parent.split()[0]) if parent else 0
    raise SystemExit("no font on the page")


def startxrefs(data):
    return [int(v) for v in re.findall(rb"startxref\s+(\d+)", data)]


# ---- Updates that break the history ---------------------------------------------


def full_table_update(path_in, path_out, changed, prev):
    """Appends `changed` ({number: body}) and one section that lists every
    object of the file (changed ones at their new place), with Prev as
    given (None: no Prev)."""
    data = open(path_in, "rb").read()
    trail = trailer(path_in)
    size = int(re.search(r"/Size (\d+)", trail).group(1))
    root = re.search(r"/Root (\d+ \d+ R)", trail).group(1)
    places = offsets(path_in)
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    for num in sorted(changed):
        places[num] = len(out)
        out += b"%d 0 obj\n" % num + changed[num] + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        out += (b"%010d 00000 n \n" % places[num]) if num in places else b"0000000000 00001 f \n"
    link = b" /Prev %d" % prev if prev is not None else b""
    out += b"trailer\n<< /Size %d /Root %s%s >>\nstartxref\n%d\n%%%%EOF\n" % (
        size, root.encode(), link, xref)
    open(path_out, "wb").write(out)


def new_content(path):
    """Page 1's content object and a forged content for it."""
    page = text(path, page_ref(path, 0))
    num = ref_number(page, "Contents")
    body = b"BT /F1 24 Tf 72 72 Td (Forged) Tj ET"
    return num, b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream"


def no_prev(path_in, path_out):
    num, body = new_content(path_in)
    full_table_update(path_in, path_out, {num: body}, None)


def skip_prev(path_in, path_out):
    num, body = new_content(path_in)
    data = open(path_in, "rb").read()
    full_table_update(path_in, path_out, {num: body}, startxrefs(data)[0])


def stray_bytes(path_in, path_out):
    """A new definition of page 1's content after the last %%EOF, listed by
    no section: only a reader that repairs the file finds it."""
    num, body = new_content(path_in)
    data = open(path_in, "rb").read()
    if not data.endswith(b"\n"):
        data += b"\n"
    open(path_out, "wb").write(data + b"%d 0 obj\n" % num + body + b"\nendobj\n")


def append_with_generation(path_in, path_out, num, gen, body):
    """Object num defined anew with generation gen."""
    data = open(path_in, "rb").read()
    trail = trailer(path_in)
    size = int(re.search(r"/Size (\d+)", trail).group(1))
    root = re.search(r"/Root (\d+ \d+ R)", trail).group(1)
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    at = len(out)
    out += b"%d %d obj\n" % (num, gen) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n%d 1\n%010d %05d n \n" % (num, at, gen)
    out += b"trailer\n<< /Size %d /Root %s /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size, root.encode(), last_startxref(data), xref)
    open(path_out, "wb").write(out)


def new_generation(path_in, path_out):
    """Page 1's font defined anew under generation 1: the page's reference,
    written with generation 0, names nothing for a reader."""
    font = page_font(path_in)
    append_with_generation(path_in, path_out, font, 1,
                           b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")


def ref_generation(path_in, path_out):
    """Page 1's content reference written with a generation its object does not have."""
    num = page_ref(path_in, 0)
    body = text(path_in, num)
    content = ref_number(body, "Contents")
    body = body.replace("/Contents %d 0 R" % content, "/Contents %d 1 R" % content)
    append_update(path_in, path_out, {num: body.encode("latin-1")})


def seal_generation(path_in, path_out):
    """The seal annotation defined anew, unchanged, under generation 1: the
    page's reference, written with generation 0, names nothing for a
    reader, which shows no seal."""
    annot, _ = first_seal(path_in)
    append_with_generation(path_in, path_out, annot, 1, text(path_in, annot).encode("latin-1"))


def seal_ref_generation(path_in, path_out):
    """Page 1's reference to the seal written with a generation the seal does not have."""
    annot, _ = first_seal(path_in)
    num = page_ref(path_in, 0)
    body = text(path_in, num)
    if " %d 0 R" % annot not in body:
        raise SystemExit("page 1 does not list the seal itself")
    append_update(path_in, path_out,
                  {num: body.replace(" %d 0 R" % annot, " %d 1 R" % annot).encode("latin-1")})


def duplicate_key(path_in, path_out):
    """Page 1 naming its content twice: the old content first, a forged one
    after it; readers differ on which of the two they draw."""
    num, body = new_content(path_in)
    forged = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    page_num = page_ref(path_in, 0)
    append_update(path_in, path_out, {
        page_num: add_entry(text(path_in, page_num), "/Contents %d 0 R" % forged).encode("latin-1"),
        forged: body})


def inplace_duplicate_key(path_in, path_out):
    """Page 3 given a second rotation where it stands: its identifier
    written as a literal string instead of in hexadecimal (the same value)
    leaves room for it."""
    num = page_ref(path_in, 2)
    body = stored_body(path_in, num)
    m = re.search(rb"/ID\s*<([0-9A-Fa-f]+)>", body)
    if not m:
        raise SystemExit("page 3's identifier is not written in hexadecimal")
    value = bytes.fromhex(m.group(1).decode())
    if re.search(rb"[()\\\r\n]", value):
        raise SystemExit("page 3's identifier needs escapes")
    new = b"/ID(" + value + b")/Rotate 90"
    if len(new) > len(m.group(0)):
        raise SystemExit("no room for a second rotation")
    edit_in_place(path_in, path_out, num, m.group(0), new.ljust(len(m.group(0))))


def stray_parent(path_in, path_out):
    """Page 1's Parent names a node the tree does not reach, which gives it
    another media box and a rotation."""
    node = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    num = page_ref(path_in, 0)
    body = re.sub(r"/Parent \d+ 0 R", "/Parent %d 0 R" % node, text(path_in, num))
    append_update(path_in, path_out, {
        num: body.encode("latin-1"),
        node: b"<< /Type /Pages /Kids [ %d 0 R ] /Count 1 /MediaBox [ 0 0 200 200 ] /Rotate 90 >>"
        % num})


def new_root(path_in, path_out):
    """The catalog's Pages names a new root over the same kids, turning every page."""
    node = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    cat = catalog_ref(path_in)
    body = text(path_in, cat)
    old = ref_number(body, "Pages")
    root = text(path_in, old)
    append_update(path_in, path_out, {
        cat: body.replace("/Pages %d 0 R" % old, "/Pages %d 0 R" % node).encode("latin-1"),
        node: add_entry(root, "/Rotate 90").encode("latin-1")})


# ---- Updates to what the manual's pages reach -------------------------------------


def replace_in(path_in, path_out, test, old, new):
    """The object that passes test, with old replaced by new, in an update."""
    num = find_object(path_in, test)
    body = text(path_in, num)
    if old not in body:
        raise SystemExit("%r not in object %d: %s" % (old, num, body))
    append_update(path_in, path_out, {num: body.replace(old, new, 1).encode("latin-1")})


def is_type(name):
    return lambda v: v.get("/Type") == name


def encoding(path_in, path_out):
    replace_in(path_in, path_out, is_type("/Encoding"), "/A /B /C", "/B /A /C")


def appearance_state(path_in, path_out):
    replace_in(path_in, path_out, lambda v: v.get("/Subtype") == "/Widget", "/AS /Yes", "/AS /Off")


def field_value(path_in, path_out):
    replace_in(path_in, path_out, lambda v: v.get("/FT") == "/Btn", "/V /Yes", "/V /Off")


def ocg_off(path_in, path_out):
    cat = catalog_ref(path_in)
    body = text(path_in, cat)
    group = re.search(r"/ON \[ (\d+ 0 R) \]", body).group(1)
    body = body.replace("/ON [ %s ]" % group, "/ON [ ]").replace("/OFF [ ]", "/OFF [ %s ]" % group)
    append_update(path_in, path_out, {cat: body.encode("latin-1")})


def inplace_ocg(path_in, path_out):
    """The group's name moved from the default configuration's ON list to its OFF list."""
    cat = catalog_ref(path_in)
    body = stored_body(path_in, cat)
    m = re.search(rb"/ON\s*\[\s*(\d+ 0 R)\s*\](\s*)/OFF\s*\[\s*\]", body)
    old = m.group(0)
    new = b"/ON[]" + m.group(2) + b"/OFF[" + m.group(1) + b"]"
    edit_in_place(path_in, path_out, cat, old, new.ljust(len(old)))


def ocmd_policy(path_in, path_out):
    replace_in(path_in, path_out, is_type("/OCMD"), "/P /AllOn", "/P /AllOff")


def link_action(path_in, path_out):
    num = find_object(path_in, lambda v: v.get("/Subtype") == "/Link")
    body = re.sub(r"/A << [^>]* >>", "/A << /S /JavaScript /JS (this.getField\\('agree'\\).value"
                  " = 'Off';) >>", text(path_in, num))
    append_update(path_in, path_out, {num: body.encode("latin-1")})


def set_catalog(path_in, path_out, keys, entries, more=None):
    """The catalog with entries added, its own entries under keys dropped."""
    cat = catalog_ref(path_in)
    body = text(path_in, cat)
    for key in keys:
        m = re.search(r"/%s " % key, body)
        if not m:
            continue
        # The value: a reference, or a dictionary up to its matching end.
        rest = body[m.end():]
        ref = re.match(r"\d+ \d+ R", rest)
        if ref:
            end = m.end() + ref.end()
        else:
            depth, i = 0, 0
            while True:
                if rest.startswith("<<", i):
                    depth += 1
                    i += 2
                elif rest.startswith(">>", i):
                    depth -= 1
                    i += 2
                    if depth == 0:
                        break
                else:
                    i += 1
            end = m.end() + i
        body = body[:m.start()] + body[end:]
    objects = {cat: add_entry(body, entries.decode("latin-1")).encode("latin-1")}
    objects.update(more or {})
    append_update(path_in, path_out, objects)


def open_action_alert(path_in, path_out):
    set_catalog(path_in, path_out, ["OpenAction"],
                b"/OpenAction << /S /JavaScript /JS (app.alert\\('Please read on'\\);) >>")


def open_action_ocg(path_in, path_out):
    ocg = find_object(path_in, is_type("/OCG"))
    set_catalog(path_in, path_out, ["OpenAction"],
                b"/OpenAction << /S /SetOCGState /State [ /OFF %d 0 R ] >>" % ocg)


def open_action_elsewhere(path_in, path_out):
    set_catalog(path_in, path_out, ["OpenAction"],
                b"/OpenAction << /S /GoToR /F (forged.pdf) /D [ 0 /Fit ] /NewWindow false >>")


def document_script(path_in, path_out):
    set_catalog(path_in, path_out, ["Names"],
                b"/Names << /JavaScript << /Names [ (init) << /S /JavaScript /JS "
                b"(this.getField\\('agree'\\).value = 'Off';) >> ] >> >>")


def page_action(path_in, path_out):
    edit_page(path_in, path_out, lambda body: add_entry(body, "/AA << /O << /S /ResetForm >> >>"))


def file_spec(path_in):
    data = b"%PDF-1.4 an attachment"
    num = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    return num, {
        num: b"<< /Type /Filespec /F (notes.pdf) /UF (notes.pdf) /EF << /F %d 0 R >> >>" % (num + 1),
        num + 1: b"<< /Type /EmbeddedFile /Length %d >>\nstream\n" % len(data) + data +
        b"\nendstream"}


def embedded_file(path_in, path_out):
    num, more = file_spec(path_in)
    set_catalog(path_in, path_out, ["Names"],
                b"/Names << /EmbeddedFiles << /Names [ (notes.pdf) %d 0 R ] >> >>" % num, more)


def portfolio(path_in, path_out):
    num, more = file_spec(path_in)
    set_catalog(path_in, path_out, ["Names", "Collection"],
                b"/Names << /EmbeddedFiles << /Names [ (notes.pdf) %d 0 R ] >> >> "
                b"/Collection << /Type /Collection /D (notes.pdf) /View /D >>" % num, more)


def bookmark(action):
    """A bookmark added, its click running action (the page numbers in it
    are 0-based page indexes, written as references)."""
    def make(path_in, path_out):
        outlines = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
        wanted = re.sub(rb"@(\d)", lambda m: b"%d 0 R" % page_ref(path_in, int(m.group(1))), action)
        set_catalog(path_in, path_out, ["Outlines"], b"/Outlines %d 0 R" % outlines, {
            outlines: b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count 1 >>" % (
                outlines + 1, outlines + 1),
            outlines + 1: b"<< /Title (Read me) /Parent %d 0 R /A %s >>" % (outlines, wanted)})
    return make


SET_FIELD = b"<< /S /JavaScript /JS (this.getField\\('agree'\\).value = 'Off';) >>"


def page_2_script(path_in, path_out):
    """Page 2 sets the check box's field when opened."""
    num = page_ref(path_in, 1)
    append_update(path_in, path_out, {
        num: add_entry(text(path_in, num), "/AA << /O %s >>" % SET_FIELD.decode()).encode(
            "latin-1")})


def field_script(path_in, path_out):
    """The check box's field runs a script whenever the fields are calculated."""
    replace_in(path_in, path_out, lambda v: v.get("/FT") == "/Btn", "/V /Yes",
               "/V /Yes /AA << /C %s >>" % SET_FIELD.decode())


# ---- Edits in place --------------------------------------------------------------------


def edit_in_place(path_in, path_out, num, old, new):
    """old replaced by new (as long) inside object num where it lies."""
    if len(old) != len(new):
        raise SystemExit("an edit in place keeps the length")
    data = bytearray(open(path_in, "rb").read())
    start = offsets(path_in)[num]
    end = data.index(b"endobj", start)
    at = data.find(old, start, end)
    if at < 0:
        raise SystemExit("%r not in object %d" % (old, num))
    data[at:at + len(old)] = new
    open(path_out, "wb").write(data)


def inplace(test, old, new):
    return lambda path_in, path_out: edit_in_place(path_in, path_out, find_object(path_in, test),
                                                   old, new)


def inplace_page(index, old, new):
    return lambda path_in, path_out: edit_in_place(path_in, path_out,
                                                   page_ref(path_in, index), old, new)


def inplace_font(path_in, path_out):
    edit_in_place(path_in, path_out, page_font(path_in), b"/Helvetica", b"/Courier  ")


def inplace_open_action(path_in, path_out):
    old = b"app.alert\\('Welcome'\\);"
    script = b"this.getField\\('agree'\\).value='Off';"
    num = find_object(path_in, lambda v: v.get("/S") == "/JavaScript")
    body = stored_body(path_in, num)
    run = re.search(re.escape(old) + b" *", body).group(0)
    edit_in_place(path_in, path_out, num, run, script.ljust(len(run)))


# ---- Edits in place that make readers rebuild the file ----------------------------------


def hide_node(path_in, data):
    """Page 1's parent node, turned, written over the bytes of an old
    definition that no revision reads any more and that lie after the
    node's own: the strict reading is unchanged, but a reader that rebuilds
    the file takes the last header of a number."""
    node = ref_number(text(path_in, page_ref(path_in, 0)), "Parent")
    places = offsets(path_in)
    forged = (b"%d 0 obj\n" % node + add_entry(text(path_in, node), "/Rotate 90").encode("latin-1")
              + b"\nendobj")
    used = set(places.values())
    for m in re.finditer(rb"(?m)^(\d+) 0 obj", bytes(data)):
        start = m.start()
        if start <= places[node] or start in used:
            continue
        end = data.index(b"endobj", start) + len(b"endobj")
        if end - start >= len(forged):
            data[start:end] = forged.ljust(end - start)
            return
    raise SystemExit("no old definition after the node to write over")


def rebuild_entry(path_in, path_out):
    """The hidden node, and the newest table's row of the document
    information two bytes off: readers that fetch it rebuild the file."""
    data = bytearray(open(path_in, "rb").read())
    hide_node(path_in, data)
    info = int(re.findall(rb"/Info (\d+) 0 R", bytes(data))[-1])
    at = table_row(bytes(data), info)
    data[at:at + 10] = b"%010d" % (int(data[at:at + 10]) + 2)
    open(path_out, "wb").write(data)


def rebuild_startxref(path_in, path_out):
    """The hidden node, and the last "startxref" one digit off: readers find
    no section there and rebuild the file."""
    data = bytearray(open(path_in, "rb").read())
    hide_node(path_in, data)
    m = list(re.finditer(rb"startxref\s+(\d)", bytes(data)))[-1]
    data[m.start(1):m.end(1)] = b"1" if m.group(1) != b"1" else b"2"
    open(path_out, "wb").write(data)


def inplace_move(path_in, path_out):
    """The seal's rectangle moved where it stands: its first digit another."""
    num = seal_annot(path_in)
    data = bytearray(open(path_in, "rb").read())
    m = re.compile(rb"/Rect\s*\[\s*(\d)").search(bytes(data), offsets(path_in)[num])
    data[m.start(1):m.end(1)] = b"3" if m.group(1) != b"3" else b"4"
    open(path_out, "wb").write(data)


# ---- Damage ----------------------------------------------------------------------------


def seal_annot(path):
    return find_object(path, lambda v: v.get("/Subtype") == "/Tarnwell:AddSeal" and "/Info" in v)


def damage_rect(path_in, path_out):
    """A digit of the seal's rectangle made a letter."""
    num = seal_annot(path_in)
    data = bytearray(open(path_in, "rb").read())
    start = offsets(path_in)[num]
    rect = data.index(b"/Rect", start)
    at = re.compile(rb"\d").search(bytes(data), rect + 8).start()
    data[at:at + 1] = b"O"
    open(path_out, "wb").write(data)


def damage_length(path_in, path_out):
    """The seal appearance's stream Length past its data and its "endstream"."""
    annot = text(path_in, seal_annot(path_in))
    form = int(re.search(r"/N (\d+) 0 R", annot).group(1))
    data = bytearray(open(path_in, "rb").read())
    start = offsets(path_in)[form]
    m = re.compile(rb"/Length (\d+)").search(bytes(data), start)
    old = m.group(1)
    new = str(int(old) + 40).encode()
    if len(new) != len(old):
        new = str(int(old) - 40).encode()
    data[m.start(1):m.end(1)] = new
    open(path_out, "wb").write(data)


def table_row(data, num):
    """Where the offset of num's row lies in the last classic table that lists it."""
    found = None
    for m in re.finditer(rb"(?<![a-z])xref\s", data):
        p = m.end()
        while True:
            sub = re.compile(rb"\s*(\d+) (\d+)\s*?\r?\n").match(data, p)
            if not sub:
                break
            first, count = int(sub.group(1)), int(sub.group(2))
            p = sub.end()
            for i in range(count):
                row = re.compile(rb"(\d{10}) (\d{5}) ([nf])(?: \r| \n|\r\n|\n)").match(data, p)
                if not row:
                    break
                if first + i == num and row.group(3) == b"n":
                    found = row.start(1)
                p = row.end()
    if found is None:
        raise SystemExit("no row for object %d" % num)
    return found


def damage_offset(path_in, path_out):
    """The cross-reference entry of the seal annotation points two bytes past it."""
    num = seal_annot(path_in)
    data = bytearray(open(path_in, "rb").read())
    at = table_row(bytes(data), num)
    data[at:at + 10] = b"%010d" % (int(data[at:at + 10]) + 2)
    open(path_out, "wb").write(data)


# ---- What must stay intact ---------------------------------------------------------------


def undo(path_in, path_out):
    """Page 1's content changed, then put back, in two updates."""
    num, body = new_content(path_in)
    original = qpdf_show(path_in, num, raw=True)
    middle = path_out + ".middle"
    append_update(path_in, middle, {num: body})
    append_update(middle, path_out, {
        num: b"<< /Length %d >>\nstream\n" % len(original) + original + b"\nendstream"})


def move_inherited(path_in, path_out):
    """Page 1's crop box moved, unchanged, to the node above it that holds
    page 1 alone."""
    num = page_ref(path_in, 0)
    page = text(path_in, num)
    crop = re.search(r" /CropBox \[[^\]]*\]", page).group(0)
    parent = ref_number(page, "Parent")
    node = text(path_in, parent)
    append_update(path_in, path_out, {
        num: page.replace(crop, "").encode("latin-1"),
        parent: add_entry(node, crop.strip()).encode("latin-1")})


INHERITED = ("MediaBox", "CropBox", "Rotate", "Resources")


def own_value(page, key):
    """The text of key's value in a page's dictionary as qpdf shows it."""
    m = re.search(r" /%s (\[[^\]]*\]|<<.*?>> >>|<<.*?>>|\d+ \d+ R|-?\d+)" % key, page)
    return m.group(0) if m else None


def hoist(changes):
    """Every inherited attribute the pages under page 1's parent hold alike
    taken off them and put on the parent, each with changes.get(key, its
    own value)."""
    def make(path_in, path_out):
        first = text(path_in, page_ref(path_in, 0))
        parent = ref_number(first, "Parent")
        node = text(path_in, parent)
        kids = [int(n) for n in re.findall(r"(\d+) 0 R", re.search(r"/Kids \[([^\]]*)\]",
                                                                   node).group(1))]
        pages = {n: text(path_in, n) for n in kids}
        objects = {}
        for key in INHERITED:
            values = {own_value(p, key) for p in pages.values()}
            if len(values) != 1 or None in values:
                continue
            value = values.pop()
            pages = {n: p.replace(value, "") for n, p in pages.items()}
            node = add_entry(node, changes.get(key, value.strip()))
        if node == text(path_in, parent):
            raise SystemExit("nothing the pages hold alike")
        objects = {n: p.encode("latin-1") for n, p in pages.items()}
        objects[parent] = node.encode("latin-1")
        append_update(path_in, path_out, objects)
    return make


def free_text(index):
    """A free-text comment with its own appearance added to page index."""
    def make(path_in, path_out):
        size = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
        page_num = page_ref(path_in, index)
        page = text(path_in, page_num)
        data = b"BT /Helv 12 Tf 2 4 Td (noted) Tj ET"
        objects = {
            size: b"<< /Type /Annot /Subtype /FreeText /Rect [100 100 200 120] /Contents (noted)"
                  b" /DA (/Helv 12 Tf 0 g) /AP << /N %d 0 R >> >>" % (size + 1),
            size + 1: b"<< /Type /XObject /Subtype /Form /BBox [0 0 100 20] /Resources << /Font"
                      b" << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
                      b" /Length %d >>\nstream\n%s\nendstream" % (len(data), data)}
        annots = ref_number(page, "Annots")
        if annots:
            array = text(path_in, annots)
            objects[annots] = (array[:array.rindex("]")] + " %d 0 R ]" % size).encode("latin-1")
        elif "/Annots [" in page:
            i = page.index("/Annots [") + len("/Annots [")
            objects[page_num] = (page[:i] + " %d 0 R" % size + page[i:]).encode("latin-1")
        else:
            objects[page_num] = add_entry(page, "/Annots [ %d 0 R ]" % size).encode("latin-1")
        append_update(path_in, path_out, objects)
    return make


def note_on_page_2(path_in, path_out):
    note = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    page_num = page_ref(path_in, 1)
    page = text(path_in, page_num)
    objects = {note: b"<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (ok) >>"}
    if "/Annots [" in page:
        i = page.index("/Annots [") + len("/Annots [")
        objects[page_num] = (page[:i] + " %d 0 R" % note + page[i:]).encode("latin-1")
    else:
        objects[page_num] = add_entry(page, "/Annots [ %d 0 R ]" % note).encode("latin-1")
    append_update(path_in, path_out, objects)


# ---- What makes readers rebuild the file, or start elsewhere ------------------------


def info_update(path_in, path_out, extra=None):
    """A new document information dictionary in an update (a change the seal
    allows), with `extra` objects beside it."""
    info = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    objects = {info: b"<< /Title (Looked at) >>"}
    objects.update(extra or {})
    append_update(path_in, path_out, objects)


def tail_padding(path_in, path_out):
    """An allowed update, then white space past where readers look for the
    last "startxref": they rebuild the file from its bytes instead."""
    info_update(path_in, path_out)
    with open(path_out, "ab") as f:
        f.write(b"\n" * 30000)


def hidden_header(path_in, path_out):
    """An allowed update carrying a stream, listed and reached by nothing,
    whose data holds page 1's content forged under its number: a reader that
    rebuilds the file takes the last header of a number."""
    num, body = new_content(path_in)
    data = b"\n%d 0 obj\n" % num + body + b"\nendobj\n"
    spare = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1)) + 1
    info_update(path_in, path_out, {
        spare: b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"})


def dangling_reference(path_in, path_out):
    """The catalog names an object no section defines: readers that look for
    it rebuild the file."""
    set_catalog(path_in, path_out, ["ViewerPreferences"], b"/ViewerPreferences 9999 0 R")


def table_from_one(path_in, path_out):
    """An update whose table starts at object 1 with the row of object 0:
    readers number that subsection from 0. The catalog moves to a new
    number first, so that object 1 may be read as free."""
    data = open(path_in, "rb").read()
    out = bytearray(data if data.endswith(b"\n") else data + b"\n")
    size = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    catalog = text(path_in, catalog_ref(path_in)).encode("latin-1")
    at = len(out)
    out += b"%d 0 obj\n" % size + catalog + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n1 1\n0000000000 65535 f \n%d 1\n%010d 00000 n \n" % (size, at)
    out += b"trailer\n<< /Size %d /Root %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size + 1, size, last_startxref(data), xref)
    open(path_out, "wb").write(out)


def page_tree_root(path):
    return ref_number(text(path, catalog_ref(path)), "Pages")


def count_hides(path_in, path_out):
    """The page tree's root counts one page fewer: readers do not show the
    last page."""
    root = page_tree_root(path_in)
    body = text(path_in, root)
    count = int(re.search(r"/Count (\d+)", body).group(1))
    append_update(path_in, path_out, {
        root: re.sub(r"/Count \d+", "/Count %d" % (count - 1), body).encode("latin-1")})


def inplace_count(path_in, path_out):
    """In place: the page tree's root counts one page fewer."""
    root = page_tree_root(path_in)
    body = stored_body(path_in, root)
    count = int(re.search(rb"/Count (\d+)", body).group(1))
    old = b"/Count %d" % count
    edit_in_place(path_in, path_out, root, old, (b"/Count %d" % (count - 1)).ljust(len(old)))


def swap_first_kids(body):
    """The page tree node's text with its first two kids swapped."""
    m = re.search(rb"/Kids\s*\[\s*(\d+\s+\d+\s+R)(\s+)(\d+\s+\d+\s+R)", body)
    if not m:
        raise SystemExit("the root has fewer than two kids")
    return (body[:m.start(1)] + m.group(3) + m.group(2) + m.group(1) + body[m.end(3):])


def kids(path_in, path_out):
    """The page tree's root lists its first two kids the other way round."""
    root = page_tree_root(path_in)
    body = text(path_in, root).encode("latin-1")
    append_update(path_in, path_out, {root: swap_first_kids(body)})


def inplace_kids(path_in, path_out):
    """In place: the same, the count unchanged."""
    root = page_tree_root(path_in)
    body = stored_body(path_in, root)
    m = re.search(rb"/Kids\s*\[[^\]]*\]", body)
    edit_in_place(path_in, path_out, root, m.group(0), swap_first_kids(m.group(0)))


def linearized_claim(path_in, path_out):
    """In place: the file's first object, which a later revision replaced,
    made a linearization dictionary that gives the file's length: readers
    then start from the section after it, not from the last one."""
    data = bytearray(open(path_in, "rb").read())
    m = re.search(rb"(\d+) 0 obj", data)
    start = m.end()
    end = data.index(b"endobj", start)
    claim = b" << /Linearized 1 /L %d >> " % len(data)
    if end - start < len(claim):
        raise SystemExit("the first object is too short")
    data[start:end] = claim.ljust(end - start)
    open(path_out, "wb").write(data)


def restore_old_bytes(path_in, path_out):
    """Page 1's content forged in one update, then pointed back at its old
    bytes by the next: the forged definition stays the last in the file."""
    num, body = new_content(path_in)
    old_place = offsets(path_in)[num]
    middle = path_out + ".middle"
    append_update(path_in, middle, {num: body})
    data = open(middle, "rb").read()
    trail = trailer(middle)
    size = int(re.search(r"/Size (\d+)", trail).group(1))
    root = re.search(r"/Root (\d+ \d+ R)", trail).group(1)
    xref = len(data)
    out = data + b"xref\n%d 1\n%010d 00000 n \n" % (num, old_place)
    out += b"trailer\n<< /Size %d /Root %s /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size, root.encode(), last_startxref(data), xref)
    open(path_out, "wb").write(out)


# ---- Seals taken off, listed twice, or made unreadable -----------------------------------


def page_annots(path, index):
    """(page number, page text, number of its Annots array or None, the array's text)."""
    page_num = page_ref(path, index)
    page = text(path, page_num).strip()
    annots = ref_number(page, "Annots")
    if annots:
        array = text(path, annots).strip()
    else:
        m = re.search(r"/Annots \[([^\]]*)\]", page)
        array = "[ %s ]" % (m.group(1).strip() if m else "")
    return page_num, page, annots, array


def with_annots(path, index, array, objects):
    """objects, plus what gives page index the annotation list array."""
    page_num, page, annots, _ = page_annots(path, index)
    if annots:
        objects[annots] = array.encode("latin-1")
    elif "/Annots [" in page:
        objects[page_num] = re.sub(r"/Annots \[[^\]]*\]", lambda m: "/Annots " + array,
                                   page).encode("latin-1")
    else:
        objects[page_num] = add_entry(page, "/Annots " + array).encode("latin-1")
    return objects


def without_seal(path):
    """Page 1's annotation list without its seal."""
    annot, _ = first_seal(path)
    _, _, _, array = page_annots(path, 0)
    return re.sub(r"\b%d 0 R\s*" % annot, "", array)


def unseal_stamp(path_in, path_out):
    """The seal made a stamp annotation (its picture still drawn) and page 1's
    content forged, in one update."""
    annot, _ = first_seal(path_in)
    body = text(path_in, annot).strip().replace("/Subtype /Tarnwell:AddSeal", "/Subtype /Stamp")
    num, content = new_content(path_in)
    append_update(path_in, path_out, {annot: body.encode("latin-1"), num: content})


def unseal_drop(path_in, path_out):
    """The seal taken off page 1's annotations, then page 1's content forged
    in a later update."""
    middle = path_out + ".middle"
    append_update(path_in, middle, with_annots(path_in, 0, without_seal(path_in), {}))
    num, content = new_content(middle)
    append_update(middle, path_out, {num: content})


def unseal_only(path_in, path_out):
    """The seal taken off page 1's annotations, nothing else changed."""
    append_update(path_in, path_out, with_annots(path_in, 0, without_seal(path_in), {}))


def unseal_hidden(path_in, path_out):
    """Page 1 written anew with its annotation list under an escaped name,
    after a string that reads like the object's end; then the seal taken off
    page 1 in a later update."""
    middle = path_out + ".middle"
    page_num, page, _, array = page_annots(path_in, 0)
    bare = re.sub(r"/Annots (\[[^\]]*\]|\d+ 0 R)", "", page)
    hidden = add_entry(bare, "/Note (>> endobj) /Ann#6Fts " + array)
    append_update(path_in, middle, {page_num: hidden.encode("latin-1")})
    append_update(middle, path_out, with_annots(middle, 0, without_seal(middle), {}))


def annots_indirection(links):
    """Page 1's Annots made an object whose value is only a reference: links
    0 to the array itself, 1 to itself, 2 to a second object naming the first."""
    def change(path_in, path_out):
        page_num, page, _, array = page_annots(path_in, 0)
        size = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
        holder = size
        objects = {}
        if links == 0:
            objects[holder] = b"%d 0 R" % (size + 1)
            objects[size + 1] = array.encode("latin-1")
        elif links == 1:
            objects[holder] = b"%d 0 R" % holder
        else:
            objects[holder] = b"%d 0 R" % (size + 1)
            objects[size + 1] = b"%d 0 R" % holder
        listed = re.sub(r"/Annots (\[[^\]]*\]|\d+ 0 R)", "/Annots %d 0 R" % holder, page)
        objects[page_num] = listed.encode("latin-1")
        append_update(path_in, path_out, objects)
    return change


def repeat_seal(path_in, path_out):
    """The seal's annotation listed on page 2 as well."""
    annot, _ = first_seal(path_in)
    _, _, _, array = page_annots(path_in, 1)
    array = array[:array.rindex("]")].rstrip() + " %d 0 R ]" % annot
    append_update(path_in, path_out, with_annots(path_in, 1, array, {}))


PAD = bytes.fromhex("28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A")


def rc4(key, data):
    box = list(range(256))
    j = 0
    for i in range(256):
        j = (j + box[i] + key[i % len(key)]) % 256
        box[i], box[j] = box[j], box[i]
    i = j = 0
    out = bytearray()
    for c in data:
        i = (i + 1) % 256
        j = (j + box[i]) % 256
        box[i], box[j] = box[j], box[i]
        out.append(c ^ box[(box[i] + box[j]) % 256])
    return bytes(out)


def encrypt_later(path_in, path_out):
    """An update that names a standard security handler (40-bit RC4, empty
    user password) in the trailer: the objects written before are then
    decrypted as if encrypted, the seal's record among them."""
    import hashlib
    import struct
    file_id = b"0123456789abcdef"
    owner = rc4(hashlib.md5(b"owner" + PAD[:27]).digest()[:5], PAD)
    permissions = -4
    key = hashlib.md5(PAD + owner + struct.pack("<i", permissions) + file_id).digest()[:5]
    user = rc4(key, PAD)
    size = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    append_update(path_in, path_out, {size: b"<< /Filter /Standard /V 1 /R 2 /O <%s> /U <%s> /P %d >>" % (
        owner.hex().encode(), user.hex().encode(), permissions)})
    data = open(path_out, "rb").read()
    at = data.rindex(b"trailer\n<< ") + len(b"trailer\n<< ")
    data = data[:at] + b"/Encrypt %d 0 R /ID [ <%s> <%s> ] " % (
        size, file_id.hex().encode(), file_id.hex().encode()) + data[at:]
    open(path_out, "wb").write(data)


KINDS = {
    "note": (add_note, "a text annotation added to page 1"),
    "record": (lambda i, o: replace_record(i, o, lambda old: old[:8]),
               "the first seal's record stream cut short"),
    "garble": (lambda i, o: replace_record(i, o, lambda old: b"%%%% not a record %%%%"),
               "the first seal's record stream replaced by bytes that are no record"),
    "cropbox": (lambda i, o: edit_page(i, o, lambda b: add_entry(b, "/CropBox [ 0 0 100 100 ]")),
                "page 1 cropped to its lower-left corner"),
    "rotate": (lambda i, o: edit_page(i, o, lambda b: add_entry(b, "/Rotate 90")),
               "page 1 turned by 90 degrees"),
    "decode": (set_content_filter,
               "page 1's content stream dictionary given a filter (its bytes untouched)"),
    "rebind": (rebind_font, "page 1's font F1 bound to another font"),
    "move": (move_seal, "the first seal's rectangle moved"),
    "fake": (fake_seal, "a second seal annotation on page 1 that points at the genuine record"),
    "objstm": (page_in_object_stream,
               "page 1 redefined, turned, inside a new object stream (cross-reference stream)"),
    "no-prev": (no_prev, "page 1's content forged in an update whose section lists every object "
                "and has no Prev"),
    "skip-prev": (skip_prev, "page 1's content forged in an update whose Prev skips back over "
                  "the sealing revision"),
    "stray-bytes": (stray_bytes, "page 1's content defined anew after the last %%EOF, in no "
                    "section"),
    "new-generation": (new_generation, "page 1's font defined anew under generation 1"),
    "ref-generation": (ref_generation, "page 1's content reference written with generation 1"),
    "seal-generation": (seal_generation, "the seal annotation defined anew, unchanged, under "
                        "generation 1"),
    "seal-ref-generation": (seal_ref_generation, "page 1's reference to the seal written with "
                            "generation 1"),
    "duplicate-key": (duplicate_key, "page 1 names its content twice, a forged one last"),
    "stray-parent": (stray_parent, "page 1's Parent names a node off the tree, with another "
                     "media box and a rotation"),
    "new-root": (new_root, "the catalog's Pages names a new root that turns every page"),
    "encoding": (encoding, "the Type 3 font's encoding object swaps two glyphs"),
    "appearance-state": (appearance_state, "the check box shows its Off appearance"),
    "field-value": (field_value, "the check box's parent field gets the value Off"),
    "ocg-off": (ocg_off, "the optional content group is off by default"),
    "ocmd-policy": (ocmd_policy, "the membership dictionary's policy turned to AllOff"),
    "link-action": (link_action, "page 1's link runs a script that sets a field"),
    "open-action-alert": (open_action_alert, "an open action that shows a message"),
    "open-action-ocg": (open_action_ocg, "an open action that switches a group off"),
    "open-action-elsewhere": (open_action_elsewhere,
                              "an open action that opens another document in the window"),
    "document-script": (document_script, "a document script that sets a field"),
    "page-action": (page_action, "page 1 resets the form when opened"),
    "bookmark-reset": (bookmark(b"<< /S /ResetForm >>"),
                       "a bookmark whose click resets the form"),
    "bookmark-goto": (bookmark(b"<< /S /GoTo /D [ @2 /Fit ] >>"),
                      "a bookmark that goes to page 3"),
    "page-2-script": (page_2_script, "page 2 sets a field when opened"),
    "field-script": (field_script, "the check box's field sets a field when the form calculates"),
    "embedded-file": (embedded_file, "a file embedded in the document"),
    "portfolio": (portfolio, "the document made a portfolio that opens on an embedded file"),
    "inplace-font": (inplace_font, "in place: page 1's font named Courier"),
    "inplace-encoding": (inplace(is_type("/Encoding"), b"/A /B /C", b"/B /A /C"),
                         "in place: the font's encoding swaps two glyphs"),
    "inplace-appearance": (inplace(lambda v: v.get("/Subtype") == "/Form" and
                                   v.get("/BBox") == [0, 0, 100, 80], b"1 0 0 RG", b"0 0 1 RG"),
                           "in place: the square's appearance stream draws blue"),
    "inplace-mediabox": (inplace(lambda v: v.get("/Type") == "/Pages" and "/MediaBox" in v,
                                 b"400 500]", b"400 900]"),
                         "in place: the root node's media box made taller"),
    "inplace-rotate": (inplace_page(2, b"/Rotate 180", b"/Rotate 270"),
                       "in place: page 3 turned otherwise"),
    "inplace-field-value": (inplace(lambda v: v.get("/FT") == "/Btn", b"/V /Yes", b"/V /Off"),
                            "in place: the check box's field value Off"),
    "inplace-ocg": (inplace_ocg, "in place: the optional content group off by default"),
    "inplace-open-action": (inplace_open_action, "in place: the open action sets a field"),
    "inplace-duplicate-key": (inplace_duplicate_key,
                              "in place: page 3 given a second rotation"),
    "inplace-rebuild-entry": (rebuild_entry, "in place: page 1's parent node turned over old "
                              "bytes, for readers that rebuild the file, which a table row two "
                              "bytes off makes them do"),
    "inplace-rebuild-startxref": (rebuild_startxref, "in place: the same, the last startxref "
                                  "off instead"),
    "inplace-move": (inplace_move, "in place: the seal's rectangle moved"),
    "damage-rect": (damage_rect, "in place: a digit of the seal's rectangle made a letter"),
    "damage-length": (damage_length, "in place: the seal appearance's Length one byte off"),
    "damage-offset": (damage_offset, "in place: the seal annotation's entry two bytes off"),
    "undo": (undo, "page 1's content changed and put back in two updates"),
    "move-inherited": (move_inherited, "page 1's crop box moved unchanged to its own node"),
    "note-page-2": (note_on_page_2, "a text annotation added to page 2"),
    "tail-padding": (tail_padding, "an allowed update, then white space past where readers "
                     "look for the end"),
    "hidden-header": (hidden_header, "page 1's content forged inside a stream's data, for "
                      "readers that rebuild the file"),
    "dangling-reference": (dangling_reference, "the catalog names an object no section "
                           "defines"),
    "table-from-one": (table_from_one, "an update whose table numbers the row of object 0 "
                       "as object 1"),
    "restore-old-bytes": (restore_old_bytes, "page 1's content forged, then pointed back at "
                          "its old bytes"),
    "objstm-offset": (lambda i, o: page_in_object_stream(i, o, offset_first=True),
                      "page 1 in an object stream whose member does not start at First"),
    "count-hides": (count_hides, "the page tree's root counts one page fewer"),
    "inplace-count": (inplace_count, "in place: the page tree's root counts one page fewer"),
    "kids": (kids, "the page tree's root lists its first two kids the other way round"),
    "inplace-kids": (inplace_kids, "in place: the page tree's root lists its first two kids the "
                     "other way round"),
    "linearized-claim": (linearized_claim, "in place: the first object made a linearization "
                         "dictionary that gives the file's length"),
    "freetext-page-2": (free_text(1), "a free-text comment added to page 2"),
    "freetext": (free_text(0), "a free-text comment added to page 1"),
    "hoist": (hoist({}), "the inherited attributes page 1 and its siblings hold alike moved,"
                         " unchanged, to their parent"),
    "hoist-rotate": (hoist({"Rotate": "/Rotate 180"}), "the same, the rotation turned on the way"),
    "hoist-media-box": (hoist({"MediaBox": "/MediaBox [0 0 400 400]"}),
                        "the same, the media box cut on the way"),
    "hoist-resources": (hoist({"Resources": "/Resources << /Font << /F2 10 0 R >> >>"}),
                        "the same, the font renamed on the way"),
    "unseal-stamp": (unseal_stamp, "the seal made a stamp annotation, page 1's content forged"),
    "unseal-drop": (unseal_drop, "the seal taken off page 1, then page 1's content forged"),
    "unseal-only": (unseal_only, "the seal taken off page 1, nothing else changed"),
    "unseal-hidden": (unseal_hidden, "page 1's annotation list written under an escaped "
                      "name, then the seal taken off page 1"),
    "annots-ref": (annots_indirection(0), "page 1's Annots an object whose value is a "
                   "reference to the array"),
    "annots-self": (annots_indirection(1), "page 1's Annots an object naming itself"),
    "annots-loop": (annots_indirection(2), "page 1's Annots two objects naming each other"),
    "repeat-seal": (repeat_seal, "the seal's annotation listed on page 2 as well"),
    "encrypt-later": (encrypt_later, "an update names a security handler for the whole file"),
}


def main():
    if sys.argv[1:] == ["--list"]:
        for name, (_, what) in KINDS.items():
            print("%s\t%s" % (name, what))
        return
    what, path_in, path_out = sys.argv[1:4]
    if what not in KINDS:
        raise SystemExit("unknown change " + what)
    KINDS[what][0](path_in, path_out)


if __name__ == "__main__":
    main()
