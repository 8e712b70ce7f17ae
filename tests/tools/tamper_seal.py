#!/usr/bin/env python3
"""Changes a sealed PDF the way someone tampering with it would, each change
appended as an incremental update (the original bytes stay in front):

  tamper_seal.py note IN OUT     a text annotation added to page 1
  tamper_seal.py record IN OUT   the first seal's record stream cut short
  tamper_seal.py garble IN OUT   the first seal's record stream replaced by bytes
                                 that are no record
  tamper_seal.py cropbox IN OUT  page 1 cropped to its lower-left corner
  tamper_seal.py rotate IN OUT   page 1 turned by 90 degrees
  tamper_seal.py decode IN OUT   page 1's content stream dictionary given a filter
                                 (its bytes untouched), which blanks the page
  tamper_seal.py rebind IN OUT   page 1's font F1 bound to another font
  tamper_seal.py move IN OUT     the first seal's rectangle moved
  tamper_seal.py fake IN OUT     a second seal annotation on page 1 that points at
                                 the genuine seal's record
  tamper_seal.py objstm IN OUT   page 1 redefined, turned, inside a new object
                                 stream (with a cross-reference stream)

Objects are read with qpdf (--show-object, --raw-stream-data); written here
independently of the engine's writer. The update has a cross-reference table
with one subsection per object and a trailer whose Prev is the file's last
startxref.
"""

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


def add_note(path_in, path_out):
    note = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    page_num = page_ref(path_in, 0)
    page = qpdf_show(path_in, page_num).decode("latin-1")
    annots = ref_number(page, "Annots")
    objects = {note: b"<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (changed) >>"}
    if annots:
        array = qpdf_show(path_in, annots).decode("latin-1").strip()
        objects[annots] = (array[:array.rindex("]")] + " %d 0 R ]" % note).encode("latin-1")
    else:
        body = page.strip()
        objects[page_num] = (body[:body.rindex(">>")] + " /Annots [ %d 0 R ] >>" % note).encode(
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
    font = int(re.search(r"/Size (\d+)", trailer(path_in)).group(1))
    num = page_ref(path_in, 0)
    body = qpdf_show(path_in, num).decode("latin-1").strip()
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


def page_in_object_stream(path_in, path_out):
    """Page 1, turned, as the only member of a new object stream, listed by
    a cross-reference stream whose Prev is the file's last section."""
    data = open(path_in, "rb").read()
    trail = trailer(path_in)
    size = int(re.search(r"/Size (\d+)", trail).group(1))
    root = re.search(r"/Root (\d+ \d+ R)", trail).group(1)
    num = page_ref(path_in, 0)
    page = add_entry(qpdf_show(path_in, num).decode("latin-1").strip(), "/Rotate 90")
    member = b"%d 0 " % num
    content = member + page.encode("latin-1")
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


def main():
    what, path_in, path_out = sys.argv[1:4]
    if what == "note":
        add_note(path_in, path_out)
    elif what == "record":
        replace_record(path_in, path_out, lambda old: old[:8])
    elif what == "garble":
        replace_record(path_in, path_out, lambda old: b"%%%% not a record %%%%")
    elif what == "cropbox":
        edit_page(path_in, path_out, lambda body: add_entry(body, "/CropBox [ 0 0 100 100 ]"))
    elif what == "rotate":
        edit_page(path_in, path_out, lambda body: add_entry(body, "/Rotate 90"))
    elif what == "decode":
        set_content_filter(path_in, path_out)
    elif what == "rebind":
        rebind_font(path_in, path_out)
    elif what == "move":
        move_seal(path_in, path_out)
    elif what == "fake":
        fake_seal(path_in, path_out)
    elif what == "objstm":
        page_in_object_stream(path_in, path_out)
    else:
        raise SystemExit("unknown change " + what)


if __name__ == "__main__":
    main()
