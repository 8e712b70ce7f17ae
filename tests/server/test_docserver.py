#!/usr/bin/env python3
"""Checks the test server's own packet code against packets written out by
hand from the wire format, so that the server is a trustworthy judge of the
client's bytes; and its store mode, run as the tests run it, against what a
document server must do with what it is sent, seal data among it."""

import base64
import binascii
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docserver  # noqa: E402

# Two fields (A = "x", B = empty), error text "e", body "bd", byte by byte.
HAND_MADE = (b"VORDEX V3.0     "
             b"12              "
             b"1               "
             b"2               "
             b"A=eA==\r\n"
             b"B=\r\n"
             b"e"
             b"bd")


class PacketCode(unittest.TestCase):
    def test_encode_matches_hand_made_packet(self):
        self.assertEqual(docserver.encode_packet([(b"A", b"x"), (b"B", b"")], b"e", b"bd"),
                         HAND_MADE)

    def test_decode_hand_made_packet(self):
        fields, error, body, problems = docserver.decode_request(HAND_MADE)
        self.assertEqual(problems, [])
        self.assertEqual(fields, [(b"A", b"x"), (b"B", b"")])
        self.assertEqual((error, body), (b"e", b"bd"))

    def test_decode_reports_malformed_requests(self):
        cases = {
            "short": HAND_MADE[:63],
            "version": b"VORDEX V2.0" + HAND_MADE[11:],
            "right-aligned length": HAND_MADE[:16] + b"              12" + HAND_MADE[32:],
            "length mismatch": HAND_MADE + b"!",
            "bad base64": HAND_MADE.replace(b"eA==", b"eA=A"),
            "bare LF": HAND_MADE.replace(b"B=\r\n", b"B=\n\n"),
            "no equals": HAND_MADE.replace(b"B=\r\n", b"BB\r\n"),
        }
        for label, data in cases.items():
            with self.subTest(label):
                self.assertNotEqual(docserver.decode_request(data)[3], [])


class StoreMode(unittest.TestCase):
    """The server started with --store, exchanged with over HTTP."""

    SEED = b"%PDF-1.4 the seeded document"
    # Seeded seal data is kept as given, however broken.
    SEEDED_SEAL_TEXT = b"not;seal data!"
    # Not the default, and not ASCII: the key goes in as UTF-8.
    SEAL_KEY = "印章-key"

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.folder = os.path.join(self.tmp.name, "store")
        os.mkdir(self.folder)
        seed = os.path.join(self.tmp.name, "seed.pdf")
        with open(seed, "wb") as f:
            f.write(self.SEED)
        sealed = os.path.join(self.tmp.name, "sealed.txt")
        with open(sealed, "wb") as f:
            f.write(self.SEEDED_SEAL_TEXT)
        self.log = os.path.join(self.tmp.name, "requests.log")
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "docserver.py")
        self.proc = subprocess.Popen(
            [sys.executable, script, "--store", "--seed", "R1=" + seed, "--seed", "合同=" + seed,
             "--store-dir", self.folder, "--log", self.log, "--status", "成功",
             "--seed-seal", "SEALED=" + sealed, "--seal-key", self.SEAL_KEY],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(self.stop)
        self.base = "http://127.0.0.1:%d" % int(self.proc.stdout.readline())

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)
        self.proc.stdout.close()

    def exchange(self, fields, body=b""):
        """Posts a packet; the reply's fields (a dict), error text and body."""
        request = urllib.request.Request(
            self.base + "/RavelockServer/OfficeServer.jsp", method="POST",
            data=docserver.encode_packet(fields, body=body),
            headers={"Content-Type": docserver.CONTENT_TYPE})
        with urllib.request.urlopen(request, timeout=30) as answer:
            self.assertEqual(answer.status, 200)
            reply_fields, error, reply_body, problems = docserver.decode_request(answer.read())
        self.assertEqual(problems, [])
        return dict(reply_fields), error, reply_body

    def get(self, path):
        try:
            with urllib.request.urlopen(self.base + path, timeout=30) as answer:
                return answer.read()
        except urllib.error.HTTPError as e:
            return e.code

    @staticmethod
    def fields(option, record):
        return [(b"VORDEX", b"VORDEX"), (b"OPTION", option), (b"RECORDID", record)]

    def test_load_answers_the_stored_document_or_nothing(self):
        rows = [(b"R1", self.SEED), ("合同".encode("gbk"), self.SEED), (b"R2", b"")]
        for record, expected in rows:
            with self.subTest(record=record):
                fields, error, body = self.exchange(self.fields(b"LOADFILE", record))
                self.assertEqual((error, body), (b"", expected))
                self.assertEqual(fields[b"STATUS"], "成功".encode("gbk"))
                self.assertEqual(fields[b"RECORDID"], record)

    def test_saved_documents_and_accessories_are_kept_apart(self):
        record = b"../R3"
        self.assertEqual(self.exchange(self.fields(b"SAVEFILE", record), b"document")[1:],
                         (b"", b""))
        self.exchange(self.fields(b"SAVEACCESSORY", record), b"accessory")
        self.assertEqual(self.exchange(self.fields(b"LOADFILE", record))[2], b"document")
        hexed = binascii.hexlify(record).decode("ascii")
        self.assertEqual(self.get("/stored/" + hexed), b"document")
        self.assertEqual(self.get("/accessories/" + hexed), b"accessory")
        self.assertEqual(self.get("/accessories/" + binascii.hexlify(b"R1").decode()), 404)
        # The files are named after the record id's digest, never after the
        # record id, which could name a path.
        digest = hashlib.sha256(record).hexdigest()
        expected = {"document-" + digest, "accessory-" + digest,
                    "document-" + hashlib.sha256(b"R1").hexdigest(),
                    "document-" + hashlib.sha256("合同".encode("gbk")).hexdigest()}
        self.assertEqual(set(os.listdir(self.folder)), expected)
        self.assertEqual(sorted(os.listdir(self.tmp.name)), ["requests.log", "sealed.txt", "seed.pdf", "store"])
        with open(os.path.join(self.folder, "accessory-" + digest), "rb") as f:
            self.assertEqual(f.read(), b"accessory")
        # A later save replaces the document.
        self.exchange(self.fields(b"SAVEFILE", record), b"again")
        self.assertEqual(self.get("/stored/" + hexed), b"again")

    def test_refusals_say_why_in_the_status_and_the_error_text(self):
        rows = [
            ("unknown option", self.fields(b"DELETEFILE", b"R1")),
            ("no record id", self.fields(b"LOADFILE", b"")),
            ("no record id", [(b"OPTION", b"SAVEFILE")]),
        ]
        for why, fields in rows:
            with self.subTest(why=why, fields=fields):
                reply, error, body = self.exchange(fields, b"body")
                self.assertIn(why.encode("ascii"), error)
                self.assertEqual(reply[b"STATUS"], error)
                self.assertEqual(body, b"")
        self.assertEqual(self.get("/stored/" + binascii.hexlify(b"R1").decode()), self.SEED)

    def seal_xml(self, *items):
        """A seal data document as a client writes it; items are lists of
        (element, text) pairs."""
        parts = [b'<?xml version="1.0" encoding="GB2312"?><Signature>']
        for item in items:
            parts.append(b"<Item>" + b"".join(b"<%s>%s</%s>" % (n.encode(), t, n.encode())
                                              for n, t in item) + b"</Item>")
        return b"".join(parts) + b"</Signature>"

    def seal_fields(self, option, record, text=None):
        fields = [(b"VORDEX", b"VORDEX"), (b"OPTION", option), (b"RecordID", record)]
        return fields + ([(b"Signature", text)] if text is not None else [])

    def logged_seal_lines(self):
        with open(self.log, encoding="ascii") as f:
            blocks = f.read().split("end\n")[:-1]
        return [[line for line in block.splitlines() if line.startswith("sealdata")]
                for block in blocks]

    def test_seal_text_codec(self):
        # The published RC4 vector for the key "Key".
        self.assertEqual(docserver.rc4(b"Key", b"Plaintext").hex(), "bbf316e8d940af0ad3")
        # Bytes whose standard Base64 is "+/8=" show the alphabet's three
        # differences.
        key = b"k"
        self.assertEqual(docserver.encode_seal_text(docserver.rc4(key, b"\xfb\xff"), key),
                         b"@*8-")

    def test_saved_seal_data_is_read_logged_kept_and_answered(self):
        key = self.SEAL_KEY.encode("utf-8")
        icon = zlib.compress(bytes(range(6)) * 2)  # 2 x 2 RGB
        first = self.seal_xml(
            [("page", b"2"), ("left", b"10.5"), ("top", b"20"), ("right", b"110.25"),
             ("bottom", b"90"), ("width", b"2"), ("height", b"2"), ("proVersion", b"10"),
             ("BaseInfo", b"QUJD"), ("icon", base64.b64encode(icon)),
             ("certSignMsg", base64.b64encode(b"sig")), ("certContext", base64.b64encode(b"cert!"))],
            [("page", b"1"), ("icon", base64.b64encode(b"not deflated"))])
        second = self.seal_xml()
        texts = [docserver.encode_seal_text(first, key), docserver.encode_seal_text(second, key)]
        for text in texts:
            reply = self.exchange(self.seal_fields(b"SAVESIGNATURE", b"R5", text))[0]
            self.assertEqual(reply[b"RESULT"], b"OK")
            self.assertNotIn(b"Signature", reply)
        self.assertEqual(self.logged_seal_lines(), [[
            "sealdata page=2 left=10.5 top=20 right=110.25 bottom=90 width=2 height=2 "
            "proversion=10 basinfo-len=4 icon-len=%d icon-inflated=12 certsignmsg-len=3 "
            "certcontext-len=5" % len(icon),
            "sealdata page=1 left=- top=- right=- bottom=- width=- height=- proversion=- "
            "basinfo-len=0 icon-len=12 icon-inflated=-1 certsignmsg-len=0 certcontext-len=0"],
            []])
        # Texts are kept in the order saved and come back joined by ";".
        reply = self.exchange(self.seal_fields(b"LOADSIGNATURE", b"R5"))[0]
        self.assertEqual((reply[b"RESULT"], reply[b"Signature"]), (b"OK", b";".join(texts)))
        self.assertEqual(self.get("/signatures/" + binascii.hexlify(b"R5").decode()),
                         b";".join(texts))

    def test_seal_data_that_does_not_decode_is_answered_bad_and_not_kept(self):
        key = self.SEAL_KEY.encode("utf-8")
        good = self.seal_xml([("page", b"1")])
        rows = [
            ("standard alphabet", base64.b64encode(b"\xfb\xff" * 30)),
            ("cut short", docserver.encode_seal_text(good, key)[:-3]),
            ("other key", docserver.encode_seal_text(good, b"Quillon-SealData")),
            ("no XML", docserver.encode_seal_text(b"<Signature><Item>", key)),
            ("other root", docserver.encode_seal_text(b"<Seals/>", key)),
            ("icon not base64", docserver.encode_seal_text(
                self.seal_xml([("icon", b"@@@@")]), key)),
            ("no field", None),
        ]
        for why, text in rows:
            with self.subTest(why):
                reply = self.exchange(self.seal_fields(b"SAVESIGNATURE", b"R6", text))[0]
                self.assertEqual(reply[b"RESULT"], b"BAD")
        lines = self.logged_seal_lines()
        self.assertEqual(len(lines), len(rows))
        for block in lines:
            self.assertEqual(len(block), 1)
            self.assertTrue(block[0].startswith("sealdata-bad "), block)
        # Nothing was kept: the record has no seal data, which is no error.
        reply = self.exchange(self.seal_fields(b"LOADSIGNATURE", b"R6"))[0]
        self.assertEqual((reply[b"RESULT"], reply[b"Signature"]), (b"OK", b""))
        self.assertEqual(self.get("/signatures/" + binascii.hexlify(b"R6").decode()), 404)

    def test_seeded_seal_data_is_answered_as_given(self):
        reply = self.exchange(self.seal_fields(b"LOADSIGNATURE", b"SEALED"))[0]
        self.assertEqual((reply[b"RESULT"], reply[b"Signature"]), (b"OK", self.SEEDED_SEAL_TEXT))

    def test_every_request_is_logged(self):
        self.exchange(self.fields(b"SAVEFILE", b"R4"), b"12345")
        self.exchange(self.fields(b"LOADFILE", b"R4"))
        with open(self.log, encoding="ascii") as f:
            blocks = f.read().split("end\n")[:-1]
        self.assertEqual(len(blocks), 2)
        self.assertIn("field %s %s" % (binascii.hexlify(b"OPTION").decode(),
                                       binascii.hexlify(b"SAVEFILE").decode()), blocks[0])
        self.assertIn("body 5 " + hashlib.sha256(b"12345").hexdigest(), blocks[0])
        self.assertIn("body 0 ", blocks[1])


if __name__ == "__main__":
    unittest.main()
