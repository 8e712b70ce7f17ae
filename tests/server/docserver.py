#!/usr/bin/env python3
"""A scripted document server for the tests of the message packet exchange.

It listens on 127.0.0.1 only, on the port given (0: any free port), and prints
the port on a line of its own on standard output once it accepts connections.
Every request is decoded and checked against the packet wire format, written
to the log file, and answered with the reply chosen by --reply.

With --files DIR, a GET of any path ending in NAME answers the file NAME of
DIR (404 when there is none) and logs the line "get PATH STATUS"; without it
GET is refused.

With --store the server keeps documents, as a document server does, instead
of choosing a reply with --reply. It answers each request with a STATUS
field (--status) followed by the request's own fields, and:
    OPTION LOADFILE       the body is the document stored under RECORDID
                          (empty when there is none);
    OPTION SAVEFILE       the body is stored as the document of RECORDID;
    OPTION SAVEACCESSORY  the body is stored as the accessory of RECORDID,
                          apart from the documents;
    OPTION SAVESIGNATURE  the Signature field (seal data) is decoded and
                          read on its own (see below); a text that decodes
                          is added to the seal data texts of RECORDID and
                          answered with RESULT "OK", one that does not is
                          answered with RESULT "BAD" and not kept;
    OPTION LOADSIGNATURE  answers RESULT "OK" and Signature = the seal data
                          texts of RECORDID joined by ";" (empty when none
                          is kept: no seal data is no error);
    anything else, or no RECORDID, is refused the way the protocol refuses:
    the reply's STATUS field and its error text both say why.
--seed-seal RECORDID=FILE (repeatable) adds FILE's text to the seal data
texts of RECORDID as it is, unchecked, so that a test can have any text,
a corrupt one too, answered for LOADSIGNATURE. A GET of /signatures/HEX
answers the texts kept for that record id, joined by ";" (404 when none).

Seal data texts, decoded here with code of the server's own: Base64 over
the standard alphabet but "@" for "+", "*" for "/" and "-" as the pad; the
bytes deciphered with RC4 under the key --seal-key (UTF-8, default
"Quillon-SealData"); an XML document whose root Signature holds one Item per
seal with the child elements page, left, top, right, bottom, width, height,
proVersion, BaseInfo, icon (standard Base64 of the zlib-deflated RGB
picture) and optionally certSignMsg and certContext (standard Base64). Each
Item of a saved text is logged in the request's block as
    sealdata page=P left=L top=T right=R bottom=B width=W height=H
             proversion=V basinfo-len=N icon-len=N icon-inflated=N
             certsignmsg-len=N certcontext-len=N     (one line)
(lengths in bytes after decoding; icon-inflated -1 when the icon does not
inflate); a text that does not decode logs "sealdata-bad REASON" instead.
--seed RECORDID=FILE (repeatable) stores FILE's bytes as a document first;
record ids travel in the system code page (GBK), and a seed's RECORDID is
taken as far as its first "=". What is stored lives in memory and, with
--store-dir DIR, is also written to DIR, each file named after the SHA-256
of its record id ("document-HEX", "accessory-HEX"), never after the record
id itself. A GET of /stored/HEX or /accessories/HEX, HEX being the record
id's bytes in hexadecimal, answers what is stored (404 when nothing is).

The server stops when its standard input closes (so it never outlives the test
that started it), on SIGTERM, or after --max-seconds.

Wire format of a packet (all offsets from its first byte):
    0   16  protocol version "VORDEX V3.0", left-aligned, padded with spaces
    16  16  length F of the field section, decimal, left-aligned, space padded
    32  16  length E of the error text, the same way
    48  16  length B of the body, the same way
    64  F   fields: NAME "=" base64(value) CR LF for each field
    64+F E  error text
    ..  B   body

Log format, one block per request (byte strings as lower-case hex, "-" when
empty):
    request METHOD PATH
    content-type TEXT
    problem TEXT            (one line per problem found; none for a good packet)
    field NAMEHEX VALUEHEX  (in the order received)
    error HEX
    body LENGTH SHA256HEX
    sealdata ...            (with --store, for SAVESIGNATURE; see above)
    end
"""

import argparse
import base64
import binascii
import hashlib
import http.server
import os
import re
import sys
import threading
import xml.etree.ElementTree as ET
import zlib

VERSION = b"VORDEX V3.0"
HEADER_SIZE = 64
CONTENT_TYPE = "multipart/form-data; boundary=---------------------------1971102512e"
BASE64_VALUE = re.compile(rb"(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?")
HEADER_NUMBER = re.compile(rb"(0|[1-9][0-9]*) *")

REPLIES = [
    "echo",            # STATUS, then the request's fields; the request's body
    "bom",             # the echo reply behind a UTF-8 byte-order mark
    "blanks",          # the echo reply behind CR LF, a blank and a tab
    "error-text",      # the echo reply with an error text
    "no-status",       # a good packet without a STATUS field
    "short",           # only the first 40 bytes of the echo reply
    "short-body",      # the header announces more body bytes than follow
    "long-fields",     # the field length points past the end
    "long-error",      # the error length points past the end
    "negative-length", # a negative field length
    "word-length",     # a length that is a word, not a number
    "cut-header",      # "VORDEX" so close to the end that no full header follows
    "garbage",         # an HTML page with status 200 and no packet in it
    "http500",         # an HTML error page with status 500
    "hang",            # never answers
]


def encode_packet(fields, error=b"", body=b"", version=VERSION, lengths=None):
    """Builds a packet; `lengths` overrides the three header numbers."""
    section = b"".join(name + b"=" + base64.b64encode(value) + b"\r\n" for name, value in fields)
    numbers = lengths if lengths is not None else (len(section), len(error), len(body))
    header = b"".join(field.ljust(16) for field in
                      [version] + [str(n).encode("ascii") for n in numbers])
    assert len(header) == HEADER_SIZE
    return header + section + error + body


def decode_request(data):
    """Decodes and checks a request packet strictly.

    Returns (fields, error, body, problems); fields is a list of
    (name, value) byte pairs in the order they arrived.
    """
    problems = []
    fields, error, body = [], b"", b""
    if len(data) < HEADER_SIZE:
        return fields, error, body, ["packet shorter than its header (%d bytes)" % len(data)]
    if data[0:16] != VERSION.ljust(16):
        problems.append("version field is %r" % data[0:16])
    lengths = []
    for k, label in enumerate(["field", "error", "body"]):
        raw = data[16 * (k + 1):16 * (k + 2)]
        m = HEADER_NUMBER.fullmatch(raw)
        if not m:
            problems.append("%s length field is %r" % (label, raw))
            return fields, error, body, problems
        lengths.append(int(m.group(1)))
    f, e, b = lengths
    if HEADER_SIZE + f + e + b != len(data):
        problems.append("header announces %d bytes, packet has %d" % (HEADER_SIZE + f + e + b, len(data)))
        return fields, error, body, problems
    section = data[HEADER_SIZE:HEADER_SIZE + f]
    error = data[HEADER_SIZE + f:HEADER_SIZE + f + e]
    body = data[HEADER_SIZE + f + e:]
    if section:
        if not section.endswith(b"\r\n"):
            problems.append("field section does not end with CR LF")
        lines = section.split(b"\r\n")
        if lines and lines[-1] == b"":
            lines.pop()
        for line in lines:
            if b"\n" in line or b"\r" in line:
                problems.append("stray line break in field line %r" % line)
            name, eq, value = line.partition(b"=")
            if not eq:
                problems.append("field line without '=': %r" % line)
                continue
            if not BASE64_VALUE.fullmatch(value):
                problems.append("field %r: value is not padded standard base64: %r" % (name, value))
                continue
            fields.append((name, base64.b64decode(value, validate=True)))
    return fields, error, body, problems


SEAL_ALPHABET = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*-"
SEAL_TEXT = re.compile(rb"(?:[A-Za-z0-9@*]{4})*(?:[A-Za-z0-9@*]{2}--|[A-Za-z0-9@*]{3}-)?")
SEAL_TO_STANDARD = bytes.maketrans(b"@*-", b"+/=")
STANDARD_TO_SEAL = bytes.maketrans(b"+/=", b"@*-")


def rc4(key, data):
    """RC4 over data with every byte of key in the schedule."""
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + key[i % len(key)] + state[i]) & 0xFF
        state[i], state[j] = state[j], state[i]
    out = bytearray(len(data))
    x = y = 0
    for k, byte in enumerate(data):
        x = (x + 1) & 0xFF
        y = (y + state[x]) & 0xFF
        state[x], state[y] = state[y], state[x]
        out[k] = byte ^ state[(state[x] + state[y]) & 0xFF]
    return bytes(out)


def encode_seal_text(xml_bytes, key):
    """The seal data text of an XML document, as a client sends it."""
    return base64.b64encode(rc4(key, xml_bytes)).translate(STANDARD_TO_SEAL)


def decode_seal_text(text, key):
    """The items of a seal data text as dicts; raises ValueError when the
    text does not decode, decipher into XML or hold a Signature root."""
    if not SEAL_TEXT.fullmatch(text):
        raise ValueError("not in the seal data alphabet")
    xml_bytes = rc4(key, base64.b64decode(text.translate(SEAL_TO_STANDARD), validate=True))
    # The declaration names GB2312, which the XML parser cannot take from
    # bytes; the text is decoded first (its contents are ASCII anyway).
    try:
        root = ET.fromstring(xml_bytes.decode("gb2312"))
    except (UnicodeDecodeError, ET.ParseError) as e:
        raise ValueError("no XML: %s" % e)
    if root.tag != "Signature":
        raise ValueError("root is %r" % root.tag)
    items = []
    for node in root:
        item = {child.tag: (child.text or "") for child in node}
        for name in ("icon", "certSignMsg", "certContext"):
            if name in item:
                try:
                    item[name] = base64.b64decode(item[name], validate=True)
                except binascii.Error as e:
                    raise ValueError("%s is not standard base64: %s" % (name, e))
        items.append(item)
    return items


def seal_item_line(item):
    def inflated(data):
        try:
            return len(zlib.decompress(data))
        except zlib.error:
            return -1
    values = [("page", item.get("page", "-")), ("left", item.get("left", "-")),
              ("top", item.get("top", "-")), ("right", item.get("right", "-")),
              ("bottom", item.get("bottom", "-")), ("width", item.get("width", "-")),
              ("height", item.get("height", "-")), ("proversion", item.get("proVersion", "-")),
              ("basinfo-len", len(item.get("BaseInfo", ""))),
              ("icon-len", len(item.get("icon", b""))),
              ("icon-inflated", inflated(item.get("icon", b""))),
              ("certsignmsg-len", len(item.get("certSignMsg", b""))),
              ("certcontext-len", len(item.get("certContext", b"")))]
    return "sealdata " + " ".join("%s=%s" % (k, v) for k, v in values)


def hex_or_dash(b):
    return binascii.hexlify(b).decode("ascii") if b else "-"


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "DocServer/1"

    def log_message(self, *args):  # keep test output clean
        pass

    def do_GET(self):
        if self.server.cfg.store and self.get_stored():
            return
        # With --files, a GET fetches a file of that folder by its plain name
        # (pictures given by web address); the packet exchange is POST only.
        folder = self.server.cfg.files
        if not folder:
            self.answer(405, b"POST only", "text/plain")
            return
        name = self.path.rsplit("/", 1)[-1]
        path = os.path.join(folder, name)
        if not name or name.startswith(".") or not os.path.isfile(path):
            self.log_line("get %s 404" % self.path)
            self.answer(404, b"not found", "text/plain")
            return
        self.log_line("get %s 200" % self.path)
        with open(path, "rb") as f:
            self.answer(200, f.read())

    def log_line(self, line):
        with self.server.log_lock:
            if self.server.log_path:
                with open(self.server.log_path, "a", encoding="ascii",
                          errors="backslashreplace") as log:
                    log.write(line + "\n")

    def do_POST(self):
        cfg = self.server.cfg
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length) if length > 0 else b""
        content_type = self.headers.get("Content-Type", "")
        fields, error, body, problems = decode_request(data)
        if content_type != CONTENT_TYPE:
            problems.append("content type is %r" % content_type)
        if problems:
            self.log_request_block(content_type, fields, error, body, problems)
            self.answer(400, ("\n".join(problems)).encode("utf-8"), "text/plain; charset=utf-8")
            return
        if cfg.store:
            # The block is logged before the reply goes, so that a client
            # that has its answer finds the request in the log.
            reply = self.reply_from_store(cfg, fields, body)
            self.log_request_block(content_type, fields, error, body, problems, reply[1])
            self.answer(200, reply[0])
        else:
            self.log_request_block(content_type, fields, error, body, problems)
            self.reply(cfg, fields, body)

    def get_stored(self):
        """Answers GET /stored/HEX, /accessories/HEX and /signatures/HEX;
        False for other paths."""
        m = re.fullmatch(r"/(stored|accessories|signatures)/((?:[0-9a-fA-F]{2})*)", self.path)
        if not m:
            return False
        record = binascii.unhexlify(m.group(2))
        if m.group(1) == "signatures":
            texts = self.server.store.seal_texts(record)
            data = b";".join(texts) if texts else None
        else:
            kind = "document" if m.group(1) == "stored" else "accessory"
            data = self.server.store.get(kind, record)
        if data is None:
            self.answer(404, b"nothing stored", "text/plain")
        else:
            self.answer(200, data)
        return True

    def reply_from_store(self, cfg, fields, body):
        """The reply packet for a request in store mode, and the seal data
        lines to log with the request."""
        def field(name):
            for n, v in fields:
                if n.upper() == name:
                    return v
            return None

        status = cfg.status.encode("gbk")
        option = field(b"OPTION")
        record = field(b"RECORDID")
        reply_body = b""
        why = None
        if option not in (b"LOADFILE", b"SAVEFILE", b"SAVEACCESSORY",
                          b"SAVESIGNATURE", b"LOADSIGNATURE"):
            why = "unknown option %r" % option
        elif not record:
            why = "no record id"
        elif option in (b"SAVESIGNATURE", b"LOADSIGNATURE"):
            return self.seal_data_reply(cfg, status, option, record, field(b"SIGNATURE"), fields)
        elif option == b"LOADFILE":
            reply_body = self.server.store.get("document", record) or b""
        else:
            kind = "document" if option == b"SAVEFILE" else "accessory"
            self.server.store.put(kind, record, body)
        if why is not None:
            text = why.encode("gbk")
            return encode_packet([(b"STATUS", text)] + fields, error=text), []
        return encode_packet([(b"STATUS", status)] + fields, body=reply_body), []

    def seal_data_reply(self, cfg, status, option, record, text, fields):
        echoed = [(n, v) for n, v in fields if n.upper() not in (b"SIGNATURE", b"RESULT")]
        store = self.server.store
        if option == b"LOADSIGNATURE":
            answer = b";".join(store.seal_texts(record))
            return encode_packet([(b"STATUS", status), (b"RESULT", b"OK"),
                                  (b"Signature", answer)] + echoed), []
        try:
            lines = [seal_item_line(item)
                     for item in decode_seal_text(text or b"", cfg.seal_key.encode("utf-8"))]
            result = b"OK"
            store.add_seal_text(record, text)
        except ValueError as e:
            lines = ["sealdata-bad %s" % str(e).replace("\n", " ")]
            result = b"BAD"
        return encode_packet([(b"STATUS", status), (b"RESULT", result)] + echoed), lines

    def log_request_block(self, content_type, fields, error, body, problems, extra=()):
        lines = ["request %s %s" % (self.command, self.path), "content-type %s" % content_type]
        lines += ["problem %s" % p.replace("\n", " ") for p in problems]
        lines += ["field %s %s" % (hex_or_dash(n), hex_or_dash(v)) for n, v in fields]
        lines.append("error %s" % hex_or_dash(error))
        lines.append("body %d %s" % (len(body), hashlib.sha256(body).hexdigest()))
        lines += list(extra)
        lines.append("end")
        with self.server.log_lock:
            if self.server.log_path:
                with open(self.server.log_path, "a", encoding="ascii") as log:
                    log.write("\n".join(lines) + "\n")

    def reply(self, cfg, fields, body):
        status = cfg.status.encode("gbk")
        echo = encode_packet([(b"STATUS", status)] + fields, body=body)
        kind = cfg.reply
        if kind == "echo":
            self.answer(200, echo)
        elif kind == "bom":
            self.answer(200, b"\xef\xbb\xbf" + echo)
        elif kind == "blanks":
            self.answer(200, b"\r\n \t" + echo)
        elif kind == "error-text":
            self.answer(200, encode_packet([(b"STATUS", status)] + fields,
                                           error=cfg.error_text.encode("gbk"), body=body))
        elif kind == "no-status":
            self.answer(200, encode_packet([(b"RESULT", b"OK")]))
        elif kind == "short":
            self.answer(200, echo[:40])
        elif kind == "short-body":
            self.answer(200, encode_packet([(b"STATUS", status)], body=b"0123456789",
                                           lengths=(len(b"STATUS=" + base64.b64encode(status) + b"\r\n"), 0, 110)))
        elif kind == "long-fields":
            self.answer(200, encode_packet([(b"STATUS", status)], lengths=(4096, 0, 0)))
        elif kind == "long-error":
            self.answer(200, encode_packet([], error=b"oops", lengths=(0, 4096, 0)))
        elif kind == "negative-length":
            self.answer(200, encode_packet([(b"STATUS", status)], lengths=(-5, 0, 0)))
        elif kind == "word-length":
            self.answer(200, encode_packet([(b"STATUS", status)], lengths=("many", 0, 0)))
        elif kind == "cut-header":
            self.answer(200, b"x" * 70 + b"VORDEX V3.0     12")
        elif kind == "garbage":
            self.answer(200, b"<html><head><title>Welcome</title></head><body>"
                             b"<p>This is not the document server you are looking for.</p>"
                             b"</body></html>", "text/html")
        elif kind == "http500":
            page = ("<html><head><title>Server Error</title>"
                    "<script>document.location='http://example.invalid/'</script>"
                    "<style>p {color: red}</style></head>"
                    "<body><h1>HTTP Status 500</h1><p>数据库连接失败 &amp; retry &lt;later&gt;</p>"
                    "<!-- internal note --></body></html>").encode("utf-8")
            self.answer(500, page, "text/html; charset=utf-8")
        elif kind == "hang":
            self.server.stopping.wait(self.server.max_seconds)
        else:
            self.answer(500, b"unknown reply kind", "text/plain")

    def answer(self, code, payload, content_type="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(payload)


class Store:
    """Documents and accessories by record id (bytes), in memory and, when a
    folder is given, in files named after the record id's SHA-256."""

    def __init__(self, folder=None):
        self.folder = folder
        self.lock = threading.Lock()
        self.items = {}
        self.seals = {}

    @staticmethod
    def file_name(kind, record):
        return "%s-%s" % (kind, hashlib.sha256(record).hexdigest())

    def put(self, kind, record, data):
        with self.lock:
            self.items[(kind, record)] = data
            if self.folder:
                path = os.path.join(self.folder, self.file_name(kind, record))
                with open(path + ".part", "wb") as f:
                    f.write(data)
                os.replace(path + ".part", path)

    def get(self, kind, record):
        with self.lock:
            return self.items.get((kind, record))

    def add_seal_text(self, record, text):
        """Seal data texts are kept in memory only, in the order saved."""
        with self.lock:
            self.seals.setdefault(record, []).append(text)

    def seal_texts(self, record):
        with self.lock:
            return list(self.seals.get(record, []))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--reply", choices=REPLIES, default="echo")
    ap.add_argument("--status", default="OK", help="STATUS text of the reply")
    ap.add_argument("--error-text", default="文档不存在", help="error text of --reply error-text")
    ap.add_argument("--log", help="file that receives one block per request")
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="serve https")
    ap.add_argument("--max-seconds", type=float, default=300.0)
    ap.add_argument("--files", help="folder whose files a GET fetches by name")
    ap.add_argument("--store", action="store_true",
                    help="keep documents by record id instead of choosing a reply")
    ap.add_argument("--seed", action="append", default=[], metavar="RECORDID=FILE",
                    help="with --store: FILE's bytes as the document of RECORDID")
    ap.add_argument("--store-dir", help="with --store: folder that receives what is stored")
    ap.add_argument("--seed-seal", action="append", default=[], metavar="RECORDID=FILE",
                    help="with --store: FILE's text added, unchecked, to the seal data of RECORDID")
    ap.add_argument("--seal-key", default="Quillon-SealData",
                    help="the key seal data texts are enciphered with")
    cfg = ap.parse_args(argv)
    if (cfg.seed or cfg.store_dir or cfg.seed_seal) and not cfg.store:
        ap.error("--seed, --seed-seal and --store-dir need --store")
    if not cfg.seal_key:
        ap.error("--seal-key must not be empty")
    store = Store(cfg.store_dir)
    for seed in cfg.seed:
        record, eq, path = seed.partition("=")
        if not eq or not record:
            ap.error("--seed takes RECORDID=FILE, not %r" % seed)
        with open(path, "rb") as f:
            store.put("document", record.encode("gbk"), f.read())
    for seed in cfg.seed_seal:
        record, eq, path = seed.partition("=")
        if not eq or not record:
            ap.error("--seed-seal takes RECORDID=FILE, not %r" % seed)
        with open(path, "rb") as f:
            store.add_seal_text(record.encode("gbk"), f.read())

    server = Server(("127.0.0.1", cfg.port), Handler)
    server.cfg = cfg
    server.store = store
    server.log_path = cfg.log
    server.log_lock = threading.Lock()
    server.stopping = threading.Event()
    server.max_seconds = cfg.max_seconds
    if cfg.tls:
        import ssl
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cfg.tls[0], cfg.tls[1])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)

    def stop():
        server.stopping.set()
        server.shutdown()

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except (OSError, ValueError):
            pass
        stop()

    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(cfg.max_seconds, stop)
    timer.daemon = True
    timer.start()

    print(server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.2)
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
