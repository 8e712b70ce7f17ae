// Opening, saving and closing in the main window: an opening that fails (no
// such file, a bad file, a wrong or cancelled password) keeps the document
// on screen; saves obey the host's right and the document's permission; a
// password save stays encrypted through later saves (qpdf and pdfinfo read
// it); unsaved edits are asked about; downloads from a server on 127.0.0.1
// either open or show their error, and leave no temporary file behind.

#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "platform/Folders.h"
#include "server/DocServer.h"
#include "support/Oracles.h"
#include "support/RecordingEvents.h"
#include "ui/MainWindowFixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedUiSeam::Kind;
using test::u8;

class TfrmMainFileTest : public test::MainWindowFixture {
  protected:
    TfrmMainFileTest() : MainWindowFixture(900, 700) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        // Opening path_ before each test means every test starts with a document on screen, and
        // clearing the seam afterwards keeps that opening's questions out of every later count.
        ASSERT_TRUE(window_.OpenFile(wide(path_), u""));
        seam_.clear();
    }

    // Goes through the path's narrow string and ResUtf8ToWide, so it yields the UTF-16 form that
    // the window's file calls take and GetLocalFileName returns.
    static std::u16string wide(const fs::path& p) { return ResUtf8ToWide(p.string()); }
    // The texts of the message boxes shown so far.
    std::vector<std::string> boxes() const {
        // Only MessageBox questions are collected, in the order they were shown; password and file
        // questions are counted separately through questionsOf.
        std::vector<std::string> texts;
        for (const auto& q : seam_.questionsOf(Kind::MessageBox)) texts.push_back(u8(q.text));
        return texts;
    }
    // Converts to UTF-8 like boxes(), so a resource text compares directly with the shown texts.
    std::string text(int number) const { return u8(ResGetText(number)); }
    // An edit of the open document that a save writes.
    void edit(const char16_t* title) {
        // Setting the Title in the document info is the edit: the tests read it back from the
        // written file with pdfinfo, and HasUnsavedEdits must turn true or closing would ask
        // nothing.
        ASSERT_TRUE(window_.GetWindowInfo()->getDoc()->getDocInfo()->setString("Title", title));
        ASSERT_TRUE(window_.HasUnsavedEdits());
    }
    fs::path encrypted(const std::string& name) {
        const fs::path out = dir_ / name;
        // User password "usr", owner password "own", 128-bit AES. EXPECT rather than ASSERT lets
        // the path still return, so a failed encryption shows up again when the caller tries to
        // open the file.
        const test::CommandResult r =
            test::qpdfEncrypt(path_, out, {"usr", "own", "128", "--use-aes=y"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return out;
    }
    void expectCurrentKept() {
        // Every refused or failed operation must leave this state: a document still open, and its
        // file still the path_ that SetUp opened.
        EXPECT_TRUE(window_.IsOpen());
        EXPECT_EQ(window_.GetLocalFileName(), wide(path_));
    }
};

TEST_F(TfrmMainFileTest, AFailedOpeningKeepsTheOpenDocument) {
    const fs::path bad = dir_ / "bad.pdf";
    test::writeFile(bad, "%PDF-1.4\nnothing here\n");
    const fs::path locked = encrypted("locked.pdf");
    struct Case {
        const char* name;
        fs::path file;
        std::vector<std::optional<std::string>> passwords;  // answers of the box
        int text;                                           // the box shown
    } const cases[] = {
        {"missing", dir_ / "missing.pdf", {}, DocumentSession::kTextNoFile},
        {"bad", bad, {}, 173},
        {"password cancelled", locked, {std::nullopt}, 175},
        {"wrong passwords", locked, {"nope", "again", std::nullopt}, 175},
    };
    // The seam is cleared per case so boxes() holds only this case's boxes. Queued answers are
    // handed out in order, one per password box, and nullopt cancels that box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam_.clear();
        for (const auto& p : c.passwords) seam_.queuePasswordAnswer(p);
        // Events are attached only around the failing OpenFile, so an OnClose from this call alone
        // would show.
        test::RecordingEvents events;
        window_.SetEvents(&events);
        EXPECT_FALSE(window_.OpenFile(wide(c.file), u""));
        window_.SetEvents(nullptr);
        expectCurrentKept();
        // The current document must not be closed before the new one is known to open.
        EXPECT_EQ(events.callsOf("OnClose"), std::vector<std::string>{});
        // Exactly one box per failed opening: the three-answer case still shows 175 only once,
        // after its box is cancelled.
        EXPECT_EQ(boxes(), std::vector<std::string>{text(c.text)});
        // Each password typed was tried; a cancelled box asks no more.
        EXPECT_EQ(seam_.questionsOf(Kind::Password).size(), c.passwords.size());
        // The kept document must still draw after the failure.
        EXPECT_TRUE(window_.FirstCanvas()->waitRefreshen());
    }
}

TEST_F(TfrmMainFileTest, AnEncryptedDocumentOpensWithItsPassword) {
    const fs::path locked = encrypted("locked.pdf");
    seam_.queuePasswordAnswer("wrong");
    seam_.queuePasswordAnswer("usr");
    EXPECT_TRUE(window_.OpenFile(wide(locked), u""));
    EXPECT_EQ(window_.GetLocalFileName(), wide(locked));
    // Two boxes: "wrong" is refused, then "usr" opens it.
    EXPECT_EQ(seam_.questionsOf(Kind::Password).size(), 2u);
    // Given with the call, nothing is asked.
    seam_.clear();
    // Switches back to the plain file so the next call opens the locked file anew, this time with
    // the owner password passed in.
    ASSERT_TRUE(window_.OpenFile(wide(path_), u""));
    EXPECT_TRUE(window_.OpenFile(wide(locked), u"own"));
    EXPECT_TRUE(seam_.questionsOf(Kind::Password).empty());
}

TEST_F(TfrmMainFileTest, TheOpenDialogOpensTheChosenFile) {
    const fs::path other = dir_ / "other.pdf";
    test::writeFile(other, test::wordsPdf({{{"other words"}}}));
    // nullopt cancels the dialog: a status text but no box, and the open document stays.
    seam_.queueFileAnswer(std::nullopt);
    EXPECT_FALSE(window_.OpenLocalDialog());
    EXPECT_EQ(u8(window_.Status()), text(TfrmMain::kTextOpenCancelled));
    EXPECT_TRUE(boxes().empty());
    expectCurrentKept();
    seam_.queueFileAnswer(wide(other));
    // The menu action goes through the same dialog, so the queued name is what it opens.
    window_.actions().action(CommandId::OpenLocal)->trigger();
    EXPECT_EQ(window_.GetLocalFileName(), wide(other));
    EXPECT_NE(u8(window_.GetContentText()).find("other words"), std::string::npos);
}

TEST_F(TfrmMainFileTest, SavesAreRefusedWithoutTheRightOrTheDocumentsPermission) {
    // A copy whose permissions do not include saving, opened with its user
    // password only.
    const fs::path noSave = dir_ / "nosave.pdf";
    {
        XRef* xref = window_.GetWindowInfo()->getDoc()->getXRef();
        const GString owner("own"), user("usr");
        ASSERT_TRUE(xref->setPasswords(&owner, &user, 0xFFFFFFFF & ~0x40, true));
        ASSERT_GT(window_.GetWindowInfo()->saveAs(noSave.string()), 0);
    }
    ASSERT_TRUE(window_.OpenFile(wide(path_), u""));
    const fs::path out = dir_ / "out.pdf";
    struct Case {
        const char* name;
        fs::path open;  // empty: no document
        const char16_t* password;
        bool saveRight;
        int text;
    } const cases[] = {
        {"nothing open", {}, u"", true, DocumentSession::kTextSaveNoDoc},
        {"no save right", path_, u"", false, DocumentSession::kTextSaveRight},
        {"no save permission", noSave, u"usr", true, DocumentSession::kTextSaveRight},
    };
    // Each case tries a plain save and a password save. Both must be refused before anything is
    // written, each with the same box, so two equal texts and no out file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty path stands for the case with no document open at all.
        if (c.open.empty())
            ASSERT_TRUE(window_.CloseDocument());
        else
            ASSERT_TRUE(window_.OpenFile(wide(c.open), c.password));
        window_.SetSaveRight(c.saveRight);
        seam_.clear();
        EXPECT_FALSE(window_.SaveFile(wide(out), u""));
        EXPECT_FALSE(window_.SaveFile(wide(out), u"secret"));
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(boxes(), std::vector<std::string>(2, text(c.text)));
        // Restores the right, so the next case's opening and the checks after the loop work with
        // saving allowed.
        window_.SetSaveRight(true);
    }
    ASSERT_TRUE(window_.CloseDocument());
    seam_.clear();
    // The dialog path has its own text for no document, distinct from SaveFile's kTextSaveNoDoc.
    EXPECT_FALSE(window_.SaveAsDialog());
    EXPECT_EQ(boxes(), std::vector<std::string>{text(TfrmMain::kTextSaveAsNoDoc)});
}

TEST_F(TfrmMainFileTest, APasswordSaveStaysEncryptedThroughLaterSaves) {
    const fs::path out = dir_ / "sub" / "secret.pdf";
    edit(u"First");
    // The target lies in a sub folder of dir_; the save must still succeed there.
    ASSERT_TRUE(window_.SaveFile(wide(out), u"secret"));
    EXPECT_EQ(u8(window_.Status()), text(DocumentSession::kTextSaved));
    EXPECT_TRUE(boxes().empty());
    auto expectLocked = [&](const std::string& title) {
        const test::CommandResult r =
            test::runCommand({"qpdf", "--requires-password", out.string()});
        EXPECT_EQ(r.exitCode, 0) << "qpdf says no password is needed";
        EXPECT_EQ(test::pdfinfoField(out, "Title", "secret"), title);
        EXPECT_TRUE(test::pdfinfoField(out, "Title").empty());
        EXPECT_TRUE(test::readsWithoutErrors(out, "secret"));
    };
    expectLocked("First");
    EXPECT_FALSE(window_.HasUnsavedEdits());
    // The document is now that file; saving it again keeps it locked.
    edit(u"Second");
    // SaveLocal writes back to out without any dialog, and the file must stay encrypted with the
    // same password.
    ASSERT_TRUE(window_.SaveLocal());
    expectLocked("Second");
    EXPECT_TRUE(seam_.questionsOf(Kind::SaveFile).empty());
    // The file the document came from was never touched.
    EXPECT_EQ(test::pdfinfoField(path_, "Title"), "");
}

TEST_F(TfrmMainFileTest, SaveAsAsksForTheNameAndSaveWithoutAFileToo) {
    const fs::path out = dir_ / "copy.pdf";
    window_.host().FileName = u"/somewhere/host name.pdf";
    seam_.queueFileAnswer(std::nullopt);
    EXPECT_FALSE(window_.SaveAsDialog());
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(seam_.questionsOf(Kind::SaveFile).size(), 1u);
    seam_.queueFileAnswer(wide(out));
    edit(u"Copied");
    // The action uses the queued name, writes the edited title there, and makes out the document's
    // file.
    window_.actions().action(CommandId::SaveAs)->trigger();
    EXPECT_EQ(test::pdfinfoField(out, "Title"), "Copied");
    EXPECT_EQ(window_.GetLocalFileName(), wide(out));
    // A document without a file of its own asks where Save puts it.
    window_.SetDocFileName(u"");
    EXPECT_EQ(window_.GetLocalFileName(), u"");
    seam_.clear();
    seam_.queueFileAnswer(std::nullopt);
    EXPECT_FALSE(window_.SaveLocal());
    EXPECT_EQ(seam_.questionsOf(Kind::SaveFile).size(), 1u);
}

TEST_F(TfrmMainFileTest, UnsavedEditsAreAskedAboutBeforeClosing) {
    struct Case {
        const char* name;
        int answer;
        bool closed;
        std::string savedTitle;  // what the file holds afterwards
    } const cases[] = {
        {"cancel", UiSeam::kAnswerCancel, false, ""},
        {"no", UiSeam::kAnswerNo, true, ""},
        {"yes", UiSeam::kAnswerYes, true, "Kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "yes" case writes Kept into path_, so each round rewrites the file and starts from a
        // document without a title.
        test::writeFile(path_, test::wordsPdf(test::threeWordsPages()));
        ASSERT_TRUE(window_.OpenFile(wide(path_), u""));
        edit(u"Kept");
        seam_.clear();
        // cancel keeps the document open and the file as it was; no closes without writing; yes
        // writes "Kept" and then closes.
        seam_.queueMessageBoxAnswer(c.answer);
        window_.actions().action(CommandId::ClosePDF)->trigger();
        EXPECT_EQ(window_.IsOpen(), !c.closed);
        // ASSERT guards front() below; the first box must be the question about unsaved edits.
        ASSERT_FALSE(boxes().empty());
        EXPECT_EQ(boxes().front(), text(TfrmMain::kTextAskSaveEdits));
        EXPECT_EQ(test::pdfinfoField(path_, "Title"), c.savedTitle);
    }
    // Without edits nothing is asked.
    ASSERT_TRUE(window_.OpenFile(wide(path_), u""));
    seam_.clear();
    // Without edits the close happens at once, with no box.
    window_.actions().action(CommandId::ClosePDF)->trigger();
    EXPECT_FALSE(window_.IsOpen());
    EXPECT_TRUE(boxes().empty());
}

// The ".pdf" names in the private temporary folder.
std::set<std::string> temporaryPdfs() {
    std::set<std::string> names;
    // The error_code overload means a missing temporary folder yields an empty set instead of
    // throwing.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(privateTempFolder(), ec))
        if (e.path().extension() == ".pdf") names.insert(e.path().filename().string());
    return names;
}

TEST_F(TfrmMainFileTest, DownloadsOpenOrShowTheirErrorAndLeaveNoTemporaryFile) {
    const fs::path served = dir_ / "served";
    fs::create_directories(served);
    test::writeFile(served / "remote.pdf", test::wordsPdf({{{"remote words"}}}));
    test::DocServer server({"--files", served.string()});
    ASSERT_TRUE(server.running());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/files/";
    test::ClosedPort closed;

    const fs::path target = dir_ / "target.pdf";
    const std::string before = "the bytes that were there";
    struct Case {
        const char* name;
        std::string url;
        size_t cap;  // 0: the default
    } const failing[] = {
        {"not found", base + "absent.pdf", 0},
        {"refused", "http://127.0.0.1:" + std::to_string(closed.port()) + "/x.pdf", 0},
        {"other scheme", "file://" + (served / "remote.pdf").string(), 0},
        {"too large", base + "remote.pdf", 100},
    };
    // A snapshot taken before the loop, so files already in the temporary folder do not count
    // against the check at 306.
    const std::set<std::string> tempsBefore = temporaryPdfs();
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        // The target is filled with known bytes each round, so a failed download must leave them
        // untouched rather than truncating the file.
        test::writeFile(target, before);
        window_.DownloadOptions() = HttpOptions{};
        if (c.cap) window_.DownloadOptions().maxResponseBytes = c.cap;
        seam_.clear();
        std::string local = target.string();
        EXPECT_FALSE(window_.DownloadFile(c.url, &local));
        EXPECT_EQ(test::readFile(target), before);
        // One box, with the error the transfer gave.
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_FALSE(boxes().front().empty());
        // The status line carries the same error text as the box.
        EXPECT_EQ(u8(window_.Status()), boxes().front());
        seam_.clear();
        // OpenUrl on the same address fails the same way, with one box, and keeps the open
        // document.
        EXPECT_FALSE(window_.OpenUrl(c.url));
        expectCurrentKept();
        EXPECT_EQ(boxes().size(), 1u);
        // Nothing but the target in its folder, nothing left in the
        // temporary folder.
        int files = 0;
        // Counts only regular files, so the served folder is not counted; the fixture's file and
        // target.pdf make 2.
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path()))
            if (e.is_regular_file()) ++files;
        EXPECT_EQ(files, 2) << "words.pdf and target.pdf only";
        EXPECT_EQ(temporaryPdfs(), tempsBefore);
    }
    window_.DownloadOptions() = HttpOptions{};

    seam_.clear();
    std::string local = target.string();
    // With a path given, the download goes exactly there, byte for byte.
    ASSERT_TRUE(window_.DownloadFile(base + "remote.pdf", &local));
    EXPECT_EQ(test::readFile(target), test::readFile(served / "remote.pdf"));
    // With an empty string, DownloadFile fills in a path of its own, ending in .pdf. The test
    // removes that file afterwards so it does not count as left behind.
    std::string made;
    ASSERT_TRUE(window_.DownloadFile(base + "remote.pdf", &made));
    EXPECT_EQ(fs::u8path(made).extension(), ".pdf");
    EXPECT_EQ(test::readFile(made), test::readFile(served / "remote.pdf"));
    fs::remove(made);

    // Opening a URL must open the document and leave no temporary .pdf behind.
    ASSERT_TRUE(window_.OpenUrl(base + "remote.pdf"));
    EXPECT_TRUE(boxes().empty());
    EXPECT_NE(u8(window_.GetContentText()).find("remote words"), std::string::npos);
    EXPECT_EQ(temporaryPdfs(), tempsBefore);
    // It has no file of its own: Save asks for a name.
    EXPECT_EQ(window_.GetLocalFileName(), u"");
    const fs::path saved = dir_ / "saved.pdf";
    seam_.queueFileAnswer(wide(saved));
    EXPECT_TRUE(window_.SaveLocal());
    EXPECT_EQ(seam_.questionsOf(Kind::SaveFile).size(), 1u);
    EXPECT_TRUE(test::readsWithoutErrors(saved));
}

TEST_F(TfrmMainFileTest, ADocumentFromMemoryHasNoFileAndSaveAsksForOne) {
    // Wraps the string's bytes and size in a VirtualMemStream that OpenStream takes.
    auto stream = [](const std::string& bytes) {
        return new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr);
    };
    // Bytes that are no document keep the open one.
    EXPECT_FALSE(window_.OpenStream(stream("%PDF-1.4\nnothing here\n")));
    expectCurrentKept();
    // Bytes that are not a document give the same box as the bad file in the first test.
    EXPECT_EQ(boxes(), std::vector<std::string>{text(173)});
    ASSERT_TRUE(window_.OpenStream(stream(test::wordsPdf({{{"memory words"}}}))));
    EXPECT_EQ(window_.GetLocalFileName(), u"");
    EXPECT_NE(u8(window_.GetContentText()).find("memory words"), std::string::npos);
    const fs::path out = dir_ / "from-memory.pdf";
    seam_.queueFileAnswer(wide(out));
    edit(u"From memory");
    // The Save action on a document with no file asks once, writes there, and makes that file the
    // document's own.
    window_.actions().action(CommandId::SaveLocal)->trigger();
    EXPECT_EQ(seam_.questionsOf(Kind::SaveFile).size(), 1u);
    EXPECT_EQ(test::pdfinfoField(out, "Title"), "From memory");
    EXPECT_EQ(window_.GetLocalFileName(), wide(out));
}

TEST_F(TfrmMainFileTest, TheContentTextHoldsEveryPage) {
    // Word lists are compared with pdftotext's, so spacing and line breaks do not matter, but
    // every page's words must be present.
    const test::CommandResult theirs = test::pdftotext(path_);
    ASSERT_EQ(theirs.exitCode, 0);
    EXPECT_EQ(test::wordsOf(u8(window_.GetContentText())), test::wordsOf(theirs.out));
    // Closing empties both the content text and the file name.
    ASSERT_TRUE(window_.CloseDocument());
    EXPECT_EQ(window_.GetContentText(), u"");
    EXPECT_EQ(window_.GetLocalFileName(), u"");
}

}  // namespace
}  // namespace quillon
