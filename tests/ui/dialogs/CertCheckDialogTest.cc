// The certificate check dialog over the real certificate component, with
// certificates, a root and revocation lists that the test makes and a trust
// store of its own: what it opens with, what OK asks for before it checks,
// and the result page. A component with set answers shows how each answer
// of the root check reads. Also the certificate view.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sealkit/OpenSslCertificateComponent.h"
#include "support/TestCa.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/QtSealPresenter.h"
#include "ui/dialogs/fCertCheckWnd.h"
#include "ui/dialogs/fCertViewWnd.h"
#include "ui/seam/ScriptedUiSeam.h"

namespace quillon {
namespace {

using test::qtext;
using test::text;
using test::u8;
using test::whenModal;

class CertCheckDialogTest : public ::testing::Test {
  protected:
    // The members are built in their declaration order, not the order of this list: temp_ exists
    // before component_ puts its trust store under it, and root_ before signer_ takes its address
    // as issuer. With the trust store inside the test's own directory, a new fixture starts with
    // no root installed.
    CertCheckDialogTest()
        : root_("Check Root"),
          signer_("Check Signer", -1, 365, &root_),
          component_("", (temp_ / "trust").string()),
          seam_(&script_) {
        // The revoked list below names this certificate, so it must be read first.
        certificate_ = signer_.certificatePem();
        test::writeFile(temp_ / "root.cer", root_.certificatePem());
        // A file that exists but holds no certificate, for the refusal with message 367.
        test::writeFile(temp_ / "junk.cer", "no certificate");
        // Both lists are issued by root_: one revokes the signer's certificate and the other
        // revokes none.
        test::writeFile(temp_ / "revoked.crl", root_.revocationList({certificate_}));
        test::writeFile(temp_ / "clean.crl", root_.revocationList({}));
    }

    std::string path(const char* name) const { return (temp_ / name).string(); }
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on even if
    // the install failed.
    void installRoot() { ASSERT_TRUE(component_.InstallRoot(path("root.cer"))); }
    // The flag is the signature verdict the dialog reports in its signature result.
    std::unique_ptr<TfrmCertCheck> dialog(bool good = true) {
        return std::make_unique<TfrmCertCheck>(nullptr, component_, good, certificate_);
    }
    // The message boxes shown so far, by text.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        // Only message boxes are counted; the open-file questions of the browse buttons are left
        // out.
        for (const auto& q : script_.questionsOf(ScriptedUiSeam::Kind::MessageBox))
            out.push_back(u8(q.text));
        return out;
    }
    // A result must name its picture, have a pixmap actually loaded and show the text looked up by
    // number.
    static void expectResult(const QLabel* image, const QLabel* label, const char* picture,
                             int number) {
        EXPECT_EQ(qtext(TfrmCertCheck::pictureOf(image)), picture);
        EXPECT_FALSE(image->pixmap().isNull());
        EXPECT_EQ(qtext(label->text()), text(number));
    }

    test::ScopedStore store_;
    test::TempDir temp_;
    test::TestCa root_, signer_;
    std::string certificate_;
    OpenSslCertificateComponent component_;
    ScriptedUiSeam script_;
    test::ScopedSeam seam_;
};

// With a root installed, the root box starts ticked and cannot be changed, and OK checks at once.
// The revocation result reads as unselected because its box was never ticked.
TEST_F(CertCheckDialogTest, AnInstalledRootIsCheckedWithoutAskingForAFile) {
    installRoot();
    auto d = dialog();
    EXPECT_EQ(qtext(d->chkRootCert->text()), text(371));
    EXPECT_TRUE(d->chkRootCert->isChecked());
    EXPECT_FALSE(d->edtRootCert->isEnabled());
    EXPECT_FALSE(d->btnSelRoot->isEnabled());
    EXPECT_FALSE(d->edtRevokeList->isEnabled());
    EXPECT_TRUE(d->chkCertCheck->isChecked());
    EXPECT_FALSE(d->showsResults());

    d->btnOk->click();
    EXPECT_TRUE(boxes().empty());
    ASSERT_TRUE(d->showsResults());
    EXPECT_TRUE(d->pnlCertCheck->isHidden());
    EXPECT_TRUE(d->btnOk->isHidden());
    // On the result page the options panel and OK are hidden, and Cancel is the only button,
    // relabelled.
    EXPECT_EQ(qtext(d->btnCancel->text()), text(41));
    expectResult(d->imgRootCheck, d->lblRootCheck, "CERSUCCES", 387);
    expectResult(d->imgRevokeCheck, d->lblRevokeCheck, "CERUNSELECT", 392);
    expectResult(d->imgCertCheck, d->lblCertCheck, "CERSUCCES", 393);
}

// Without a root the box starts unticked, and ticking it opens the file edit and the browse
// button.
TEST_F(CertCheckDialogTest, ARootNotInstalledAsksForItsFile) {
    auto d = dialog();
    EXPECT_EQ(qtext(d->chkRootCert->text()), text(372));
    EXPECT_FALSE(d->chkRootCert->isChecked());
    EXPECT_FALSE(d->edtRootCert->isEnabled());
    d->chkRootCert->click();
    EXPECT_TRUE(d->edtRootCert->isEnabled());
    EXPECT_TRUE(d->btnSelRoot->isEnabled());

    // Each file that will not do is said, and the dialog waits for another.
    const struct {
        std::string file;
        int message;
    } refused[] = {{"", 365},
                   {path("missing.cer"), 366},
                   {temp_.path().string(), 366},
                   {path("junk.cer"), 367}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        // Cleared on each pass so that boxes() holds only this click's message.
        script_.clear();
        d->edtRootCert->setText(QString::fromStdString(r.file));
        d->btnOk->click();
        EXPECT_EQ(boxes(), std::vector<std::string>{text(r.message)});
        EXPECT_FALSE(d->showsResults());
        EXPECT_FALSE(d->btnOk->isHidden());
    }
    // None of the refused files installed a root as a side effect.
    EXPECT_FALSE(component_.RootInstalled());

    script_.clear();
    // A valid file is installed by OK itself, before the results show.
    d->edtRootCert->setText(QString::fromStdString(path("root.cer")));
    d->btnOk->click();
    EXPECT_TRUE(boxes().empty());
    ASSERT_TRUE(d->showsResults());
    expectResult(d->imgRootCheck, d->lblRootCheck, "CERSUCCES", 387);
    EXPECT_TRUE(component_.RootInstalled());
}

TEST_F(CertCheckDialogTest, TheBrowseButtonsFillTheEdits) {
    auto d = dialog();
    d->chkRootCert->click();
    d->chkRevokeList->click();
    // Queued file answers are used in the order the open-file questions come: the root browse gets
    // the path, and the revocation browse gets a cancel, which leaves its edit empty.
    script_.queueFileAnswer(u"/some/root.cer");
    d->btnSelRoot->click();
    script_.queueFileAnswer(std::nullopt);
    d->btnSelRevoke->click();
    EXPECT_EQ(qtext(d->edtRootCert->text()), "/some/root.cer");
    EXPECT_EQ(qtext(d->edtRevokeList->text()), "");
    const auto asked = script_.questionsOf(ScriptedUiSeam::Kind::OpenFile);
    ASSERT_EQ(asked.size(), 2u);
    // Each browse asks with its own filter, certificates first and revocation lists second.
    EXPECT_NE(asked[0].text.find(u"(*.cer *.p7b)"), std::u16string::npos);
    EXPECT_NE(asked[1].text.find(u"(*.crl)"), std::u16string::npos);
}

// A message of 0 marks a case that reaches the result page; any other number is the box expected
// instead, and the dialog stays on its options.
TEST_F(CertCheckDialogTest, TheRevocationListDecidesItsResult) {
    installRoot();
    const struct {
        const char* file;
        int message;  // the box shown, or 0 for a result
        const char* picture;
        int result;
    } cases[] = {
        {"revoked.crl", 0, "CERUNSUCCES", 391},
        {"clean.crl", 0, "CERSUCCES", 390},
        {"", 369, "", 0},
        {"missing.crl", 370, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        script_.clear();
        // A new dialog each pass, because a dialog that showed results has OK hidden.
        auto d = dialog();
        EXPECT_FALSE(d->edtRevokeList->isEnabled());
        d->chkRevokeList->click();
        EXPECT_TRUE(d->edtRevokeList->isEnabled());
        EXPECT_TRUE(d->btnSelRevoke->isEnabled());
        // An empty name enters nothing, rather than the directory path that path("") would give.
        d->edtRevokeList->setText(*c.file ? QString::fromStdString(path(c.file)) : QString());
        d->btnOk->click();
        if (c.message) {
            EXPECT_EQ(boxes(), std::vector<std::string>{text(c.message)});
            EXPECT_FALSE(d->showsResults());
            continue;
        }
        EXPECT_TRUE(boxes().empty());
        ASSERT_TRUE(d->showsResults());
        expectResult(d->imgRevokeCheck, d->lblRevokeCheck, c.picture, c.result);
    }
}

// No root is installed and the root box stays unticked, so every case gives the root result 385.
// Only the signature result changes.
TEST_F(CertCheckDialogTest, TheSignatureResultFollowsItsBoxAndTheVerdict) {
    const struct {
        bool checked, good;
        const char* picture;
        int result;
    } cases[] = {
        {true, true, "CERSUCCES", 393},
        {true, false, "CERUNSUCCES", 394},
        {false, true, "CERUNSELECT", 395},
        {false, false, "CERUNSELECT", 395},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.checked) + std::to_string(c.good));
        auto d = dialog(c.good);
        // The signature box starts ticked, so one click unticks it. Once unticked, the verdict no
        // longer matters.
        if (!c.checked) d->chkCertCheck->click();
        d->btnOk->click();
        ASSERT_TRUE(d->showsResults());
        expectResult(d->imgRootCheck, d->lblRootCheck, "CERUNSELECT", 385);
        expectResult(d->imgCertCheck, d->lblCertCheck, c.picture, c.result);
    }
}

// A component that has its root installed and answers the root check as
// told; everything else is unused by the dialog's root result.
class RootAnswer final : public CertificateComponent {
  public:
    // The answer is returned unchanged by RootCheck, whatever its value.
    explicit RootAnswer(int answer) : answer_(answer) {}
    void SetProviderName(const std::string&) override {}
    void SetPin(const std::string&) override {}
    bool OpenCertificate() override { return false; }
    std::string Certificate() override { return {}; }
    bool UseCertificate(const std::string&) override { return true; }
    void SetContentIdentifier(const std::string&) override {}
    bool Sign(const std::string&) override { return false; }
    std::string SignedMessage() override { return {}; }
    bool Verify(const std::string&, std::string*) override { return false; }
    std::string SignedContentIdentifier() override { return {}; }
    bool LoadCertificateForCheck(const std::string&) override { return true; }
    bool Describe(const std::string&, CertificateSummary*) override { return false; }
    // Reporting the root as installed lets OK go straight to RootCheck, as in the first test,
    // without asking for a file.
    bool RootInstalled() override { return true; }
    bool InstallRoot(const std::string&) override { return false; }
    int RootCheck() override { return answer_; }
    bool RevocationCheck(const std::string&) override { return false; }

  private:
    int answer_;
};

// Each named answer maps to its own picture and text. The values 1 and -2 leave the root group
// blank: no picture name, no pixmap and no text.
TEST_F(CertCheckDialogTest, EachRootCheckAnswerReadsAsItsText) {
    const struct {
        int answer;
        const char* picture;  // empty: the group stays empty
        int result;
    } cases[] = {
        {kRootNone, "CERUNSUCCES", 386},
        {kRootTrusted, "CERSUCCES", 387},
        {kRootUntrusted, "CERUNSUCCES", 388},
        {kRootTimeInvalid, "CERUNSUCCES", 389},
        {1, "", 0},
        {-2, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        RootAnswer component(c.answer);
        // Built on the stack over the set-answer component. Only the fixture's certificate is
        // shared with the other tests.
        TfrmCertCheck d(nullptr, component, true, certificate_);
        d.btnOk->click();
        ASSERT_TRUE(d.showsResults());
        if (*c.picture) {
            expectResult(d.imgRootCheck, d.lblRootCheck, c.picture, c.result);
        } else {
            EXPECT_TRUE(TfrmCertCheck::pictureOf(d.imgRootCheck).isEmpty());
            EXPECT_TRUE(d.imgRootCheck->pixmap().isNull());
            EXPECT_TRUE(d.lblRootCheck->text().isEmpty());
        }
    }
}

TEST_F(CertCheckDialogTest, ThePresenterShowsTheCheckAndTheCertificate) {
    QtSealPresenter presenter;
    bool checked = false;
    // The handler runs when the dialog goes modal. Clicking Cancel ends its loop, so
    // RunCertCheckDialog returns, and checked proves the handler ran.
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmCertCheck*>(w);
        ASSERT_NE(d, nullptr);
        checked = true;
        d->btnCancel->click();
    });
    presenter.RunCertCheckDialog(component_, true, certificate_);
    EXPECT_TRUE(checked);

    CertificateSummary summary;
    // The component's own summary is the reference that the view's fields are compared with.
    ASSERT_TRUE(component_.Describe(certificate_, &summary));
    std::string subject, issuer, serial, from, to;
    bool editable = true;
    // A second handler is queued for the certificate view, which closes with OK after its fields
    // are read.
    whenModal([&](QWidget* w) {
        auto* v = qobject_cast<TfrmCertView*>(w);
        ASSERT_NE(v, nullptr);
        subject = qtext(v->edtSubject->text());
        issuer = qtext(v->edtIssuer->text());
        serial = qtext(v->edtSerial->text());
        from = qtext(v->edtValidFrom->text());
        to = qtext(v->edtValidTo->text());
        // editable starts true, so if the handler never ran, the final expectation fails.
        editable = !v->edtSubject->isReadOnly();
        v->btnOk->click();
    });
    presenter.ShowCertificate(component_, certificate_);
    EXPECT_NE(subject.find("Check Signer"), std::string::npos);
    EXPECT_NE(issuer.find("Check Root"), std::string::npos);
    EXPECT_EQ(subject, summary.subject);
    EXPECT_EQ(issuer, summary.issuer);
    EXPECT_EQ(serial, summary.serial);
    EXPECT_FALSE(serial.empty());
    // The validity fields show the summary's times with " UTC" appended.
    EXPECT_EQ(from, summary.notBefore + " UTC");
    EXPECT_EQ(to, summary.notAfter + " UTC");
    EXPECT_FALSE(editable);
}

}  // namespace
}  // namespace quillon
