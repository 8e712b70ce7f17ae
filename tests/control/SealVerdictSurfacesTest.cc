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
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "support/TestSupport.h"
#include "core/base/GString.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/TSignature.h"
#include "ui/UiTestSupport.h"
#include "seals/verify/SealVerifier.h"
#include "ui/canvas/uCanvas.h"
#include "ui/dialogs/DialogDriver.h"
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

// Each page's "ID" as the document holds it ("" for none), read without
// giving any page one.
std::vector<std::string> storedIds(PDFDoc* doc) {
    std::vector<std::string> ids;
    for (int p = 1; doc && p <= doc->getNumPages(); ++p) {
        const GString* id = doc->getPage(p)->peekPageID();
        ids.push_back(id ? std::string(id->getCString(), static_cast<size_t>(id->getLength()))
                         : std::string());
    }
    return ids;
}

// Another program's update that takes the "ID" out of every page of in
// (read and written with qpdf and the tampering script's writer).
constexpr const char* kStripIds = R"py(
import re, subprocess, sys
sys.path.insert(0, sys.argv[1])
import tamper_seal as t
src, dst = sys.argv[2], sys.argv[3]
count = int(subprocess.run(["qpdf", "--show-npages", src], check=True,
                           capture_output=True).stdout)
changed = {}
for i in range(count):
    num = t.page_ref(src, i)
    body = t.qpdf_show(src, num).decode("latin-1").strip()
    body = re.sub(r"/ID\s*(\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>)", "", body)
    assert "/ID" not in body, body
    changed[num] = body.encode("latin-1")
t.append_update(src, dst, changed)
)py";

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
    PDFDoc* doc() const { return window()->GetWindowInfo()->getDoc(); }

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

// A sealed document whose pages have no IDs (all of them, or the one added
// after sealing) is only looked at: opening it, checking its seals by the
// tool's check, the host's seal list and the window's check dialog,
// scrolling, opening the seal dialogs and their protected-pages dialogs and
// cancelling them, and closing leave it without edits, give no page an ID,
// and leave the file's bytes as they were.
TEST_F(SealVerdictSurfacesTest, LookingGivesNoPageAnIdAndMarksNothingModified) {
    // Sealed protecting both pages by their IDs, so that the check dialog
    // offers the seal's pages.
    const fs::path two = dir_.path() / "ids-two.pdf";
    const fs::path sealedFile = dir_.path() / "ids-sealed.pdf";
    ASSERT_EQ(
        tool({"pages", test::samplePdf().string(), two.string(), "--insert-blank", "2"}).exitCode,
        0);
    const CommandResult placed =
        tool({"seal", "place", two.string(), sealedFile.string(), "--key", key().string(),
              "--pin", kPin, "--item", "0", "--page", "1", "--at", "100", "100", "--protect",
              "1-2"});
    ASSERT_EQ(placed.exitCode, 0) << placed.err;
    const fs::path noIds = dir_.path() / "no-ids.pdf";
    const fs::path added = dir_.path() / "page-added.pdf";
    const CommandResult stripped =
        runCommand({"python3", "-c", kStripIds, (test::sourceDir() / "tests" / "tools").string(),
                    sealedFile.string(), noIds.string()});
    ASSERT_EQ(stripped.exitCode, 0) << stripped.err;
    ASSERT_EQ(runCommand({"qpdf", "--check", noIds.string()}).exitCode, 0);
    ASSERT_EQ(tool({"pages", sealedFile.string(), added.string(), "--insert-blank", "3"}).exitCode,
              0);

    struct Action {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Action> actions = {
        {"the tool's check",
         [&] { EXPECT_EQ(verifySeals(doc(), *window()->GetSignature(), {}).size(), 1u); }},
        {"the host's seal list",
         [&] {
             EXPECT_EQ(signatureResults(test::u8(host().text(u"SignatureItem", {-1}))).size(),
                       1u);
         }},
        {"the host's seal count", [&] { EXPECT_EQ(host().number(u"SignatureCount"), 1); }},
        {"scrolling",
         [&] {
             EXPECT_EQ(host().put(u"CurPage", Arg(2)), S_OK);
             EXPECT_TRUE(window()->FirstCanvas()->waitRefreshen());
         }},
        {"the check dialog and its protected pages, cancelled",
         [&] {
             bool area = false;
             DialogDriver::whenModal([&](DialogDriver& d) {
                 EXPECT_TRUE(d.select("lvSign", 0));
                 EXPECT_TRUE(d.click("btnProtectType"));
                 d.close();
             });
             DialogDriver::whenModal([&](DialogDriver& d) {
                 area = d.dialog()->objectName() == "frmArea";
                 d.close();
             });
             EXPECT_EQ(host().number(u"ShowCheckDlg"), 1);
             EXPECT_TRUE(area);
         }},
        {"the seal dialog with pages chosen, cancelled",
         [&] {
             bool area = false;
             DialogDriver::whenModal([&](DialogDriver& d) {
                 EXPECT_TRUE(d.click("btnProtectType"));
                 d.close();
             });
             DialogDriver::whenModal([&](DialogDriver& d) {
                 area = d.dialog()->objectName() == "frmArea";
                 EXPECT_TRUE(d.check("grpProtectTypeItem2"));
                 EXPECT_TRUE(d.checkRow("lvProtectArea", 1, false));
                 EXPECT_TRUE(d.click("btnOk"));
             });
             EXPECT_EQ(host().number(u"ShowSignDlg", {1}), 1);
             EXPECT_TRUE(area);
         }},
        {"the protected pages cancelled, then the seal dialog",
         [&] {
             DialogDriver::whenModal([&](DialogDriver& d) {
                 EXPECT_TRUE(d.click("btnProtectType"));
                 d.close();
             });
             DialogDriver::whenModal([&](DialogDriver& d) {
                 EXPECT_TRUE(d.check("grpProtectTypeItem1"));
                 d.close();
             });
             EXPECT_EQ(host().number(u"ShowSignDlg", {1}), 1);
         }},
    };

    struct Document {
        fs::path file;
        // Which pages hold an ID in the file.
        std::vector<bool> named;
        // What the tool's check of the file exits with: 1 changed (the
        // protected pages are no longer found by their IDs), 2 intact but
        // unsigned (a page added after the seal is not one it protects).
        int verified;
    };
    for (const Document& d :
         {Document{noIds, {false, false}, 1}, Document{added, {true, true, false}, 2}}) {
        SCOPED_TRACE(d.file.filename().string());
        const std::string before = fileBytes(d.file);
        EXPECT_EQ(tool({"seal", "verify", d.file.string()}).exitCode, d.verified);

        open(d.file);
        const std::vector<std::string> ids = storedIds(doc());
        ASSERT_EQ(ids.size(), d.named.size());
        for (size_t p = 0; p < ids.size(); ++p)
            EXPECT_EQ(ids[p].size(), d.named[p] ? 24u : 0u) << "page " << p + 1;
        EXPECT_FALSE(edited());
        for (const Action& a : actions) {
            SCOPED_TRACE(a.name);
            a.run();
            EXPECT_EQ(DialogDriver::pendingModal(), 0);
            DialogDriver::clearModal();
            EXPECT_FALSE(edited());
            EXPECT_EQ(storedIds(doc()), ids);
        }
        EXPECT_EQ(host().number(u"WebClose"), 1);
        EXPECT_TRUE(fileBytes(d.file) == before) << "the file was written";
    }
}

// Placing a seal is the edit that names the pages: a document whose pages
// have no IDs gets them with the seal, which the tool then finds intact
// with every page it protects named.
TEST_F(SealVerdictSurfacesTest, PlacingASealGivesThePagesTheirIds) {
    const fs::path two = dir_.path() / "plain-two.pdf";
    ASSERT_EQ(
        tool({"pages", test::samplePdf().string(), two.string(), "--insert-blank", "2"}).exitCode,
        0);
    open(two);
    EXPECT_EQ(storedIds(doc()), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(host().number(u"WebClose"), 1);

    struct Case {
        const char* name;
        std::vector<std::string> protect;
        const char* shown;
    };
    const Case cases[] = {
        {"whole document", {}, nullptr},
        {"page 2", {"--protect", "2"}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir_.path() / (std::string("placed-") + c.name + ".pdf");
        std::vector<std::string> args = {"seal", "place", two.string(), out.string(), "--key",
                                         key().string(), "--pin", kPin, "--item", "0",
                                         "--page", "1", "--at", "100", "100"};
        args.insert(args.end(), c.protect.begin(), c.protect.end());
        const CommandResult placed = tool(args);
        ASSERT_EQ(placed.exitCode, 0) << placed.err;
        EXPECT_EQ(runCommand({"qpdf", "--check", out.string()}).exitCode, 0);
        const ToolVerdict verdict = toolVerdict(out);
        EXPECT_EQ(verdict.integrity, "intact");
        EXPECT_EQ(verdict.status, 2);
        if (c.shown) {
            const CommandResult list = tool({"seal", "list", out.string()});
            EXPECT_NE(list.out.find(c.shown), std::string::npos) << list.out;
        }

        open(out);
        const std::vector<std::string> ids = storedIds(doc());
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(ids[0].size(), 24u);
        EXPECT_EQ(ids[1].size(), 24u);
        EXPECT_NE(ids[0], ids[1]);
        EXPECT_EQ(signatureResults(test::u8(host().text(u"SignatureItem", {-1}))),
                  std::vector<std::string>{"True"});
        EXPECT_FALSE(edited());
        EXPECT_EQ(host().number(u"WebClose"), 1);
    }
}

}  // namespace
}  // namespace quillon
