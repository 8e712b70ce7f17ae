// The seal check dialog on documents sealed with a real key, saved, and
// changed afterwards by hand-written incremental updates, as another program
// could: each seal's state, the counts, the result and its reasons come from
// the seal check, whatever the seal's own record claims; the buttons follow
// the seal shown; reading the seals writes nothing the window's own reading
// would not.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/SealKeyFixture.h"
#include "seals/SealObjectEdits.h"
#include "support/IncrementalUpdate.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/QtSealPresenter.h"
#include "ui/dialogs/fSignCheckWnd.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::text;
using test::u8;

// The document: catalog 1, pages node 2, pages 3 to 5 drawing contents 6 to
// 8 in font 9.
constexpr int kContent1 = 6, kContent2 = 7;

std::string streamBody(const std::string& bytes, const std::string& extra = {}) {
    return "<< /Length " + std::to_string(bytes.size()) + extra + " >>\nstream\n" + bytes +
           "\nendstream";
}

std::string threePagePdf() {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 400] >>"};
    for (int p = 1; p <= 3; ++p)
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + p) +
                          " 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
    for (int p = 1; p <= 3; ++p)
        objects.push_back(
            streamBody("BT /F1 14 Tf 40 340 Td (Page " + std::to_string(p) + ") Tj ET\n"));
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return test::makePdf(objects);
}

std::string forged() {
    return streamBody("BT /F1 14 Tf 40 340 Td (Forged) Tj ET\n");
}

class SealCheckDialogTest : public test::SealKeyTest {
  protected:
    fs::path file() const { return temp_ / "sealed.pdf"; }

    // The document sealed by seal (which places seals in it), saved
    // incrementally and opened afresh.
    std::unique_ptr<PDFDoc> sealed(const std::function<void(PDFDoc*)>& seal) {
        const fs::path plain = temp_ / "plain.pdf";
        test::writeFile(plain, threePagePdf());
        {
            auto doc = test::openPdfDoc(plain);
            EXPECT_TRUE(doc->isOk());
            seal(doc.get());
            EXPECT_GT(doc->saveAs(file().string()), 0);
        }
        return reopen();
    }
    std::unique_ptr<PDFDoc> reopen() {
        auto doc = test::openPdfDoc(file());
        EXPECT_TRUE(doc->isOk());
        return doc;
    }
    void update(const std::vector<test::RawObject>& objects) {
        test::writeFile(file(), test::appendUpdate(test::readFile(file()), objects));
    }

    // Places seal item of the key on page, protecting pages (a page list,
    // empty for the whole document).
    void place(PDFDoc* doc, int page, int item, const std::u16string& pages = {}) {
        std::string ids;
        if (!pages.empty()) {
            ASSERT_EQ(seals_->SeriesPageIds(doc, pages, &ids), 0);
        }
        ASSERT_EQ(seals_->PrepareSeal(doc, item, 0, ids, 0, Utf8ToWide(test::kSealPin)), 0);
        ASSERT_EQ(seals_->PlaceSeal(doc, page, 0, 1, 150, 200), 0);
    }
    static Annot* sealOn(PDFDoc* doc, int page) {
        Annots* annots = doc->getPage(page)->getAnnots();
        for (int i = 0; annots && i < annots->getNumAnnots(); ++i)
            if (TSignature::IsSealAnnot(annots->getAnnot(i))) return annots->getAnnot(i);
        return nullptr;
    }
    // The seal's record changed by edit and written into the document.
    void editRecord(PDFDoc* doc, Annot* seal, const std::function<void(SealInfo&)>& edit) {
        ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, false));
        test::editRecord(*seals_, edit);
        ASSERT_TRUE(seals_->WriteSealInfo(doc, seal));
    }

    // Seal A protects page 1, seal B page 2, seal C (placed without
    // protection) sits on page 3; then page 2 is changed.
    std::unique_ptr<PDFDoc> threeSeals() {
        auto doc = sealed([&](PDFDoc* d) {
            place(d, 1, 0, u"1");
            place(d, 2, 1, u"2");
            test::editOptions(*seals_, [](TSignature::Options& o) { o.ProtectedDoc = 0; });
            place(d, 3, 0);
        });
        doc.reset();
        update({{kContent2, forged()}});
        doc = reopen();
        // As the window's batch check does before it opens the dialog.
        EXPECT_EQ(seals_->RefreshSealList(doc.get(), true), 3);
        return doc;
    }

    static std::string shown(const QLineEdit* edit) { return edit->text().toStdString(); }
    // The result's headline text and, in brackets after it, the verdict's
    // own words.
    static std::string result(int headline, const std::string& words) {
        return text(headline) + " (" + words + ")";
    }
    static std::string reasons(const TfrmSignCheck& dialog) {
        return dialog.edtReasons->toPlainText().toStdString();
    }
};

TEST_F(SealCheckDialogTest, BatchCountsAndMarksEachSealByTheCheck) {
    auto doc = threeSeals();
    const int modCount = doc->getModCount();
    TfrmSignCheck dialog(doc.get(), &viewer_, seals_.get());
    EXPECT_EQ(dialog.windowTitle().toStdString(), text(327));
    ASSERT_EQ(dialog.lvSign->count(), 3);
    // Seal A is intact but unsigned: not shown as valid.
    const int expected[] = {TfrmSignCheck::kStateUnprotected, TfrmSignCheck::kStateInvalid,
                            TfrmSignCheck::kStateUnprotected};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(dialog.lvSign->item(row)->data(TfrmSignCheck::kStateRole).toInt(), expected[row])
            << "row " << row;
    EXPECT_EQ(dialog.lblSigntxt->text().toStdString(), u8(ResFormatText(329, {3})));
    EXPECT_EQ(dialog.lblSigntxt1->text().toStdString(), u8(ResFormatText(330, {0})));
    EXPECT_EQ(dialog.lblSigntxt2->text().toStdString(), u8(ResFormatText(331, {1})));
    EXPECT_EQ(dialog.lblSigntxt3->text().toStdString(), u8(ResFormatText(332, {2})));

    // Showing the dialog selects the first seal.
    dialog.show();
    EXPECT_EQ(dialog.lvSign->currentRow(), 0);
    EXPECT_EQ(shown(dialog.edtChecked), result(344, "intact, unsigned"));
    EXPECT_EQ(dialog.resultPicture().toStdString(), "CERUNSELECT");
    EXPECT_EQ(shown(dialog.edtFileName), "sealed.pdf");

    dialog.lvSign->setCurrentRow(1);
    EXPECT_EQ(shown(dialog.edtChecked), result(345, "changed, unsigned"));
    EXPECT_EQ(dialog.resultPicture().toStdString(), "CERUNSUCCES");
    EXPECT_NE(reasons(dialog).find("page 2: content"), std::string::npos) << reasons(dialog);

    dialog.lvSign->setCurrentRow(2);
    EXPECT_EQ(shown(dialog.edtChecked), result(346, "not protecting, unsigned"));
    EXPECT_EQ(dialog.resultPicture().toStdString(), "CERUNSELECT");
    EXPECT_EQ(shown(dialog.edtProtectArea), "---");
    EXPECT_NE(reasons(dialog).find("placed without protection"), std::string::npos);

    // The window's reading marked the changed seal already, and the marks
    // are no edit; the dialog's reading and checking wrote nothing more.
    EXPECT_TRUE(seals_->Unedited(doc.get()));
    EXPECT_EQ(doc->getModCount(), modCount);
}

// Another program changed page 1 and computed the seal's fingerprints anew:
// the stored fingerprints hold, and the record still says valid, but the
// revision that placed the seal tells otherwise.
TEST_F(SealCheckDialogTest, RecomputedFingerprintsDoNotHideAChange) {
    auto doc = sealed([&](PDFDoc* d) { place(d, 1, 0, u"1"); });
    Object* info = sealOn(doc.get(), 1)->getDict()->dictGetNF("Info");
    ASSERT_TRUE(info->isRef());
    doc.reset();
    update({{kContent1, forged()}});
    doc = reopen();
    Annot* seal = sealOn(doc.get(), 1);
    ASSERT_TRUE(seals_->ReadSealInfo(doc.get(), seal, false));
    SealInfo record = seals_->record();
    record.SetText(SealInfo::kStrMd5,
                   seals_->Fingerprint(doc.get(), record.proVersion, record.IDS, seal));
    record.SetText(SealInfo::kStrMd6, seals_->FingerprintV6(doc.get()));
    Object* base = seal->getDict()->dictGet("Info")->dictGetNF("BaseInfo");
    ASSERT_TRUE(base->isRef());
    const std::string baseInfo = record.ComposeBaseInfo();
    const int baseNum = base->getRefNum();
    doc.reset();
    update({{baseNum, streamBody(baseInfo, " /strLen " + std::to_string(baseInfo.size()))}});
    doc = reopen();
    ASSERT_EQ(seals_->RefreshSealList(doc.get(), true), 1);
    ASSERT_EQ(seals_->record().bEffect, 1) << "the stored fingerprints hold";

    TfrmSignCheck dialog(doc.get(), &viewer_, seals_.get());
    ASSERT_EQ(dialog.lvSign->count(), 1);
    EXPECT_EQ(dialog.lvSign->item(0)->data(TfrmSignCheck::kStateRole).toInt(),
              TfrmSignCheck::kStateInvalid);
    dialog.lvSign->setCurrentRow(0);
    EXPECT_EQ(shown(dialog.edtChecked), result(345, "changed, unsigned"));
    EXPECT_NE(reasons(dialog).find("page 1: content"), std::string::npos) << reasons(dialog);
}

// A seal whose own objects read only by repair (a digit of its rectangle
// made a letter where it stands) cannot be checked: the dialog shows it
// invalid, as the tool does, and says why.
TEST_F(SealCheckDialogTest, ASealThatCannotBeCheckedIsInvalid) {
    auto doc = sealed([&](PDFDoc* d) { place(d, 1, 0, u"1"); });
    const int num = sealOn(doc.get(), 1)->getDict()->getObjNum();
    doc.reset();
    std::string bytes = test::readFile(file());
    const std::string header = std::to_string(num) + " 0 obj";
    size_t object = bytes.rfind(header);
    while (object != std::string::npos && object > 0 && std::isdigit(bytes[object - 1]))
        object = bytes.rfind(header, object - 1);
    ASSERT_NE(object, std::string::npos);
    const size_t digit = bytes.find_first_of("0123456789", bytes.find("/Rect", object) + 5);
    ASSERT_LT(digit, bytes.find("endobj", object));
    bytes[digit] = 'O';
    test::writeFile(file(), bytes);
    doc = reopen();
    ASSERT_EQ(seals_->RefreshSealList(doc.get(), true), 1);

    TfrmSignCheck dialog(doc.get(), &viewer_, seals_.get());
    ASSERT_EQ(dialog.lvSign->count(), 1);
    EXPECT_EQ(dialog.lvSign->item(0)->data(TfrmSignCheck::kStateRole).toInt(),
              TfrmSignCheck::kStateInvalid);
    dialog.lvSign->setCurrentRow(0);
    EXPECT_NE(reasons(dialog).find("cannot be checked"), std::string::npos) << reasons(dialog);
}

// Selecting a seal checks it again against the document as it now stands,
// unsaved edits included.
TEST_F(SealCheckDialogTest, SelectingASealChecksItAgain) {
    auto doc = threeSeals();
    TfrmSignCheck dialog(doc.get(), &viewer_, seals_.get());
    dialog.lvSign->setCurrentRow(0);
    ASSERT_EQ(shown(dialog.edtChecked), result(344, "intact, unsigned"));
    editRecord(doc.get(), sealOn(doc.get(), 1), [](SealInfo& r) {
        r.SetText(SealInfo::kUserName, "Mallory");
        r.SetText(SealInfo::kStrMd5, std::string(40, '0'));
    });
    dialog.lvSign->setCurrentRow(2);
    dialog.lvSign->setCurrentRow(0);
    EXPECT_EQ(shown(dialog.edtUserName), "Mallory");
    EXPECT_EQ(shown(dialog.edtChecked), result(345, "changed, unsigned"));
    EXPECT_NE(reasons(dialog).find("stored fingerprint does not match"), std::string::npos)
        << reasons(dialog);
}

// ---- Versions ------------------------------------------------------------------

struct VersionCase {
    int version;
    // Written in the revision that placed the seal, or in a later one.
    bool later;
    int text;
    const char* picture;
};

class SealCheckVersionTest : public SealCheckDialogTest,
                             public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SealCheckVersionTest, ShowsTheVersionRuleUnlessTheRecordWasEdited) {
    const VersionCase& c = GetParam();
    auto write = [&](PDFDoc* d) {
        editRecord(d, sealOn(d, 1), [&](SealInfo& r) { r.proVersion = c.version; });
    };
    auto doc = sealed([&](PDFDoc* d) {
        place(d, 1, 0);
        if (!c.later) write(d);
    });
    if (c.later) {
        // Saved in an update of its own, as another program would.
        write(doc.get());
        const fs::path next = temp_ / "next.pdf";
        ASSERT_GT(doc->saveAs(next.string()), 0);
        doc.reset();
        fs::rename(next, file());
        doc = reopen();
    }
    ASSERT_FALSE(HasFatalFailure());
    Annot* seal = sealOn(doc.get(), 1);
    ASSERT_TRUE(seals_->ReadSealInfo(doc.get(), seal, true));
    TfrmSignCheck dialog(doc.get(), seal, &viewer_, seals_.get());
    EXPECT_EQ(shown(dialog.edtChecked).rfind(text(c.text) + " (", 0), 0u) << reasons(dialog);
    EXPECT_EQ(dialog.resultPicture().toStdString(), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Versions, SealCheckVersionTest,
                         ::testing::Values(VersionCase{2, false, 343, "CERUNSELECT"},
                                           VersionCase{11, false, 349, "CERUNSELECT"},
                                           VersionCase{2, true, 345, "CERUNSUCCES"},
                                           VersionCase{11, true, 345, "CERUNSUCCES"}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             return "Version" + std::to_string(info.param.version) +
                                    (info.param.later ? "WrittenLater" : "WhenPlaced");
                         });

// ---- Single mode and the buttons ---------------------------------------------------

struct ButtonCase {
    const char* name;
    bool sign;
    const char16_t* pages;  // empty: the whole document
    bool certificate;
    bool pageValidation;
    int pageValidationOffset;  // from the certificate button's place
};

class SealCheckButtonTest : public SealCheckDialogTest,
                            public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(SealCheckButtonTest, FollowTheSealShown) {
    const ButtonCase& c = GetParam();
    auto doc = sealed([&](PDFDoc* d) {
        place(d, 1, 0, c.pages);
        if (c.sign) {
            const std::u16string pin = Utf8ToWide(test::kSealPin);
            ASSERT_EQ(seals_->DigitalSign(d, sealOn(d, 1), &pin), 0);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    Annot* seal = sealOn(doc.get(), 1);
    ASSERT_TRUE(seals_->ReadSealInfo(doc.get(), seal, true));
    TfrmSignCheck dialog(doc.get(), seal, &viewer_, seals_.get());

    EXPECT_EQ(dialog.windowTitle().toStdString(), text(328));
    // As wide as single mode is; as high, or higher by what the details
    // need so that no row covers another.
    EXPECT_EQ(dialog.width(), 519);
    EXPECT_GE(dialog.height(), 388);
    EXPECT_EQ(dialog.minimumSize(), dialog.size());
    EXPECT_GE(dialog.pnlSealInfo->height(), dialog.pnlSealInfo->layout()->minimumSize().height());
    EXPECT_TRUE(dialog.lvSign->isHidden());
    EXPECT_TRUE(dialog.grpCheckinfo->isHidden());
    EXPECT_TRUE(dialog.pnlLine->isHidden());
    EXPECT_EQ(dialog.pnlSealInfo->x(), 8);
    EXPECT_EQ(dialog.pnlSealInfo->width(), 519 - 16);
    // Intact; a signer no trust store holds is untrusted, so neither kind
    // of seal is shown as valid.
    EXPECT_EQ(shown(dialog.edtChecked),
              result(344, c.sign ? "intact, signed, signature valid, signer untrusted"
                                 : "intact, unsigned"))
        << reasons(dialog);
    EXPECT_EQ(dialog.resultPicture().toStdString(), "CERUNSELECT");

    EXPECT_EQ(!dialog.btnViewCert->isHidden(), c.certificate);
    EXPECT_EQ(!dialog.btnProtectType->isHidden(), c.pageValidation);
    if (c.pageValidation) {
        EXPECT_EQ(dialog.btnProtectType->x(), dialog.btnViewCert->x() + c.pageValidationOffset);
    }
    EXPECT_EQ(dialog.btnViewCert->x(), dialog.btnClose->x() - 80);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, SealCheckButtonTest,
    ::testing::Values(ButtonCase{"SignedPages", true, u"1", true, true, -80},
                      ButtonCase{"UnsignedPages", false, u"1", false, true, 0},
                      ButtonCase{"SignedWholeDocument", true, u"", true, false, 0},
                      ButtonCase{"UnsignedWholeDocument", false, u"", false, false, 0}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// The certificate button shows the seal's certificate through the seal
// object; the page validation button opens the protected-area dialog.
class RecordingPresenter final : public SealPresenter {
  public:
    SealDialogAnswer RunSealDialog(const SealDialogRequest&) override { return {}; }
    bool RunSealParamDialog(TSignature&) override { return false; }
    void ShowCertificate(CertificateComponent&, const std::string& certificate) override {
        certificates.push_back(certificate);
    }
    std::vector<std::string> certificates;
};

TEST_F(SealCheckDialogTest, ButtonsOpenTheCertificateAndThePages) {
    auto doc = sealed([&](PDFDoc* d) {
        place(d, 1, 0, u"1");
        const std::u16string pin = Utf8ToWide(test::kSealPin);
        ASSERT_EQ(seals_->DigitalSign(d, sealOn(d, 1), &pin), 0);
    });
    ASSERT_FALSE(HasFatalFailure());
    RecordingPresenter presenter;
    seals_->SetPresenter(&presenter);
    Annot* seal = sealOn(doc.get(), 1);
    ASSERT_TRUE(seals_->ReadSealInfo(doc.get(), seal, true));
    TfrmSignCheck dialog(doc.get(), seal, &viewer_, seals_.get());
    dialog.btnViewCert->click();
    ASSERT_EQ(presenter.certificates.size(), 1u);
    EXPECT_FALSE(presenter.certificates[0].empty());

    std::string opened;
    test::whenModal([&](QWidget* w) {
        opened = w->metaObject()->className();
        w->close();
    });
    dialog.btnProtectType->click();
    EXPECT_EQ(opened, "quillon::TfrmArea");
}

// ---- The presenter --------------------------------------------------------------------

TEST_F(SealCheckDialogTest, PresenterShowsBatchForTheListAndSingleForOneSeal) {
    auto doc = threeSeals();
    QtSealPresenter presenter;
    seals_->SetPresenter(&presenter);
    std::string title;
    int rows = -1;
    auto look = [&](QWidget* w) {
        title = w->windowTitle().toStdString();
        rows = w->findChild<QListWidget*>("lvSign")->count();
        w->close();
    };
    test::whenModal(look);
    EXPECT_EQ(seals_->CheckAllSeals(doc.get()), 0);
    EXPECT_EQ(title, text(327));
    EXPECT_EQ(rows, 3);

    test::whenModal(look);
    seals_->ShowSealCheck(doc.get(), sealOn(doc.get(), 2));
    EXPECT_EQ(title, text(328));
    EXPECT_EQ(rows, 0);
}

}  // namespace
}  // namespace quillon
