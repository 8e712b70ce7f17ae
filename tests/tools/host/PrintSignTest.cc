// The control inside the sample host prints and signs through its window's
// own dialogs, which the host's scripts answer by object name: printing
// into a PDF file (the print dialog, the Save As dialog that names the
// file, the question before a file is replaced and the pause of a manual
// duplex), and the digital-sign command of a seal's menu with the PIN asked
// in the PIN box. The printout is counted by pdfinfo, the signed copy
// checked by `quillon seal verify` against a trust store holding the key's
// certificate.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sealkit/KeyFixture.h"
#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The script's own lines: the control's event lines left out.
std::vector<std::string> printedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find("event ") == std::string::npos) lines.push_back(line);
    }
    return lines;
}

// The names in a folder, hidden ones too, sorted.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file's bytes with the second half of each trailer's ID blotted out:
// every save writes a fresh one, whatever it saves.
std::string withoutSaveIds(std::string bytes) {
    for (size_t at = bytes.find("/ID[<"); at != std::string::npos;
         at = bytes.find("/ID[<", at + 1)) {
        const size_t second = bytes.find("><", at);
        const size_t end = second == std::string::npos ? second : bytes.find(">]", second);
        if (end == std::string::npos) break;
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(second) + 2,
                  bytes.begin() + static_cast<std::ptrdiff_t>(end), 'x');
    }
    return bytes;
}

constexpr const char* kTurnSheets =
    "Please take the sheets printed on one side out of the output tray, put them back into the "
    "paper tray and click \"OK\" to continue printing.";

class HostPrintSign : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* folder : {"run", "tmp", "out"}) fs::create_directories(dir / folder);
        fs::permissions(dir / "run", fs::perms::owner_all);
        const auto reg =
            test::runCommand({QUILLON_HOST_PATH, "--register", "--module", QUILLON_MODULE_PATH});
        ASSERT_EQ(reg.exitCode, 0) << reg.err;
        test::writeFile(dir / "three.pdf", test::wordsPdf(test::threeWordsPages()));
    }

    // The host on script with args. A control that shows a dialog no act
    // answers would keep the run waiting: it is ended instead, and fails.
    test::CommandResult host(const fs::path& script, const std::vector<std::string>& args) {
        std::vector<std::string> argv{"timeout", "180", QUILLON_HOST_PATH, "--offscreen",
                                      script.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::runCommand(argv);
    }
    test::CommandResult runScript(const std::string& script, const std::vector<std::string>& args) {
        test::writeFile(dir / "script.js", script);
        return host(dir / "script.js", args);
    }

    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().string()};
    test::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    test::ScopedEnv runtime{"XDG_RUNTIME_DIR", (dir / "run").string()};
    // What the run leaves in the temporary folder is seen.
    test::ScopedEnv tmp{"TMPDIR", (dir / "tmp").string()};
    // No print server: the printers are the file entry alone.
    test::ScopedEnv cups{"CUPS_SERVER", (dir / "no-print-server").string()};
};

// The shipped example prints into the file named in the window's Save As
// dialog: every page of every copy and of both passes of a manual duplex
// is in it, the sheets are turned once a copy, replacing the file is asked
// first, and nothing else is left beside it or in the temporary folder.
TEST_F(HostPrintSign, PrintingToAFileKeepsEveryCopyAndPassInTheFileNamed) {
    const fs::path out = dir / "out" / "printout.pdf";
    const std::string turn = std::string("asked: ") + kTurnSheets;
    const std::string replace = "asked: printout.pdf already exists. Do you want to replace it?";
    const struct {
        std::vector<std::string> args;  // copies [duplex]
        const char* pages;
        std::vector<std::string> asked;
        const char* dialogs;
    } cases[] = {
        {{"2"}, "6", {}, "frmPrinter, SaveFileDialog"},
        // 1, 3, the pause, 2 a copy.
        {{"3", "duplex"},
         "9",
         {replace, turn, turn, turn},
         "frmPrinter, SaveFileDialog, MessageBox, MessageBox, MessageBox, MessageBox"},
        {{"1", "duplex"}, "3", {replace, turn}, "frmPrinter, SaveFileDialog, MessageBox, MessageBox"},
    };
    const fs::path example = test::sourceDir() / "tools/quillon-host/examples/print-to-file.js";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " duplex" : c.args[0]);
        std::vector<std::string> args{(dir / "three.pdf").string(), out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = host(example, args);
        if (r.out.find("is not the file entry") != std::string::npos)
            GTEST_SKIP() << "printers installed: " << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> expected{"opened: 1 pages: 3"};
        expected.insert(expected.end(), c.asked.begin(), c.asked.end());
        expected.push_back(std::string("dialogs: ") + c.dialogs);
        expected.push_back("printed: 1");
        EXPECT_EQ(printedLines(r.out), expected) << r.out;
        EXPECT_EQ(test::pdfinfoField(out, "Pages"), c.pages);
        EXPECT_TRUE(test::qpdfChecksClean(out));
        EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"printout.pdf"});
        EXPECT_EQ(entries(dir / "tmp"), std::vector<std::string>{});
    }
}

// The print-to-file question is the window's own Save As dialog, titled
// with the file entry: cancelled, nothing prints, the file there is kept
// and nothing is left beside it.
TEST_F(HostPrintSign, ACancelledFileDialogPrintsNothing) {
    const fs::path out = dir / "out" / "printout.pdf";
    test::writeFile(out, "kept");
    const auto r = runScript(R"js(
control.Language = "EN";
dialogs.onNext(function (d) {
    const entry = d.text("cbbPrint");
    print(d.name(), entry, d.click(entry === "Print to File (PDF)" ? "btnOK" : "btnNo"));
});
dialogs.onNext(function (d) { print(d.name(), d.text(""), d.click("btnCancel")); });
print("opened:", control.WebOpenLocalFile(args[0]));
print("printed:", control.WebPrint(1, "", 0, 0, true), dialogs.pending());
)js",
                           {(dir / "three.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = printedLines(r.out);
    if (lines.size() > 1 && lines[1].find("Print to File (PDF)") == std::string::npos)
        GTEST_SKIP() << "printers installed: " << r.out;
    EXPECT_EQ(lines, (std::vector<std::string>{"opened: 1", "frmPrinter Print to File (PDF) true",
                                               "SaveFileDialog Print to File (PDF) true",
                                               "printed: 0 0"}))
        << r.out;
    EXPECT_EQ(test::readFile(out), "kept");
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"printout.pdf"});
    EXPECT_EQ(entries(dir / "tmp"), std::vector<std::string>{});
}

// A user of the sample host with a seal key of one seal ("Official", PIN
// 246810) in dir/key, whose certificate the trust store dir/trust holds.
class HostSign : public HostPrintSign {
  protected:
    void SetUp() override {
        HostPrintSign::SetUp();
        if (HasFatalFailure()) return;
        const std::string picture =
            (test::sourceDir() / "resources/pictures/FORMHEADBMP.jpg").string();
        ASSERT_EQ(test::makeToolKey(key, "246810", "Example Unit", "Example User",
                                    {{"Official", picture}}),
                  "");
        const auto trusted = test::runCommand({test::toolPath(), "trust", "add",
                                               (key / "SealKey.pem").string(), "--trust",
                                               (dir / "trust").string()});
        ASSERT_EQ(trusted.exitCode, 0) << trusted.err;
    }

    test::CommandResult verify(const fs::path& file) {
        return test::runCommand(
            {test::toolPath(), "seal", "verify", file.string(), "--trust", (dir / "trust").string()});
    }

    const fs::path key = dir / "key";
};

// A seal placed through the seal dialog is signed from its menu (a right
// click on it): the PIN is asked in the PIN box and the outcome shown in a
// message box. The right PIN signs it, and the saved copy passes the seal
// check as signed by a trusted signer; a wrong or cancelled PIN leaves the
// document as it was saved before.
TEST_F(HostSign, TheSignCommandAsksForThePinInThePinBoxAndSigns) {
    const char* script = R"js(
const [input, before, after, key, pin, typed] = args;
control.Language = "EN";
control.SignatureFileName = key;
print("opened:", control.WebOpenLocalFile(input));
dialogs.onNext(function (d) { print("dialog:", d.name(), d.set("edtPassword", pin), d.click("btnOk")); });
control.ShowSignDlg(1);
wait(200);
print("placed:", dialogs.click("ViewCanvas", 300, 300), control.SignatureCount());
print("saved:", control.WebSaveLocalFile(before));
dialogs.onNext(function (d) {
    print("menu:", d.name(), d.children().indexOf("actSignCert") >= 0, d.click("actSignCert"));
});
dialogs.onNext(function (d) {
    const answered = typed === "" ? d.click("btnCancel") : d.set("edtValue", typed) && d.click("btnOk");
    print("pin box:", d.name(), d.children().join(","), answered);
});
dialogs.onNext(function (d) { print("box:", d.name(), d.text("lblMessage"), d.click("btnOk")); });
print("menu opened:", dialogs.click("ViewCanvas", 300, 300, "right"));
for (let i = 0; i < 200 && dialogs.pending() > 0; ++i) wait(50);
print("unanswered:", dialogs.pending());
print("saved:", control.WebSaveLocalFile(after));
)js";
    const struct {
        const char* what;
        const char* typed;  // "": the box is cancelled
        const char* message;
        int verified;  // the seal check's exit status of the copy saved after
    } cases[] = {
        {"cancelled", "", "The digital signature was cancelled; the document is unchanged.", 2},
        {"wrong", "000000", "The seal password is incorrect. Please enter it again.", 2},
        {"right", "246810", "The seal was digitally signed.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path before = dir / (std::string(c.what) + "-before.pdf");
        const fs::path after = dir / (std::string(c.what) + "-after.pdf");
        test::writeFile(dir / "sign.js", script);
        const auto r = host(dir / "sign.js", {test::samplePdf().string(), before.string(),
                                              after.string(), key.string(), "246810", c.typed});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(printedLines(r.out),
                  (std::vector<std::string>{
                      "opened: 1", "dialog: frmSignature true true", "placed: true 1", "saved: 1",
                      "menu: pmSeal true true", "menu opened: true",
                      "pin box: frmInputBox lbl1,edtValue,btnOk,btnCancel true",
                      std::string("box: MessageBox ") + c.message + " true", "unanswered: 0",
                      "saved: 1"}))
            << r.out;
        EXPECT_TRUE(test::qpdfChecksClean(after));
        const auto unsignedCheck = verify(before);
        EXPECT_EQ(unsignedCheck.exitCode, 2) << unsignedCheck.out;
        EXPECT_NE(unsignedCheck.out.find("intact; unsigned"), std::string::npos)
            << unsignedCheck.out;
        const auto check = verify(after);
        EXPECT_EQ(check.exitCode, c.verified) << check.out;
        if (c.verified == 0) {
            EXPECT_NE(check.out.find("intact; signature valid; signer trusted CN=Example User, "
                                     "O=Example Unit"),
                      std::string::npos)
                << check.out;
        } else {
            EXPECT_EQ(withoutSaveIds(test::readFile(after)), withoutSaveIds(test::readFile(before)));
        }
    }
}

}  // namespace
}  // namespace quillon
