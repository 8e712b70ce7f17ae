// One table of sealed documents, made and changed by the command-line tool
// and the tampering script, seen on every surface that shows a seal's
// verdict: the tool's `seal verify --json`, `seal list` and `seal list
// --xml`, a host's seal list and seal-changed events, the window's marks and
// its seal check dialog (a real one on the offscreen platform). They agree
// case by case. And looking changes nothing: opening, checking, opening the
// seal dialogs and cancelling them, and closing leave the file's bytes as
// they were and the document without edits.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "support/TestSupport.h"
#include "document/Annot.h"
#include "document/WindowInfo.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/TSignature.h"
#include "ui/UiTestSupport.h"
#include "ui/canvas/uCanvas.h"
#include "ui/dialogs/fSignCheckWnd.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::Arg;
using test::CommandResult;
using test::EventSink;
using test::runCommand;
using test::toolPath;

constexpr const char* kPin = "123456";

// What the tool's JSON says of the first seal: its integrity, signature and
// signer states, and the exit status.
struct ToolVerdict {
    std::string integrity, signature, signer;
    int status = -1;
};

std::string jsonState(const std::string& json, const std::string& part) {
    std::smatch m;
    const std::regex state("\"" + part + "\":\\{\"state\":\"([a-z-]+)\"");
    return std::regex_search(json, m, state) ? m[1].str() : std::string("?");
}

// The SignatureResult of every item of a seal-list XML, in order.
std::vector<std::string> signatureResults(const std::string& xml) {
    std::vector<std::string> out;
    const std::regex result("<SignatureResult>([A-Za-z]+)</SignatureResult>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), result);
         it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

std::string fileBytes(const fs::path& path) {
    return test::readFile(path);
}

class SealVerdictSurfacesTest : public test::ControlFixture {
  protected:
    void SetUp() override {
        ControlFixture::SetUp();
        fs::create_directories(run_);
        fs::permissions(run_, fs::perms::owner_all);
        ASSERT_EQ(test::makeToolKey(key(), kPin, "Acme", "Li Lei", {{"Official", picture()}}), "");
        QWidget* form = impl()->form();
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        ASSERT_EQ(host().put(u"SignatureFileName", Arg(wide(key()))), S_OK);
    }
    fs::path key() const { return dir_.path() / "key"; }
    static std::string picture() {
        return (test::sourceDir() / "resources" / "pictures" / "FORMHEADBMP.jpg").string();
    }
    static std::u16string wide(const fs::path& path) { return ResUtf8ToWide(path.string()); }
    static CommandResult tool(std::vector<std::string> args) {
        args.insert(args.begin(), toolPath());
        return runCommand(args);
    }
    static CommandResult tamper(const std::string& what, const fs::path& in, const fs::path& out) {
        return runCommand(
            {"python3", (test::sourceDir() / "tests" / "tools" / "tamper_seal.py").string(), what,
             in.string(), out.string()});
    }

    // A two-page document with one seal on page 1 protecting it whole;
    // signed with the key's certificate when asked.
    fs::path sealed(const std::string& name, bool sign) {
        const fs::path two = dir_.path() / (name + "-two.pdf");
        const fs::path out = dir_.path() / (name + "-sealed.pdf");
        EXPECT_EQ(tool({"pages", test::samplePdf().string(), two.string(), "--insert-blank", "2"})
                      .exitCode,
                  0);
        const CommandResult placed =
            tool({"seal", "place", two.string(), out.string(), "--key", key().string(), "--pin",
                  kPin, "--item", "0", "--page", "1", "--at", "100", "100"});
        EXPECT_EQ(placed.exitCode, 0) << placed.err;
        if (!sign) return out;
        const fs::path signedOut = dir_.path() / (name + "-signed.pdf");
        const CommandResult made = tool({"seal", "sign", out.string(), signedOut.string(), "--key",
                                         key().string(), "--pin", kPin, "--index", "0"});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return signedOut;
    }

    ToolVerdict toolVerdict(const fs::path& file) {
        const CommandResult r = tool({"seal", "verify", file.string(), "--json"});
        ToolVerdict v;
        v.integrity = jsonState(r.out, "integrity");
        v.signature = jsonState(r.out, "signature");
        v.signer = jsonState(r.out, "signer");
        v.status = r.exitCode;
        std::smatch m;
        if (std::regex_search(r.out, m, std::regex("\"status\":([0-9]+)"))) {
            EXPECT_EQ(std::stoi(m[1].str()), r.exitCode) << r.out;
        }
        return v;
    }
    // The verdict in the words the window's dialog shows after its headline.
    static std::string words(const ToolVerdict& v) {
        std::string w = v.integrity;
        if (v.signature == "none") return w + ", unsigned";
        w += ", signed, signature " + v.signature;
        if (v.signer != "none") w += ", signer " + v.signer;
        return w;
    }

    void open(const fs::path& path) {
        ASSERT_EQ(host().number(u"WebOpenLocalFile", {wide(path)}), 1);
        ASSERT_TRUE(window()->FirstCanvas()->waitRefreshen());
    }
    bool edited() const { return window()->HasUnsavedEdits(); }

    const fs::path run_ = dir_.path() / "run";
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", run_.string()};
};

TEST_F(SealVerdictSurfacesTest, EverySurfaceShowsTheOneVerdictAndLookingChangesNothing) {
    struct Case {
        const char* name;
        bool sign;
        // How the sealed file is changed afterwards (empty: it is not).
        std::vector<std::string> change;
        const char* integrity;
        // The one flag: intact and no signature that does not hold.
        bool holds;
        int dialogState;
    };
    const std::vector<Case> cases = {
        {"intact-unsigned", false, {}, "intact", true, TfrmSignCheck::kStateUnprotected},
        {"intact-untrusted", true, {}, "intact", true, TfrmSignCheck::kStateUnprotected},
        {"content-changed",
         false,
         {"watermark", "IN", "OUT", "COPY", "--pages", "1"},
         "changed",
         false,
         TfrmSignCheck::kStateInvalid},
        {"signed-content-changed",
         true,
         {"watermark", "IN", "OUT", "COPY", "--pages", "1"},
         "changed",
         false,
         TfrmSignCheck::kStateInvalid},
        {"seal-moved", false, {"script", "move"}, "changed", false, TfrmSignCheck::kStateInvalid},
        {"page-added",
         true,
         {"pages", "IN", "OUT", "--insert-blank", "3"},
         "changed",
         false,
         TfrmSignCheck::kStateInvalid},
    };
    EventSink sink;
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t cookie = 0;
    ASSERT_EQ(events->Advise(&sink, &cookie), S_OK);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = sealed(c.name, c.sign);
        if (!c.change.empty()) {
            const fs::path out = dir_.path() / (std::string(c.name) + ".pdf");
            CommandResult made;
            if (c.change[0] == "script") {
                made = tamper(c.change[1], file, out);
            } else {
                std::vector<std::string> args;
                for (const std::string& a : c.change)
                    args.push_back(a == "IN" ? file.string() : a == "OUT" ? out.string() : a);
                made = tool(args);
            }
            ASSERT_EQ(made.exitCode, 0) << made.err;
            file = out;
        }
        const std::string before = fileBytes(file);

        // The tool: verify, the list and the list's XML.
        const ToolVerdict verdict = toolVerdict(file);
        EXPECT_EQ(verdict.integrity, c.integrity);
        EXPECT_EQ(verdict.status, c.holds ? 2 : 1);
        const CommandResult list = tool({"seal", "list", file.string()});
        ASSERT_EQ(list.exitCode, 0) << list.err;
        std::istringstream lines(list.out);
        std::string line, row;
        while (std::getline(lines, line))
            if (line.rfind("0\t", 0) == 0) row = line;
        std::vector<std::string> cells;
        std::istringstream split(row);
        for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 10u) << list.out;
        EXPECT_EQ(cells[8].rfind(verdict.integrity, 0), 0u) << cells[8];
        EXPECT_EQ(cells[9].rfind(verdict.signature == "none" ? "unsigned" : "signature", 0), 0u)
            << cells[9];
        const std::string flag = c.holds ? "True" : "False";
        EXPECT_EQ(signatureResults(tool({"seal", "list", file.string(), "--xml"}).out),
                  std::vector<std::string>{flag});

        // The host: the seal list it reads, and the events the opening's
        // marks raise.
        sink.heard.clear();
        open(file);
        EXPECT_FALSE(edited());
        EXPECT_EQ(signatureResults(test::u8(host().text(u"SignatureItem", {-1}))),
                  std::vector<std::string>{flag});
        int changedEvents = 0;
        for (const EventSink::Heard& h : sink.heard) {
            if (h.id != kEventOnModSignature) continue;
            ++changedEvents;
            ASSERT_EQ(h.numbers.size(), 2u);
            EXPECT_EQ(h.numbers[0], c.holds ? 1 : 0);
        }
        EXPECT_EQ(changedEvents > 0, !c.holds);
        // The window's marks: the record's validity.
        TSignature* seals = window()->GetSignature();
        PDFDoc* doc = window()->GetWindowInfo()->getDoc();
        ASSERT_TRUE(seals->ReadSealRecord(doc, seals->SealListAnnot(doc, 0)));
        EXPECT_EQ(seals->record().bEffect != 0, c.holds);

        // The window's check dialog, opened by the host and cancelled.
        int state = -1;
        std::string shown;
        test::whenModal([&](QWidget* w) {
            auto* list = w->findChild<QListWidget*>("lvSign");
            if (list && list->count() == 1) {
                state = list->item(0)->data(TfrmSignCheck::kStateRole).toInt();
                list->setCurrentRow(0);
                if (auto* checked = w->findChild<QLineEdit*>("edtChecked"))
                    shown = checked->text().toStdString();
            }
            w->close();
        });
        EXPECT_EQ(host().number(u"ShowCheckDlg"), 1);
        EXPECT_EQ(state, c.dialogState);
        EXPECT_NE(shown.find("(" + words(verdict) + ")"), std::string::npos) << shown;
        EXPECT_FALSE(edited());

        // The seal dialog, cancelled.
        bool sealDialog = false;
        test::whenModal([&](QWidget* w) {
            sealDialog = true;
            w->close();
        });
        EXPECT_EQ(host().number(u"ShowSignDlg", {1}), 1);
        EXPECT_TRUE(sealDialog);
        EXPECT_FALSE(edited());

        EXPECT_EQ(host().number(u"WebClose"), 1);
        EXPECT_TRUE(fileBytes(file) == before) << "the file was written";
    }
    ASSERT_EQ(events->Unadvise(cookie), S_OK);
}

// An edit of the person's breaks the seal; after the save the window and the
// host say of the document what the tool says of the saved file, without
// opening it again, and the marks go into the file with the edit.
TEST_F(SealVerdictSurfacesTest, AfterASaveTheWindowJudgesTheSavedFileAsTheToolDoes) {
    const fs::path file = sealed("saved", false);
    open(file);
    ASSERT_EQ(signatureResults(test::u8(host().text(u"SignatureItem", {-1}))),
              std::vector<std::string>{"True"});
    ASSERT_EQ(host().number(u"DeletePages", {2, 2}), 1);
    EXPECT_TRUE(edited());
    const fs::path saved = dir_.path() / "after.pdf";
    ASSERT_EQ(host().number(u"WebSaveLocalFile", {wide(saved)}), 1);
    EXPECT_FALSE(edited());

    const ToolVerdict verdict = toolVerdict(saved);
    EXPECT_EQ(verdict.integrity, "changed");
    EXPECT_EQ(verdict.status, 1);
    EXPECT_EQ(signatureResults(test::u8(host().text(u"SignatureItem", {-1}))),
              std::vector<std::string>{"False"});
    TSignature* seals = window()->GetSignature();
    PDFDoc* doc = window()->GetWindowInfo()->getDoc();
    ASSERT_TRUE(seals->ReadSealRecord(doc, seals->SealListAnnot(doc, 0)));
    EXPECT_EQ(seals->record().bEffect, 0);
    EXPECT_FALSE(edited());
    EXPECT_EQ(runCommand({"qpdf", "--check", saved.string()}).exitCode, 0);
}

}  // namespace
}  // namespace quillon
