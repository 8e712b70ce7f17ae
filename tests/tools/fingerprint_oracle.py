#!/usr/bin/env python3
"""Recomputes the document fingerprints of a PDF file on its own, written
apart from the C++ code: qpdf decrypts and lists the pages, this script reads
the objects, writes them out in the serialiser's layouts and hashes with
hashlib.

The file must have been written by qpdf without object streams (so its
dictionary keys are sorted, as qpdf prints them, and its objects can be
found at their offsets). For an encrypted file, each decrypted string keeps
the form (hexadecimal or literal) its enciphered bytes have in the file, as
the reader keeps it; qpdf chooses that form string by string.

usage: fingerprint_oracle.py FILE [--password P] [--names N1,N2,...]
prints one line "VERSION:DIGEST" for each of 3, 5, 6, 7, -7 and 8, then
version 10's page list: "PAGE-ID=DIGEST" per page and "ALLSEAL=DIGEST".
--names gives the page IDs of pages that have none in the file.
"""

import base64
import hashlib
import json
import re
import subprocess
import sys
import tempfile

WHITE = b"\x00\t\n\x0c\r "
DELIM = b"()<>[]{}/%"
SEAL = b"tarnwell:addseal"

# kinds 0..9: bool int real string name null array dict stream ref
KINDS = ["bool", "int", "real", "str", "name", "null", "array", "dict", "stream", "ref"]
BLANK_BEFORE = [[1] * 10, [1, 1, 1, 0, 0, 1, 1, 1, 1, 1], [1, 1, 1, 0, 0, 1, 0, 0, 0, 1]]
STATE_AFTER = [[1] * 10, [1, 1, 1, 0, 1, 1, 1, 1, 1, 1], [1, 1, 1, 0, 1, 1, 0, 0, 0, 1]]


class Reader:
    """PDF syntax from bytes, keeping what the serialiser needs: dictionary
    order, whether a string was hexadecimal, integers apart from reals."""

    def __init__(self, data):
        self.d = data
        self.p = 0

    def skip(self):
        d = self.d
        while self.p < len(d):
            c = d[self.p]
            if c in WHITE:
                self.p += 1
            elif c == 0x25:  # comment
                while self.p < len(d) and d[self.p] not in b"\r\n":
                    self.p += 1
            else:
                break

    def token(self):
        self.skip()
        d, p = self.d, self.p
        if d[p:p + 2] in (b"<<", b">>"):
            self.p += 2
            return d[p:p + 2]
        c = d[p:p + 1]
        if c in (b"[", b"]"):
            self.p += 1
            return c
        q = p
        while q < len(d) and d[q] not in WHITE and d[q] not in DELIM:
            q += 1
        if q == p:
            q = p + 1
        self.p = q
        return d[p:q]

    def value(self):
        self.skip()
        d = self.d
        c = d[self.p:self.p + 1]
        if d[self.p:self.p + 2] == b"<<":
            self.p += 2
            entries = []
            while True:
                self.skip()
                if d[self.p:self.p + 2] == b">>":
                    self.p += 2
                    return ("dict", entries)
                key = self.value()
                assert key[0] == "name", key
                entries.append((key[1], self.value()))
        if c == b"[":
            self.p += 1
            items = []
            while True:
                self.skip()
                if d[self.p:self.p + 1] == b"]":
                    self.p += 1
                    return ("array", items)
                items.append(self.value())
        if c == b"(":
            return self.literal()
        if c == b"<":
            end = d.index(b">", self.p)
            hexdigits = re.sub(rb"\s", b"", d[self.p + 1:end])
            if len(hexdigits) % 2:
                hexdigits += b"0"
            self.p = end + 1
            return ("str", bytes.fromhex(hexdigits.decode()), True)
        if c == b"/":
            self.p += 1
            q = self.p
            while q < len(d) and d[q] not in WHITE and d[q] not in DELIM:
                q += 1
            raw = d[self.p:q]
            self.p = q
            name = re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), raw)
            return ("name", name)
        tok = self.token()
        if tok in (b"true", b"false"):
            return ("bool", tok == b"true")
        if tok == b"null":
            return ("null",)
        if re.fullmatch(rb"[+-]?\d+", tok):
            save = self.p
            t2 = self.token()
            t3 = self.token()
            if re.fullmatch(rb"\d+", t2) and t3 == b"R":
                return ("ref", int(tok), int(t2))
            self.p = save
            return ("int", int(tok))
        if re.fullmatch(rb"[+-]?(\d+\.\d*|\.\d+|\d+\.)", tok):
            return ("real", float(tok))
        raise ValueError("unexpected token %r at %d" % (tok, self.p))

    def literal(self):
        d = self.d
        self.p += 1
        out = bytearray()
        depth = 1
        while True:
            c = d[self.p]
            self.p += 1
            if c == 0x5C:
                e = d[self.p]
                self.p += 1
                simple = {ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}
                if e in simple:
                    out.append(simple[e])
                elif 0x30 <= e <= 0x37:
                    digits = bytes([e])
                    while len(digits) < 3 and 0x30 <= d[self.p] <= 0x37:
                        digits += d[self.p:self.p + 1]
                        self.p += 1
                    out.append(int(digits, 8) & 0xFF)
                elif e == 13:
                    if d[self.p] == 10:
                        self.p += 1
                elif e == 10:
                    pass
                else:
                    out.append(e)
            elif c == 0x28:
                depth += 1
                out.append(c)
            elif c == 0x29:
                depth -= 1
                if depth == 0:
                    return ("str", bytes(out), False)
                out.append(c)
            else:
                out.append(c)


def stored_forms(v, stored):
    """The decrypted value v with each string in the form (hexadecimal or
    literal) of the enciphered string at the same place in stored."""
    k = v[0]
    if k == "str":
        return ("str", v[1], stored[2] if stored and stored[0] == "str" else True)
    if k == "array":
        items = stored[1] if stored and stored[0] == "array" else []
        return ("array", [stored_forms(e, items[i] if i < len(items) else None)
                          for i, e in enumerate(v[1])])
    if k == "dict":
        entries = dict(stored[1]) if stored and stored[0] == "dict" else {}
        return ("dict", [(key, stored_forms(e, entries.get(key))) for key, e in v[1]])
    if k == "stream":
        return ("stream", stored_forms(v[1], stored[1] if stored and stored[0] == "stream"
                                       else None), v[2])
    return v


def read_objects(data):
    """Every "N G obj" of the file: number -> value, streams as
    ("stream", dict, stored bytes)."""
    objs = {}
    header = re.compile(rb"(?<![0-9])(\d+)\s+(\d+)\s+obj\b")
    pos = 0
    while True:
        m = header.search(data, pos)
        if not m:
            break
        pos = m.end()
        r = Reader(data)
        r.p = m.end()
        try:
            v = r.value()
        except (ValueError, IndexError, AssertionError):
            continue
        save = r.p
        if r.token() == b"stream":
            if data[r.p:r.p + 2] == b"\r\n":
                r.p += 2
            elif data[r.p:r.p + 1] in (b"\n", b"\r"):
                r.p += 1
            length = dict(v[1])[b"Length"]
            assert length[0] == "int", "indirect Length"
            v = ("stream", v, data[r.p:r.p + length[1]])
            # Stream data is never searched for object headers.
            pos = r.p + length[1]
        else:
            r.p = save
        objs[int(m.group(1))] = v
    return objs


class Doc:
    def __init__(self, plain, stored, encrypted):
        self.objs = plain  # decrypted
        self.stored = stored  # as in the file
        self.encrypted = encrypted

    def resolve(self, v, depth=0):
        while v[0] == "ref" and depth < 50:
            v = self.objs.get(v[1], ("null",))
            depth += 1
        return v


def fmt_real(x, layout):
    t = "%.10f" % x
    t = t.rstrip("0")
    if t.endswith("."):
        t = t[:-1] if layout == 0 else t + "0"
    return t.encode()


def write_string(s, hexflag):
    if hexflag:
        return b"<" + s.hex().upper().encode() + b">"
    out = bytearray(b"(")
    esc = {8: b"\\b", 9: b"\\t", 10: b"\\n", 12: b"\\f", 13: b"\\r", 0x28: b"\\(", 0x29: b"\\)",
           0x5C: b"\\\\"}
    for c in s:
        out += esc.get(c, bytes([c]))
    return bytes(out + b")")


def write_name(n):
    out = bytearray(b"/")
    for c in n:
        out += b"#%02X" % c if (c in WHITE or c in DELIM) else bytes([c])
    return bytes(out)


def ser(doc, v, layout, refs, tonul, out):
    """Appends the serialiser's text of v (hashTo / writeTo without a
    document) to out."""
    k = v[0]
    if k == "bool":
        out += b"true" if v[1] else b"false"
    elif k == "int":
        out += str(v[1]).encode()
    elif k == "real":
        out += fmt_real(v[1], layout)
    elif k == "str":
        w = write_string(v[1], v[2])
        if tonul and b"\x00" in w:
            w = w[:w.index(b"\x00")]
        out += w
    elif k == "name":
        out += write_name(v[1])
    elif k == "null":
        out += b"null"
    elif k == "array":
        out += b"["
        state = 1 if layout == 1 else 0
        for e in v[1]:
            t = KINDS.index(e[0])
            if BLANK_BEFORE[layout][t] and state:
                out += b" "
            ser(doc, e, layout, refs, tonul, out)
            state = STATE_AFTER[layout][t]
        out += b"]"
    elif k == "dict":
        out += b"<<"
        for i, (key, e) in enumerate(v[1]):
            out += write_name(key)
            if BLANK_BEFORE[layout][KINDS.index(e[0])]:
                out += b" "
            ser(doc, e, layout, refs, tonul, out)
            if layout == 0 and i > 0:
                out += b"\r\n"
        out += b">>"
    elif k == "stream":
        d, data = v[1], v[2]
        if doc.encrypted:
            d = ("dict", [(key, ("int", len(data)) if key == b"Length" else e)
                          for key, e in d[1]])
        ser(doc, d, layout, refs, tonul, out)
        out += b"stream\r\n" + data + b"\r\nendstream"
    elif k == "ref":
        if refs:
            out += b"%d %d R" % (v[1], v[2])


def serialise(doc, v, layout, refs):
    out = bytearray()
    ser(doc, v, abs(layout), refs, layout < 0, out)
    return bytes(out)


def dget(v, key):
    if v[0] != "dict":
        return ("null",)
    for k, e in v[1]:
        if k == key:
            return e
    return ("null",)


class Page:
    def __init__(self, doc, ref):
        self.doc = doc
        self.dict = doc.resolve(ref)
        self.num = ref[1] if ref[0] == "ref" else None

    def contents(self, arrays=True):
        """(plain bytes, stored bytes) of each content stream; single or not."""
        c = self.doc.resolve(dget(self.dict, b"Contents"))
        refs = []
        if c[0] == "stream":
            refs = [dget(self.dict, b"Contents")]
            single = True
        elif c[0] == "array" and arrays:
            refs = c[1]
            single = False
        else:
            return [], True
        out = []
        for r in refs:
            s = self.doc.resolve(r)
            if s[0] != "stream":
                continue
            stored = self.doc.stored.get(r[1], s)[2] if r[0] == "ref" else s[2]
            out.append((s[2], stored))
        return out, single

    def annots(self):
        a = self.doc.resolve(dget(self.dict, b"Annots"))
        out = []
        if a[0] != "array":
            return out
        for e in a[1]:
            d = self.doc.resolve(e)
            if d[0] != "dict":
                continue
            st = dget(d, b"Subtype")
            if st[0] == "name" and st[1].lower() == SEAL:
                continue
            out.append(d)
        return out

    def resources(self):
        d = self.dict
        for _ in range(50):
            r = self.doc.resolve(dget(d, b"Resources"))
            if r[0] == "dict":
                return r
            d = self.doc.resolve(dget(d, b"Parent"))
            if d[0] != "dict":
                break
        return ("null",)

    def hash_resources(self, layout, refs):
        out = b""
        res = self.resources()
        if res[0] != "dict":
            return out
        for _, v in res[1]:
            v = self.doc.resolve(v)
            if v[0] == "dict":
                for _, e in v[1]:
                    out += serialise(self.doc, self.doc.resolve(e), layout, refs)
            elif v[0] == "array":
                for e in v[1]:
                    out += serialise(self.doc, self.doc.resolve(e), layout, refs)
        return out

    def stored_id(self):
        i = dget(self.dict, b"ID")
        return i[1] if i[0] == "str" else None


def date_line(doc, annot):
    d = annot
    parent = doc.resolve(dget(annot, b"Parent"))
    if parent[0] == "dict":
        d = parent
    s = doc.resolve(dget(d, b"M"))
    if s[0] != "str":
        s = doc.resolve(dget(d, b"CreationDate"))
    m = re.match(rb"D:(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)", s[1]) if s[0] == "str" else None
    if not m:
        return b"Error\r\n"
    y, mo, _, h, mi, se = (int(x) for x in m.groups())
    return b"%d-%d-0 %d:%d:%d:0\r\n" % (y, mo, h, mi, se)


def alphabet(digest):
    text = base64.b64encode(digest).decode()
    return text.translate(str.maketrans("+/=", "-_."))


def fingerprints(doc, pages, names):
    res = {}
    for version, arrays, layout in ((3, False, 0), (5, True, 2)):
        h = hashlib.sha1()
        for p in reversed(pages):
            for plain, _ in p.contents(arrays)[0]:
                h.update(plain)
            for a in reversed(p.annots()):
                h.update(serialise(doc, a, layout, True))
        res[str(version)] = h.hexdigest().upper()
    h = hashlib.sha1()
    for p in pages:
        for plain, _ in p.contents()[0]:
            h.update(plain)
        for a in p.annots():
            h.update(date_line(doc, a))
    res["6"] = h.hexdigest().upper()
    for key, layout, base in (("7", 2, True), ("-7", -2, True), ("8", 2, False)):
        h = hashlib.sha1()
        for p in reversed(pages):
            streams, single = p.contents()
            for plain, stored in streams:
                h.update(stored if (base and not single) else plain)
            for a in reversed(p.annots()):
                h.update(serialise(doc, a, layout, True))
            h.update(p.hash_resources(layout, True))
        res[key] = h.hexdigest().upper()
    digests, entries = [], []
    for i, p in enumerate(pages):
        h = hashlib.sha1()
        for plain, _ in p.contents()[0]:
            h.update(plain)
        for a in reversed(p.annots()):
            h.update(serialise(doc, a, 2, False))
        h.update(p.hash_resources(2, False))
        digests.append(alphabet(h.digest()))
        name = p.stored_id()
        if name is None:
            name = names[i].encode() if i < len(names) else b""
        same = sum(1 for e in entries if e.lower().startswith(name.lower()) and name)
        if same:
            name += str(same).encode()
        entries.append(name)
    text = b"".join(n + b"=" + d.encode() + b"\r\n" for n, d in zip(entries, digests))
    res["pages"] = digests
    res["names"] = [n.decode("latin-1") for n in entries]
    res["allseal"] = alphabet(hashlib.sha1(text).digest())
    return res


def page_refs(path, password):
    args = ["qpdf", "--json", "--json-key=pages"]
    if password:
        args.append("--password=" + password)
    out = subprocess.run(args + [path], capture_output=True, check=False).stdout
    return [int(p["object"].split()[0]) for p in json.loads(out)["pages"]]


def main():
    argv = sys.argv[1:]
    path = argv[0]
    password = ""
    names = []
    if "--password" in argv:
        password = argv[argv.index("--password") + 1]
    if "--names" in argv:
        names = argv[argv.index("--names") + 1].split(",")
    stored_bytes = open(path, "rb").read()
    encrypted = b"/Encrypt" in stored_bytes
    stored = read_objects(stored_bytes)
    if encrypted:
        with tempfile.NamedTemporaryFile(suffix=".pdf") as plain:
            args = ["qpdf", "--decrypt", "--object-streams=disable", "--stream-data=preserve"]
            if password:
                args.append("--password=" + password)
            subprocess.run(args + [path, plain.name], check=False)
            objs = read_objects(open(plain.name, "rb").read())
            if page_refs(plain.name, "") != page_refs(path, password):
                sys.exit("qpdf numbered the decrypted objects differently")
        # A decrypted string keeps the form its enciphered bytes have in
        # the file.
        objs = {n: stored_forms(v, stored.get(n)) for n, v in objs.items()}
        # The decrypted copy moves a stream's "Length" to the end; the reader
        # keeps the keys where the file has them.
        for n, v in objs.items():
            if v[0] == "stream" and stored.get(n, ("null",))[0] == "stream":
                order = [key for key, _ in stored[n][1][1]]
                entries = sorted(v[1][1], key=lambda e: order.index(e[0]) if e[0] in order
                                 else len(order))
                objs[n] = ("stream", ("dict", entries), v[2])
    else:
        objs = stored
    doc = Doc(objs, stored, encrypted)
    pages = [Page(doc, ("ref", n, 0)) for n in page_refs(path, password)]
    res = fingerprints(doc, pages, names)
    for version in ("3", "5", "6", "7", "-7", "8"):
        print("%s:%s" % (version, res[version]))
    # Version 10's page list as `quillon fingerprint --pages` prints it.
    for name, digest in zip(res["names"], res["pages"]):
        print("%s=%s" % (name, digest))
    print("ALLSEAL=%s" % res["allseal"])


if __name__ == "__main__":
    main()
