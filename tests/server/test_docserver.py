#!/usr/bin/env python3
"""Checks the test server's own packet code against packets written out by
hand from the wire format, so that the server is a trustworthy judge of the
client's bytes."""

import os
import sys
import unittest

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


if __name__ == "__main__":
    unittest.main()
