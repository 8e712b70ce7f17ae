// The document members as a host calls them: local files by name (through
// the code page, or in wide texts with a folder put in front), the dialogs
// alone, closing, pages, the host's fields, and printing with the declared
// defaults reaching the window.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include "control/ControlFixture.h"
#include "control/TPDFReader.h"
#include "support/DisplayFixtures.h"
#include "ui/canvas/uCanvas.h"
#include "ui/print/PrinterSeam.h"
#include "ui/print/fPrinterWnd.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::Arg;

class DocumentMembersTest : public test::ControlFixture {
  protected:
    void SetUp() override {
        ControlFixture::SetUp();
        QWidget* form = impl()->form();
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // Three pages of words written at path.
    std::u16string writePdf(const fs::path& path) {
        fs::create_directories(path.parent_path());
        test::writeFile(path, test::wordsPdf(test::threeWordsPages()));
        return ResUtf8ToWide(path.string());
    }
    std::u16string wide(const fs::path& path) { return ResUtf8ToWide(path.string()); }
    // A method's long answer, on a result the host set to 7.
    std::int32_t answer(const char16_t* name, const std::vector<Arg>& args) {
        Variant r;
        VariantSetInt(&r, 7);
        EXPECT_EQ(host().call(name, args, &r), S_OK);
        EXPECT_EQ(r.vt, VT_I4);
        return r.lVal;
    }
};

TEST_F(DocumentMembersTest, OpeningAFileByNameAnswersWhatTheOpenDid) {
    const std::u16string good = writePdf(dir_.path() / "good.pdf");
    // A missing file answers 0: the open's result, not success.
    EXPECT_EQ(answer(u"WebOpenLocalFile", {wide(dir_.path() / "missing.pdf")}), 0);
    EXPECT_EQ(host().number(u"isOpen", {}, DISPATCH_PROPERTYGET), 0);
    EXPECT_EQ(answer(u"WebOpenLocalFile", {good}), 1);
    EXPECT_EQ(host().number(u"isOpen", {}, DISPATCH_PROPERTYGET), 1);
    EXPECT_EQ(host().text(u"LocalFileName", {}, DISPATCH_PROPERTYGET), good);
    ASSERT_TRUE(window()->FirstCanvas()->waitRefreshen());
    EXPECT_EQ(host().number(u"PageCount", {}, DISPATCH_PROPERTYGET), 3);
    EXPECT_EQ(host().number(u"CurPage", {}, DISPATCH_PROPERTYGET), 1);
    EXPECT_EQ(host().put(u"CurPage", Arg(2)), S_OK);
    EXPECT_EQ(host().number(u"CurPage", {}, DISPATCH_PROPERTYGET), 2);

    // Saved under a new name, then closed.
    const fs::path copy = dir_.path() / "copy.pdf";
    EXPECT_EQ(answer(u"WebSaveLocalFile", {wide(copy)}), 1);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(answer(u"WebClose", {}), 1);
    EXPECT_EQ(host().number(u"isOpen", {}, DISPATCH_PROPERTYGET), 0);
    EXPECT_EQ(host().number(u"PageCount", {}, DISPATCH_PROPERTYGET), 0);
    EXPECT_EQ(host().text(u"LocalFileName", {}, DISPATCH_PROPERTYGET), u"");
}

TEST_F(DocumentMembersTest, TheExVariantsPutTheFolderInFrontAndKeepWideNames) {
    const fs::path root = dir_.path();
    writePdf(root / "docsa.pdf");
    writePdf(root / "docs" / "a.pdf");
    // A character no 8-bit code page of ours holds.
    const std::u16string foreign = u"\u0915.pdf";
    writePdf(root / fs::path(WideToUtf8(foreign)));
    struct Case {
        std::u16string localPath, fileName;
        std::int32_t result;
        fs::path opened;
    } const cases[] = {
        // No separator is put in between.
        {wide(root / "docs"), u"a.pdf", 1, root / "docsa.pdf"},
        {wide(root / "docs") + u"/", u"a.pdf", 1, root / "docs" / "a.pdf"},
        {u"", wide(root / "docs" / "a.pdf"), 1, root / "docs" / "a.pdf"},
        {wide(root) + u"/", foreign, 1, root / fs::path(WideToUtf8(foreign))},
        {wide(root / "nowhere") + u"/", u"a.pdf", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.localPath + u" + " + c.fileName));
        window()->CloseDocument();
        EXPECT_EQ(answer(u"WebOpenLocalFileEx", {c.fileName, u"", c.localPath, u"", u"", u""}),
                  c.result);
        if (c.result) {
            EXPECT_TRUE(fs::equivalent(WideToUtf8(window()->GetLocalFileName()), c.opened));
        }
    }
    // The same name through the code page no longer names the file.
    window()->CloseDocument();
    EXPECT_EQ(answer(u"WebOpenLocalFile", {wide(root) + u"/" + foreign}), 0);

    // Saving the same way.
    ASSERT_EQ(
        answer(u"WebOpenLocalFileEx", {u"a.pdf", u"", wide(root / "docs") + u"/", u"", u"", u""}),
        1);
    EXPECT_EQ(answer(u"WebSaveLocalFileEx",
                     {u"saved.pdf", u"", wide(root / "out") + u"/", u"", u"", u""}),
              1);
    EXPECT_TRUE(fs::exists(root / "out" / "saved.pdf"));
}

TEST_F(DocumentMembersTest, TheDialogMembersOnlyAskForAName) {
    seam_.queueFileAnswer(u"/chosen/open.pdf");
    seam_.queueFileAnswer(std::nullopt);
    seam_.queueFileAnswer(u"/chosen/save.pdf");
    seam_.queueFileAnswer(std::nullopt);
    struct Case {
        const char16_t* member;
        std::u16string answer;
    } const cases[] = {
        {u"WebOpenLocalDialog", u"/chosen/open.pdf"},
        // A cancel answers nothing: the host's value stays.
        {u"WebOpenLocalDialog", u"as passed"},
        {u"WebSaveLocalDialog", u"/chosen/save.pdf"},
        {u"WebSaveLocalDialog", u"as passed"},
    };
    for (const Case& c : cases) {
        Variant r;
        VariantSetText(&r, u"as passed");
        EXPECT_EQ(host().call(c.member, {}, &r), S_OK);
        EXPECT_EQ(test::textOf(r), c.answer);
    }
    EXPECT_EQ(seam_.questionsOf(ScriptedUiSeam::Kind::OpenFile).size(), 2u);
    EXPECT_EQ(seam_.questionsOf(ScriptedUiSeam::Kind::SaveFile).size(), 2u);
    // Nothing was opened or saved.
    EXPECT_FALSE(window()->IsOpen());
    EXPECT_FALSE(fs::exists("/chosen"));
}

TEST_F(DocumentMembersTest, TheHostsFieldsLiveInTheWindow) {
    const test::Caller h = host();
    ASSERT_EQ(h.put(u"FileName", Arg(u"合同.pdf")), S_OK);
    ASSERT_EQ(h.put(u"RecordID", Arg(u"R-17")), S_OK);
    ASSERT_EQ(h.put(u"UserName", Arg(u"张三")), S_OK);
    ASSERT_EQ(h.put(u"MaxFileSize", Arg(2048)), S_OK);
    // FileType is 8-bit: what the code page cannot hold is lost.
    ASSERT_EQ(h.put(u"FileType", Arg(u".pdf\u0915")), S_OK);
    const HostFields& f = window()->host();
    EXPECT_EQ(f.FileName, u"合同.pdf");
    EXPECT_EQ(f.RecordID, u"R-17");
    EXPECT_EQ(f.UserName, u"张三");
    EXPECT_EQ(f.MaxFileSize, 2048);
    EXPECT_EQ(f.FileType, ".pdf?");
    EXPECT_EQ(h.text(u"FileName", {}, DISPATCH_PROPERTYGET), u"合同.pdf");
    EXPECT_EQ(h.text(u"UserName", {}, DISPATCH_PROPERTYGET), u"张三");
    EXPECT_EQ(h.text(u"FileType", {}, DISPATCH_PROPERTYGET), u".pdf?");
    EXPECT_EQ(h.number(u"MaxFileSize", {}, DISPATCH_PROPERTYGET), 2048);
}

TEST_F(DocumentMembersTest, TheRightsAndTheStatusAreTheWindows) {
    const test::Caller h = host();
    ASSERT_EQ(h.put(u"AlterUser", Arg(0)), S_OK);
    EXPECT_FALSE(window()->AlterUser());
    EXPECT_EQ(h.number(u"AlterUser", {}, DISPATCH_PROPERTYGET), 0);
    // Any value but 0 is yes, and yes reads back as 1.
    ASSERT_EQ(h.put(u"PrintRight", Arg(0)), S_OK);
    EXPECT_FALSE(window()->PrintRight());
    ASSERT_EQ(h.put(u"PrintRight", Arg(-5)), S_OK);
    EXPECT_EQ(h.number(u"PrintRight", {}, DISPATCH_PROPERTYGET), 1);

    // Without the save right the server never hears of the document: the
    // refusal is the status the host reads.
    ASSERT_EQ(answer(u"WebOpenLocalFile", {writePdf(dir_.path() / "r.pdf")}), 1);
    ASSERT_EQ(h.put(u"RecordID", Arg(u"R-1")), S_OK);
    ASSERT_EQ(h.put(u"SaveRight", Arg(0)), S_OK);
    EXPECT_EQ(h.number(u"SaveRight", {}, DISPATCH_PROPERTYGET), 0);
    EXPECT_EQ(answer(u"WebSave", {}), 0);
    EXPECT_EQ(h.text(u"Status", {}, DISPATCH_PROPERTYGET),
              ResGetText(DocumentSession::kTextServerSaveRight));
}

// Printers by name; the dialog, when shown, is read and cancelled.
class ReadingPrinterSeam final : public PrinterSeam {
  public:
    std::vector<std::string> printers{"Office", "Basement"};
    int shown = 0;
    int made = 0;
    bool allPages = false;
    QString from, to;
    int copies = 0;

    std::vector<std::string> printerNames() override { return printers; }
    int currentPrinter() override { return 0; }
    void setCurrentPrinter(int) override {}
    void showProperties(int, QWidget*) override {}
    std::unique_ptr<PrinterContext> makePrinter(int, QWidget*) override {
        ++made;
        return nullptr;
    }
    int execDialog(TfrmPrinter& dialog) override {
        ++shown;
        allPages = dialog.rbAllPage->isChecked();
        from = dialog.edtStartPage->text();
        to = dialog.edtEndPage->text();
        copies = dialog.udnCopies->value();
        return QDialog::Rejected;
    }
};

TEST_F(DocumentMembersTest, WebPrintsDefaultsReachThePrintCommand) {
    ASSERT_EQ(answer(u"WebOpenLocalFile", {writePdf(dir_.path() / "p.pdf")}), 1);
    ReadingPrinterSeam printers;
    PrinterSeam* old = setPrinterSeam(&printers);
    struct Case {
        const char* what;
        std::vector<Arg> args;
        int shown, made;
        bool allPages;
        QString from, to;
        int copies;
        size_t boxes;
    } const cases[] = {
        // Two arguments: first and last page 0, the dialog shown, and for
        // that range it offers the whole document.
        {"two arguments", {Arg(2), Arg(u"")}, 1, 0, true, "1", "3", 2, 0},
        {"a range", {Arg(1), Arg(u"Basement"), Arg(2), Arg(3)}, 1, 0, false, "2", "3", 1, 0},
        {"a range left out by marking",
         {Arg(1), Arg(u""), Arg::missing(), Arg::missing()},
         1,
         0,
         true,
         "1",
         "3",
         1,
         0},
        {"no dialog",
         {Arg(1), Arg(u""), Arg(0), Arg(0), Arg::boolean(false)},
         0,
         1,
         false,
         "",
         "",
         0,
         0},
        // The printer's name is 8-bit: a character the code page lacks makes
        // it another name, which no printer has.
        {"a name the code page cannot hold",
         {Arg(1), Arg(u"Office\u0915")},
         0,
         0,
         false,
         "",
         "",
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        printers.shown = printers.made = 0;
        printers.allPages = false;
        printers.from = printers.to = QString();
        printers.copies = 0;
        seam_.clear();
        EXPECT_EQ(answer(u"WebPrint", c.args), 0);
        EXPECT_EQ(printers.shown, c.shown);
        EXPECT_EQ(printers.made, c.made);
        EXPECT_EQ(printers.allPages, c.allPages);
        EXPECT_EQ(printers.from, c.from);
        EXPECT_EQ(printers.to, c.to);
        EXPECT_EQ(printers.copies, c.copies);
        EXPECT_EQ(seam_.questionsOf(ScriptedUiSeam::Kind::MessageBox).size(), c.boxes);
    }
    setPrinterSeam(old);
}

}  // namespace
}  // namespace quillon
