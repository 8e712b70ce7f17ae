// The control inside the sample host asks with real dialogs of its own, and
// the host's scripts answer them by the object names of their widgets: the
// password box of an encrypted document, the message of a failed open, the
// Open and Save As file dialogs and the question before a file is replaced;
// and two controls in one host each ask for their own document.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The script's own lines: the event lines of the control left out, since
// when the view reports its page is not the dialogs' business.
std::vector<std::string> scriptLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find("event ") == std::string::npos) lines.push_back(line);
    }
    return lines;
}

class HostDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto reg =
            test::runCommand({QUILLON_HOST_PATH, "--register", "--module", QUILLON_MODULE_PATH});
        ASSERT_EQ(reg.exitCode, 0) << reg.err;
        // Three pages, and the same behind AES-128 with a user password.
        test::writeFile(dir / "plain.pdf", test::wordsPdf(test::threeWordsPages()));
        const auto enc = test::qpdfEncrypt(dir / "plain.pdf", dir / "locked.pdf",
                                           {"open-sesame", "owner-pw", "128", "--use-aes=y"});
        ASSERT_EQ(enc.exitCode, 0) << enc.err;
        ASSERT_EQ(test::pdfinfoField(dir / "locked.pdf", "Pages", "open-sesame"), "3");
    }

    test::CommandResult run(const std::string& script, std::vector<std::string> args,
                            std::vector<std::string> options = {}) {
        test::writeFile(dir / "script.js", script);
        std::vector<std::string> argv{QUILLON_HOST_PATH, "--offscreen"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back((dir / "script.js").string());
        argv.insert(argv.end(), args.begin(), args.end());
        return test::runCommand(argv);
    }

    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().string()};
    test::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
};

// The password box takes the typed password: the right one opens the
// document; a wrong one is asked again until the tries are spent, then the
// failure is shown in a message box and no document is left open.
TEST_F(HostDialogs, AnEncryptedDocumentAsksForItsPasswordInThePasswordBox) {
    const char* script = R"(
function typing(password) {
    return function (d) {
        print(d.name(), d.children().join(","), d.set("edtValue", password), d.click("btnOk"));
    };
}
for (let i = 0; i < 3; ++i) dialogs.onNext(typing("wrong"));
dialogs.onNext(function (d) {
    print(d.name(), d.text("lblMessage").length > 0, d.state("btnOk").found, d.click("btnOk"));
});
print("wrong:", control.WebOpenLocalFile(args[0]), control.PageCount, dialogs.pending());
dialogs.onNext(typing("open-sesame"));
print("right:", control.WebOpenLocalFile(args[0]), control.PageCount, dialogs.pending());
)";
    const auto r = run(script, {(dir / "locked.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string box = "frmInputBox lbl1,edtValue,btnOk,btnCancel true true";
    EXPECT_EQ(scriptLines(r.out),
              (std::vector<std::string>{box, box, box, "MessageBox true true true",
                                        "wrong: 0 0 0", box, "right: 1 3 0"}))
        << r.out;
}

// The Open dialog picks a file (WebOpenLocalDialog answers its name, a
// cancelled one nothing); Save As writes through the Save dialog, and
// replacing a file asks first: No goes back to the dialog, which a cancel
// then closes with the file untouched; Yes replaces it.
TEST_F(HostDialogs, FileDialogsPickAndWriteFilesAndReplacingAFileIsAsked) {
    test::writeFile(dir / "existing.pdf", "not yet a document");
    const char* script = R"(
function choosing(name) {
    return function (d) { print(d.name(), d.set("fileNameEdit", name), d.click("btnOk")); };
}
function pressing(button) {
    return function (d) {
        print(d.name(), d.text("lblMessage").indexOf("existing.pdf") >= 0, d.click(button));
    };
}
dialogs.onNext(choosing(args[0]));
print("picked:", control.WebOpenLocalDialog() === args[0], control.PageCount);
dialogs.onNext(function (d) { print(d.name(), d.click("btnCancel")); });
print("cancelled:", control.WebOpenLocalDialog());
dialogs.onNext(choosing(args[0]));
print("opened:", control.WebOpenLocal(), control.PageCount);

dialogs.onNext(choosing(args[1]));
dialogs.onNext(pressing("btnNo"));
dialogs.onNext(function (d) { print(d.name(), d.click("btnCancel")); });
print("kept:", control.WebSaveLocal());
dialogs.onNext(choosing(args[1]));
dialogs.onNext(pressing("btnYes"));
print("replaced:", control.WebSaveLocal(), dialogs.pending());
)";
    const auto r =
        run(script, {(dir / "plain.pdf").string(), (dir / "existing.pdf").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(scriptLines(r.out),
              (std::vector<std::string>{
                  "OpenFileDialog true true", "picked: true 0", "OpenFileDialog true",
                  "cancelled: undefined", "OpenFileDialog true true", "opened: 1 3",
                  "SaveFileDialog true true", "MessageBox true true", "SaveFileDialog true",
                  "kept: 0", "SaveFileDialog true true", "MessageBox true true",
                  "replaced: 1 0"}))
        << r.out;
    EXPECT_TRUE(test::qpdfChecksClean(dir / "existing.pdf"));
    EXPECT_EQ(test::pdfinfoField(dir / "existing.pdf", "Pages"), "3");
}

// The shipped example opens the encrypted document through the Open dialog
// and the password box and saves it over a file through Save As.
TEST_F(HostDialogs, TheLocalFilesExampleAnswersTheRealDialogs) {
    test::writeFile(dir / "copy.pdf", "an old copy");
    const auto r = test::runCommand(
        {QUILLON_HOST_PATH, "--offscreen",
         (test::sourceDir() / "tools/quillon-host/examples/local-files.js").string(),
         (dir / "locked.pdf").string(), (dir / "copy.pdf").string(), "open-sesame"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = scriptLines(r.out);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[0], "file dialog: OpenFileDialog");
    EXPECT_EQ(lines[1].rfind("password box: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "opened: 1 pages: 3");
    EXPECT_EQ(lines[3], "file dialog: SaveFileDialog");
    EXPECT_NE(lines[4].find("copy.pdf"), std::string::npos) << lines[4];
    EXPECT_EQ(lines[5], "saved: 1");
    EXPECT_TRUE(test::qpdfChecksClean(dir / "copy.pdf", "open-sesame"));
    EXPECT_EQ(test::pdfinfoField(dir / "copy.pdf", "Pages", "open-sesame"), "3");
}

// Two controls in one host: each asks in its own box for its own document,
// and a password given to one does not open the other's.
TEST_F(HostDialogs, TwoControlsEachAskForTheirOwnPassword) {
    const auto other = test::qpdfEncrypt(dir / "plain.pdf", dir / "other.pdf",
                                         {"second-pw", "owner-2", "128", "--use-aes=y"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    const char* script = R"(
function typing(password) {
    return function (d) { print(d.name(), d.set("edtValue", password), d.click("btnOk")); };
}
dialogs.onNext(typing("open-sesame"));
print("first:", controls[0].WebOpenLocalFile(args[0]), controls[0].PageCount,
      controls[1].PageCount);
dialogs.onNext(typing("open-sesame"));
dialogs.onNext(typing("second-pw"));
print("second:", controls[1].WebOpenLocalFile(args[1]), controls[1].PageCount,
      dialogs.pending());
print("both:", controls[0].PageCount, controls[1].PageCount);
)";
    const auto r = run(script, {(dir / "locked.pdf").string(), (dir / "other.pdf").string()},
                       {"--controls", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = scriptLines(r.out);
    EXPECT_EQ(lines, (std::vector<std::string>{"frmInputBox true true", "first: 1 3 0",
                                               "frmInputBox true true", "frmInputBox true true",
                                               "second: 1 3 0", "both: 3 3"}))
        << r.out;
    // Each control's events are its own.
    EXPECT_NE(r.out.find("\nevent OnOpen\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n[2] event OnOpen\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quillon
