#pragma once
// TfrmSignature: the seal dialog. The person picks a seal of the key and
// proves the right to use it, by the PIN or by a fingerprint, before a seal
// is added (OK prepares it through the seal object) or withdrawn. It also
// offers the protected-area choice and remembers the PIN on request.
//
// Fingerprint checks run on a poller thread of their own against a key
// engine of the dialog's own. The poller answers only through queued calls
// tagged with the generation it was started in; stopping it (a switch to
// the PIN, OK, closing) starts a new generation, so a late answer can never
// change the dialog. A poller still inside the engine when the dialog goes
// keeps the engine alive itself and ends when the call returns.

#include <memory>
#include <string>
#include <vector>

#include "seals/SealPresenter.h"
#include "ui/dialogs/fBasicWnd.h"
#include "ui/seam/ThreadMailbox.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

class PDFDoc;
class SealKeyEngine;
class TPDFViewer;
class TSignature;
class TfrmArea;

class TfrmSignature final : public TfrmBasic {
    Q_OBJECT

  public:
    // The pause between two fingerprint checks.
    static constexpr int kFingerPauseMs = 300;
    // How long closing the dialog waits for a poller inside the engine.
    static constexpr int kPollerStopWaitMs = 2000;

    // The request's pointers are not owned and outlive the dialog.
    explicit TfrmSignature(const SealDialogRequest& request, QWidget* parent = nullptr);
    ~TfrmSignature() override;

    void LoadCaptions();

    QLabel* imgHead = nullptr;
    QLabel* imgTag = nullptr;
    QLabel* lblAlert1 = nullptr;
    QLabel* lblAlert2 = nullptr;
    QLabel* lblAlert3 = nullptr;
    QGroupBox* grp = nullptr;
    QLabel* lblSignname = nullptr;
    QComboBox* cbbSignname = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLabel* lblVerifyFinger = nullptr;
    QCheckBox* chkSavePass = nullptr;
    QPushButton* btnProtectType = nullptr;
    QPushButton* btnStraddleSet = nullptr;
    QPushButton* chkVeriftyType = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* pnlLogo = nullptr;

    // 0 PIN, 1 fingerprint.
    int verifyMode() const { return FVerifyMode; }
    // Failed fingerprint checks since fingerprint mode was entered.
    int failCount() const { return FFailCount; }
    // Closed with a fingerprint matched in place of the PIN.
    bool fingerprintVerified() const { return FVerifyMode != 0 && FFingerOk != 0; }
    // The protected pages chosen, by number (empty for the whole document);
    // they are given IDs only when the seal is prepared.
    const std::vector<int>& protectedPages() const { return FProtectPages; }
    // The protected-area dialog; null until the protection button was used.
    TfrmArea* areaDialog() const { return FAreaDialog; }
    // Whether a fingerprint poller runs.
    bool pollerRunning() const { return FPoller != nullptr; }

    void SetVerifyMode(int mode);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct FingerGate;
    struct FingerPoll;

    void FormShow();
    void btnOkClick();
    void chkVeriftyTypeClick();
    void btnProtectTypeClick();
    void btnStraddleSetClick();
    void ShowFingerResult(bool match);
    void StartFingerCheck();
    bool StopFingerCheck();
    // A poller's answer, in the dialog's thread.
    void FingerAnswer(unsigned generation, int result);
    static void FingerCheckThread(std::shared_ptr<FingerGate> gate,
                                  std::shared_ptr<FingerPoll> poll,
                                  std::shared_ptr<SealKeyEngine> engine, TfrmSignature* dialog,
                                  unsigned generation);

    SealDialogRequest request_;
    TSignature* FSealObject = nullptr;
    int FMode = 0;
    PDFDoc* FDocument = nullptr;
    TPDFViewer* FViewer = nullptr;
    int FVerifyMode = 0;
    int FFingerOk = 0;
    int FFailCount = 0;
    // Owned by the dialog as its child.
    TfrmArea* FAreaDialog = nullptr;
    int FStraddle = 0;
    std::vector<int> FProtectPages;
    std::shared_ptr<SealKeyEngine> FFingerEngine;
    std::shared_ptr<FingerGate> gate_;
    std::shared_ptr<FingerPoll> FPoller;
    unsigned generation_ = 0;
    bool shown_ = false;
    // The poller's answers come through it; what it still holds goes with
    // the dialog.
    ThreadMailbox fingerMailbox_;
};

}  // namespace quillon
