#!/usr/bin/env python3
"""Checks scripts/check-ui-texts.py on a small made-up ui/ folder (each case
one source and the lines the checker finds in it), then on this checkout's
own ui/, which must hold no Chinese text in code."""

import importlib.util
import os
import tempfile
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "check-ui-texts.py")

spec = importlib.util.spec_from_file_location("check_ui_texts", SCRIPT)
check_ui_texts = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_ui_texts)

# (name, path under ui/, text, lines found as "line: literal")
CASES = (
    ("comments do not count", "a/A.cc",
     '// 打开\n/* 保存\n 关闭 */ int x = 1;  // "签章"\n', []),
    ("a caption in code", "a/A.cc",
     'int x;\nauto s = u"打开文档";\nauto t = QString::fromUtf8("签章");\n',
     ["2: 打开文档", "3: 签章"]),
    ("punctuation of full width", "a/A.h", 'auto s = "OK！";\n', ["1: OK！"]),
    ("a raw literal and a quote inside a literal", "a/A.cc",
     'auto s = R"(say "是")";\nauto t = "\\"否\\"";\n', ['1: say "是"', '2: \\"否\\"']),
    ("host names of a command row", "window/Rows.cc",
     '{.key = u"打开文档",\n .alias = u"另存为...", .caption = 54}\n', []),
    ("full-size names only where allowed", "window/fMainWndHostMenus.cc",
     'constexpr auto kFullSizeDone = u"返回";\nconstexpr auto kOther = u"返回";\n',
     ["2: 返回"]),
    ("no Chinese", "a/A.cc", 'auto s = "Open";\nchar c = \'x\';\n', []),
)


class CheckUiTextsTest(unittest.TestCase):
    def test_cases(self):
        for name, path, text, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                file = os.path.join(root, "ui", path)
                os.makedirs(os.path.dirname(file))
                with open(file, "w", encoding="utf-8") as f:
                    f.write(text)
                found = check_ui_texts.problems(root)
                prefix = f"ui/{path}:"
                self.assertEqual(
                    [p[len(prefix):].replace(" Chinese text in code: ", " ") for p in found],
                    expected)

    def test_this_checkout(self):
        self.assertEqual(check_ui_texts.problems(SOURCE_DIR), [])


if __name__ == "__main__":
    unittest.main()
