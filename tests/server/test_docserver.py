#!/usr/bin/env python3
"""Checks the test server's own packet code against packets written out by
hand from the wire format, so that the server is a trustworthy judge of the
client's bytes; and its store mode, run as the tests run it, against what a
document server must do with what it is sent."""

import binascii
import hashlib
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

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

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.folder = os.path.join(self.tmp.name, "store")
        os.mkdir(self.folder)
        seed = os.path.join(self.tmp.name, "seed.pdf")
        with open(seed, "wb") as f:
            f.write(self.SEED)
        self.log = os.path.join(self.tmp.name, "requests.log")
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "docserver.py")
        self.proc = subprocess.Popen(
            [sys.executable, script, "--store", "--seed", "R1=" + seed, "--seed", "合同=" + seed,
             "--store-dir", self.folder, "--log", self.log, "--status", "成功"],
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
        self.assertEqual(sorted(os.listdir(self.tmp.name)), ["requests.log", "seed.pdf", "store"])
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
