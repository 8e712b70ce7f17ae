// The seal dialog: OK prepares the chosen seal with a real key or shows why
// not and stays open, the remembered PIN comes back, and the fingerprint
// poller against a scripted engine: failures counted, no reader falls back
// to the PIN once, late answers are dropped, and closing never waits on an
// engine call that does not return.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <memory>
#include <thread>

#include "core/settings/WideFormat.h"
#include "platform/sealkit/SealKitCodes.h"
#include "seals/SealDocFixture.h"
#include "seals/record/SealInfo.h"
#include "support/EditedDoc.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/FingerEngineScript.h"
#include "ui/dialogs/fSignSealWnd.h"

namespace quillon {
namespace {

using test::text;
using test::u8;

std::string failText(int count) {
    return u8(WideFormat(ResGetText(315), {count}));
}

// Runs the event loop until pred holds or a few seconds passed.
template <typename Pred>
bool processUntil(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void processFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// ---- PIN mode with a real key ----------------------------------------------

class SealDialogTest : public test::SealKeyTest {
  protected:
    SealDialogTest() : doc_(test::openEdited(test::pagesPdf(1))) {
        EXPECT_EQ(seals_->ListKeySeals(seals_list_, 0), 0);
    }

    SealDialogRequest request(int mode = 0) {
        SealDialogRequest r;
        r.document = doc_->doc.get();
        r.mode = mode;
        r.seals = seals_list_;
        r.viewer = &viewer_;
        r.sealObject = seals_.get();
        return r;
    }

    std::unique_ptr<test::EditedDoc> doc_;
    std::vector<KeySealEntry> seals_list_;
};

TEST_F(SealDialogTest, OkWithTheRightPinPreparesTheChosenSealAndCloses) {
    ASSERT_EQ(seals_list_.size(), 2u);
    TfrmSignature dialog(request());
    dialog.show();
    EXPECT_EQ(dialog.verifyMode(), 0);
    EXPECT_EQ(dialog.cbbSignname->count(), 2);
    EXPECT_EQ(dialog.cbbSignname->currentIndex(), 0);
    dialog.cbbSignname->setCurrentIndex(1);
    dialog.edtPassword->setText(QString::fromUtf8(test::kSealPin));
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(viewer_.callsOf("ShowMessage").empty());
    EXPECT_EQ(seals_->record().keyItemIndex, 1);
    EXPECT_EQ(seals_->record().KeyName, "Contract");
    // Prepared: it can be placed.
    EXPECT_EQ(seals_->PlaceSeal(doc_->doc.get(), 1, 0, 0, 100, 100), 0);
}

// Each failure is shown through the viewer, and the dialog stays open for
// another try.
TEST_F(SealDialogTest, FailuresAreShownAndTheDialogStaysOpen) {
    struct Case {
        const char* name;
        int mode;
        bool emptyList;
        const char* pin;
        int shown;
    } const cases[] = {
        {"wrong PIN", 0, false, "135799", kSealKitWrongPin},
        {"no seal to choose", 0, true, test::kSealPin, 19},
        {"withdraw, wrong PIN", 1, false, "135799", kSealKitWrongPin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer_.calls.clear();
        SealDialogRequest r = request(c.mode);
        if (c.emptyList) r.seals.clear();
        TfrmSignature dialog(r);
        dialog.show();
        dialog.edtPassword->setText(QString::fromUtf8(c.pin));
        dialog.btnOk->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(viewer_.callsOf("ShowMessage"),
                  std::vector<std::string>{"ShowMessage " + std::to_string(c.shown) + " 1 0"});
    }
}

TEST_F(SealDialogTest, BarcodeModePreparesTheBarcodeWhateverTheEntry) {
    ASSERT_TRUE(seals_->imageReady());
    seals_->imageComponent()->SetText("https://example.org/contracts/42");
    SealDialogRequest r = request(2);
    r.seals = {{u"Barcode", 1}};
    TfrmSignature dialog(r);
    dialog.show();
    dialog.edtPassword->setText(QString::fromUtf8(test::kSealPin));
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(seals_->record().keyItemIndex, kSealChoiceBarcode);
}

TEST_F(SealDialogTest, ARememberedPinComesBackUntilTheBoxIsCleared) {
    {
        TfrmSignature dialog(request());
        dialog.show();
        EXPECT_TRUE(dialog.edtPassword->text().isEmpty());
        EXPECT_FALSE(dialog.chkSavePass->isChecked());
        dialog.edtPassword->setText(QString::fromUtf8(test::kSealPin));
        dialog.chkSavePass->setChecked(true);
        dialog.btnOk->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        TfrmSignature dialog(request());
        dialog.show();
        EXPECT_EQ(dialog.edtPassword->text().toStdString(), test::kSealPin);
        EXPECT_TRUE(dialog.chkSavePass->isChecked());
        dialog.chkSavePass->setChecked(false);
        dialog.btnOk->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    TfrmSignature dialog(request());
    dialog.show();
    EXPECT_TRUE(dialog.edtPassword->text().isEmpty());
    EXPECT_FALSE(dialog.chkSavePass->isChecked());
}

// ---- Fingerprint mode with a scripted engine ---------------------------------

class FingerDialogTest : public ::testing::Test {
  protected:
    FingerDialogTest() {
        seals_ = std::make_unique<TSignature>(
            &viewer_, nullptr, std::make_shared<test::FingerFactory>(script_, finger_));
        TSignature::Options options = seals_->options();
        options.SupportVerifyType = 1;
        seals_->SetOptions(options);
    }
    ~FingerDialogTest() override {
        // Calls still waiting end, so no poller outlives the test.
        finger_->release();
        finger_->waitFor([this] { return finger_->inCall == 0; });
    }

    std::unique_ptr<TfrmSignature> dialog(int mode = 0) {
        SealDialogRequest r;
        r.mode = mode;
        r.seals = {{u"Official", 0}};
        r.viewer = &viewer_;
        r.sealObject = seals_.get();
        auto d = std::make_unique<TfrmSignature>(r);
        d->show();
        return d;
    }
    std::string status(const TfrmSignature& d) { return d.lblVerifyFinger->text().toStdString(); }

    test::ScopedStore store_;
    std::shared_ptr<test::SealScript> script_ = std::make_shared<test::SealScript>();
    std::shared_ptr<test::FingerScript> finger_ = std::make_shared<test::FingerScript>();
    test::RecordingViewer viewer_;
    std::unique_ptr<TSignature> seals_;
};

TEST_F(FingerDialogTest, FailuresAreCountedAndAMatchEnablesOk) {
    auto d = dialog();
    EXPECT_EQ(d->verifyMode(), 1);
    EXPECT_TRUE(d->pollerRunning());
    EXPECT_FALSE(d->btnOk->isEnabled());
    EXPECT_FALSE(d->edtPassword->isVisibleTo(d.get()));
    EXPECT_TRUE(d->chkVeriftyType->isVisibleTo(d.get()));
    EXPECT_EQ(status(*d), text(322));
    for (int k = 1; k <= 3; ++k) {
        finger_->give(1);
        EXPECT_TRUE(processUntil([&] { return status(*d) == failText(k); })) << k;
        EXPECT_EQ(d->failCount(), k);
        EXPECT_FALSE(d->btnOk->isEnabled());
    }
    finger_->give(0);
    EXPECT_TRUE(processUntil([&] { return status(*d) == text(314); }));
    EXPECT_TRUE(d->btnOk->isEnabled());
    EXPECT_TRUE(d->fingerprintVerified());
    // The next check's call ends, so closing has nothing to wait for.
    finger_->release();
}

// Without a reader the dialog takes the PIN after one check and asks the
// engine nothing more.
TEST_F(FingerDialogTest, NoReaderFallsBackToThePinOnce) {
    finger_->give(kSealKitNoFingerprint);
    auto d = dialog();
    ASSERT_TRUE(processUntil([&] { return d->verifyMode() == 0; }));
    EXPECT_FALSE(d->pollerRunning());
    EXPECT_EQ(status(*d), text(kSealKitNoFingerprint));
    EXPECT_TRUE(d->btnOk->isEnabled());
    EXPECT_TRUE(d->edtPassword->isVisibleTo(d.get()));
    EXPECT_EQ(d->failCount(), 0);
    processFor(1000);
    std::lock_guard<std::mutex> hold(finger_->lock);
    EXPECT_EQ(finger_->calls, 1);
    EXPECT_EQ(d->verifyMode(), 0);
}

// The software seal kit has no reader: the same fallback, for real.
TEST_F(FingerDialogTest, TheSoftwareKitFallsBackToThePin) {
    TSignature kit(&viewer_, nullptr);
    TSignature::Options options = kit.options();
    options.SupportVerifyType = 1;
    kit.SetOptions(options);
    SealDialogRequest r;
    r.viewer = &viewer_;
    r.sealObject = &kit;
    TfrmSignature d(r);
    d.show();
    ASSERT_TRUE(processUntil([&] { return d.verifyMode() == 0; }));
    EXPECT_EQ(status(d), text(kSealKitNoFingerprint));
}

// A match queued before the switch to the PIN does not bring the
// fingerprint back.
TEST_F(FingerDialogTest, AnAnswerFromBeforeTheSwitchIsDropped) {
    auto d = dialog();
    ASSERT_TRUE(finger_->waitFor([&] { return finger_->calls == 1; }));
    finger_->give(0);
    ASSERT_TRUE(finger_->waitFor([&] { return finger_->returned == 1; }));
    // Time for the poller to queue its answer, with no event handled.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    d->chkVeriftyType->click();
    ASSERT_EQ(d->verifyMode(), 0);
    processFor(500);
    EXPECT_EQ(d->verifyMode(), 0);
    EXPECT_FALSE(d->fingerprintVerified());
    EXPECT_NE(status(*d), text(314));
    EXPECT_TRUE(d->edtPassword->isVisibleTo(d.get()));
}

// Closing while the engine never answers: the dialog goes after its bounded
// wait, and the engine lives until the poller's call has returned.
TEST_F(FingerDialogTest, ClosingDoesNotWaitForAHangingCall) {
    auto d = dialog();
    ASSERT_TRUE(finger_->waitFor([&] { return finger_->inCall == 1; }));
    d.reset();
    {
        std::lock_guard<std::mutex> hold(finger_->lock);
        // The seal object's engine and the one the poller still holds.
        EXPECT_EQ(finger_->liveEngines, 2);
        EXPECT_EQ(finger_->inCall, 1);
    }
    finger_->release();
    EXPECT_TRUE(finger_->waitFor([&] { return finger_->liveEngines == 1; }));
    std::lock_guard<std::mutex> hold(finger_->lock);
    EXPECT_FALSE(finger_->destroyedInCall);
    EXPECT_EQ(finger_->calls, 1);
}

}  // namespace
}  // namespace quillon
