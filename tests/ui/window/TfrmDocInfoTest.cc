// The document information dialog: what it shows equals what pdfinfo says
// of the same file; OK writes only the entries the person edited (qpdf shows
// the information dictionary before and after a save), Cancel nothing; the
// main window's properties action shows it for the open document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "support/Oracles.h"
#include "ui/MainWindowFixture.h"
#include "ui/dialogs/fDocInfoWnd.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::u8;

// Runs against the fixture's 900 by 700 main window; the helpers reach the document through
// window_, so each call sees whatever file was opened last.
class TfrmDocInfoTest : public test::MainWindowFixture {
  protected:
    TfrmDocInfoTest() : MainWindowFixture(900, 700) {}

    // Goes through the UTF-8 string of the path to the wide form that OpenFile and SaveFile take.
    static std::u16string wide(const fs::path& p) { return ResUtf8ToWide(p.string()); }
    PDFDoc* doc() { return window_.GetWindowInfo()->getDoc(); }
    // A dialog field looked up by its object name, as the dialog shows it.
    std::string field(const TfrmDocInfo& d, const char* name) {
        return d.fieldText(name).toStdString();
    }
    std::string text(int number) { return u8(ResGetText(number)); }

    // words.pdf with every descriptive entry set, saved as info.pdf and open.
    fs::path withInfo() {
        // The entries are set on the open document, which is then saved under a new name and
        // opened again, so every dialog reads them from the saved file.
        const fs::path out = dir_ / "info.pdf";
        EXPECT_TRUE(window_.OpenFile(wide(path_), u""));
        PDFDocInfo* info = doc()->getDocInfo();
        const std::pair<const char*, const char16_t*> entries[] = {
            {"Title", u"A title"},     {"Author", u"An author"},  {"Subject", u"Its subject"},
            {"Keywords", u"one, two"}, {"Creator", u"A creator"}, {"Producer", u"A producer"},
        };
        for (const auto& [key, value] : entries) EXPECT_TRUE(info->setString(key, value));
        // Year, month, day, hour, minute and second; ShowsWhatPdfinfoSays expects this to appear
        // as "2021-03-04 05:06:07".
        const DateRec created{2021, 3, 4, 5, 6, 7};
        EXPECT_TRUE(info->setDate("CreationDate", &created));
        EXPECT_TRUE(window_.SaveFile(wide(out), u""));
        EXPECT_TRUE(window_.OpenFile(wide(out), u""));
        return out;
    }

    // The information dictionary of file as qpdf shows it, entry by entry
    // (every value a string, as this suite writes them).
    static std::map<std::string, std::string> infoEntries(const fs::path& file) {
        const std::string trailer =
            test::runCommand({"qpdf", "--show-object=trailer", file.string()}).out;
        std::map<std::string, std::string> entries;
        // The trailer line reads "/Info N 0 R"; at + 6 skips "/Info " and stoi takes the leading
        // digits as the object number.
        const size_t at = trailer.find("/Info ");
        if (at == std::string::npos) return entries;
        const std::string dict = test::qpdfShowObject(file, std::stoi(trailer.substr(at + 6))).out;
        // Each key runs from '/' to the next blank. Its value ends at '>' when it opens with '<',
        // and otherwise at ')'. For "/Title (A title)" the key is "Title" and the value is "(A
        // title)", delimiters kept.
        for (size_t k = dict.find('/'); k != std::string::npos; k = dict.find('/', k)) {
            const size_t blank = dict.find(' ', k);
            // Stops when a key has no blank or nothing follows the blank.
            if (blank == std::string::npos || blank + 1 >= dict.size()) break;
            const char close = dict[blank + 1] == '<' ? '>' : ')';
            const size_t end = dict.find(close, blank + 1);
            if (end == std::string::npos) break;
            entries[dict.substr(k + 1, blank - k - 1)] = dict.substr(blank + 1, end - blank);
            // Resumes after the value so that a '/' inside it is not taken for a key.
            k = end + 1;
        }
        return entries;
    }

    // One line of `pdfinfo -isodates`, its leading blanks taken off.
    static std::string isoDate(const fs::path& file, const std::string& line) {
        const std::string out = test::runCommand({"pdfinfo", "-isodates", file.string()}).out;
        // The newline in front means the label only matches at the start of a line.
        const size_t at = out.find("\n" + line + ":");
        if (at == std::string::npos) return {};
        // The offset + 2 steps over the newline and the colon, then the blanks before the value
        // are skipped.
        const size_t value = out.find_first_not_of(' ', at + line.size() + 2);
        return out.substr(value, out.find('\n', value) - value);
    }
};

TEST_F(TfrmDocInfoTest, ShowsWhatPdfinfoSays) {
    const fs::path file = withInfo();
    TfrmDocInfo dialog(&window_, doc());
    for (const auto& [edit, line] : std::map<std::string, std::string>{
             {"edtTitle", "Title"},
             {"edtAuthor", "Author"},
             {"edtSubject", "Subject"},
             {"edtKeywords", "Keywords"},
             {"edtCreator", "Creator"},
             {"edtProducer", "Producer"},
             {"edtVersion", "PDF version"},
             {"edtPageCount", "Pages"},
         }) {
        EXPECT_EQ(field(dialog, edit.c_str()), test::pdfinfoField(file, line)) << edit;
    }
    // Dates: pdfinfo's ISO form without the zone, with a blank for the T.
    for (const auto& [edit, line] : std::map<std::string, std::string>{
             {"edtCreationDate", "CreationDate"}, {"edtModDate", "ModDate"}}) {
        // The first 19 characters are "YYYY-MM-DDTHH:MM:SS"; index 10, the T, becomes a blank to
        // match the dialog.
        std::string expected = isoDate(file, line);
        ASSERT_GE(expected.size(), 19u) << line;
        expected = expected.substr(0, 19);
        expected[10] = ' ';
        EXPECT_EQ(field(dialog, edit.c_str()), expected) << edit;
    }
    EXPECT_EQ(field(dialog, "edtCreationDate"), "2021-03-04 05:06:07");
    EXPECT_EQ(field(dialog, "edtFileName"), "info.pdf");
    // The folder is shown with a trailing slash.
    EXPECT_EQ(field(dialog, "edtPath"), dir_.path().string() + "/");
    // pdfinfo: "300 x 400 pts".
    EXPECT_EQ(test::pdfinfoField(file, "Page size"), "300 x 400 pts");
    // Points divided by 72 to two decimals, width first: 300/72 = 4.1666 gives 4.17 and 400/72 =
    // 5.5555 gives 5.56.
    EXPECT_EQ(field(dialog, "edtPageSize"), "4.17×5.56");
    EXPECT_EQ(test::pdfinfoField(file, "Encrypted"), "no");
    // An unencrypted file shows the no-security text, and every permission shows as allowed.
    EXPECT_EQ(field(dialog, "edtSecname"), text(TfrmDocInfo::kTextNoSecurity));
    for (const char* edit :
         {"edtPremPrint", "edtPremChange", "edtPremCompages", "edtPremCopy", "edtPremDistill",
          "edtPremNote", "edtPremForm", "edtPremSign", "edtPremTem"})
        EXPECT_EQ(field(dialog, edit), text(TfrmDocInfo::kTextAllow)) << edit;
    EXPECT_EQ(dialog.windowTitle().toStdString(), text(211));
    EXPECT_EQ(field(dialog, "edtTitleLabel"), text(213));
    // Only the descriptive entries can be typed in.
    for (QLineEdit* e : dialog.findChildren<QLineEdit*>()) {
        // Only title, author, subject and keywords are editable; every other line edit must be
        // read-only.
        const bool editable = e == dialog.edtTitle || e == dialog.edtAuthor ||
                              e == dialog.edtSubject || e == dialog.edtKeywords;
        EXPECT_EQ(e->isReadOnly(), !editable) << e->objectName().toStdString();
    }
}

TEST_F(TfrmDocInfoTest, PageSizesInInches) {
    const struct {
        double width, height;
        const char* shown;
    } cases[] = {
        {612, 792, "8.50×11.00"}, {595.28, 841.89, "8.27×11.69"}, {792, 612, "11.00×8.50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        test::WordsPage page{{"size"}};
        page.width = c.width;
        page.height = c.height;
        // The same file is rewritten for each case and opened again before its dialog is built.
        const fs::path file = dir_ / "size.pdf";
        test::writeFile(file, test::wordsPdf({page}));
        ASSERT_TRUE(window_.OpenFile(wide(file), u""));
        TfrmDocInfo dialog(&window_, doc());
        EXPECT_EQ(field(dialog, "edtPageSize"), c.shown);
        // No information dictionary: every entry empty.
        EXPECT_EQ(field(dialog, "edtTitle"), "");
        EXPECT_EQ(field(dialog, "edtModDate"), "");
    }
}

TEST_F(TfrmDocInfoTest, PermissionsAndSecurityOfAnEncryptedDocument) {
    const fs::path locked = dir_ / "locked.pdf";
    // User password, owner password, 128-bit key with AES, and printing and changes both refused.
    ASSERT_EQ(
        test::qpdfEncrypt(path_, locked,
                          {"usr", "own", "128", "--use-aes=y", "--print=none", "--modify=none"})
            .exitCode,
        0);
    // pdfinfo with the user password: "yes (print:no copy:yes change:no addNotes:no ...)".
    const std::string encrypted = test::pdfinfoField(locked, "Encrypted", "usr");
    // Maps pdfinfo's "name:yes" to the allowed text and anything else to the not-allowed one, so
    // each permission is checked against pdfinfo.
    auto says = [&](const std::string& what) {
        return encrypted.find(what + ":yes") != std::string::npos
                   ? text(TfrmDocInfo::kTextAllow)
                   : text(TfrmDocInfo::kTextNotAllowed);
    };
    ASSERT_TRUE(window_.OpenFile(wide(locked), u"usr"));
    {
        TfrmDocInfo dialog(&window_, doc());
        EXPECT_EQ(field(dialog, "edtSecname"), text(TfrmDocInfo::kTextPasswordSecurity));
        EXPECT_EQ(field(dialog, "edtPremPrint"), says("print"));
        EXPECT_EQ(field(dialog, "edtPremCopy"), says("copy"));
        EXPECT_EQ(field(dialog, "edtPremChange"), says("change"));
        EXPECT_EQ(field(dialog, "edtPremNote"), says("addNotes"));
        // A fixed check as well, since printing was refused; it does not depend on how pdfinfo's
        // line is read.
        EXPECT_EQ(field(dialog, "edtPremPrint"), text(TfrmDocInfo::kTextNotAllowed));
    }
    // With the owner password everything is allowed.
    ASSERT_TRUE(window_.OpenFile(wide(locked), u"own"));
    TfrmDocInfo dialog(&window_, doc());
    for (const char* edit :
         {"edtPremPrint", "edtPremChange", "edtPremCompages", "edtPremCopy", "edtPremDistill",
          "edtPremNote", "edtPremForm", "edtPremSign", "edtPremTem"})
        EXPECT_EQ(field(dialog, edit), text(TfrmDocInfo::kTextAllow)) << edit;
}

TEST_F(TfrmDocInfoTest, OkWritesOnlyTheEditedEntries) {
    const fs::path file = withInfo();
    const std::map<std::string, std::string> before = infoEntries(file);
    // Six strings, CreationDate, and the ModDate stamped when withInfo saved.
    ASSERT_EQ(before.size(), 8u);
    {
        // Cancel writes nothing, also what was typed.
        TfrmDocInfo dialog(&window_, doc());
        QTest::keyClicks(dialog.edtTitle, " changed");
        dialog.btnCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // No unsaved edits after Cancel shows that the typed title was never applied.
        EXPECT_FALSE(window_.HasUnsavedEdits());
    }
    {
        TfrmDocInfo dialog(&window_, doc());
        // Cleared and then typed, so the author counts as edited.
        dialog.edtAuthor->clear();
        QTest::keyClicks(dialog.edtAuthor, "Another author");
        // Set by the program, not typed: not written.
        dialog.edtSubject->setText("not typed");
        dialog.btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(window_.HasUnsavedEdits());
    // SaveLocal writes back into the same file that infoEntries reads again below.
    ASSERT_TRUE(window_.SaveLocal());
    std::map<std::string, std::string> after = infoEntries(file);
    EXPECT_EQ(test::pdfinfoField(file, "Author"), "Another author");
    EXPECT_EQ(test::pdfinfoField(file, "Subject"), "Its subject");
    // Every other entry kept its stored form (the save stamps ModDate,
    // within the same second perhaps).
    EXPECT_NE(after["Author"], before.at("Author"));
    EXPECT_EQ(after.count("ModDate"), 1u);
    std::map<std::string, std::string> kept = before;
    // With the two entries expected to change removed, every remaining entry must match its
    // earlier raw form exactly.
    for (const char* changed : {"Author", "ModDate"}) {
        after.erase(changed);
        kept.erase(changed);
    }
    EXPECT_EQ(after, kept);
}

TEST_F(TfrmDocInfoTest, ATitleTypedIntoADocumentWithoutInformationMakesIt) {
    ASSERT_TRUE(window_.OpenFile(wide(path_), u""));
    // The plain test file has no information dictionary.
    ASSERT_FALSE(doc()->getDocInfo()->hasInfo());
    TfrmDocInfo dialog(&window_, doc());
    QTest::keyClicks(dialog.edtTitle, "New title");
    dialog.btnOk->click();
    Object* info = doc()->getDocInfo()->getInfoDict(false);
    ASSERT_TRUE(info->isDict());
    // One entry: only the typed title is added, none of the empty fields.
    EXPECT_EQ(info->dictLength(), 1);
    const fs::path out = dir_ / "titled.pdf";
    ASSERT_TRUE(window_.SaveFile(wide(out), u""));
    EXPECT_EQ(test::pdfinfoField(out, "Title"), "New title");
}

TEST_F(TfrmDocInfoTest, ThePropertiesActionShowsTheOpenDocument) {
    withInfo();
    std::string shown;
    // The zero-delay timer runs inside the modal dialog's event loop while trigger is still
    // blocked; if no such dialog is active, shown stays empty and the check fails.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<TfrmDocInfo*>(QApplication::activeModalWidget())) {
            shown = d->fieldText("edtTitle").toStdString();
            // Rejecting closes the dialog, so that trigger returns.
            d->reject();
        }
    });
    window_.actions().action(CommandId::DocInfo)->trigger();
    EXPECT_EQ(shown, "A title");
}

}  // namespace
}  // namespace quillon
