#include "ui/dialogs/fSignSealWnd.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/pdf/TPDFViewer.h"
#include "core/settings/TResManager.h"
#include "core/settings/WideFormat.h"
#include "platform/sealkit/SealKeyEngine.h"
#include "platform/sealkit/SealKitCodes.h"
#include "seals/TSignature.h"
#include "seals/record/SealInfo.h"
#include "seals/record/SealTexts.h"
#include "ui/dialogs/DialogResources.h"
#include "ui/dialogs/fAreaWnd.h"

namespace quillon {

namespace {

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

// "Verify the fingerprint before this operation."
constexpr int kTextFingerFirst = 34;

}  // namespace

// Shared by the dialog and every poller it started: the lock the stop
// requests and the dialog's answers go through, and whether the engine is in
// use, so that a new poller never calls it while an earlier one still is.
struct TfrmSignature::FingerGate {
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    bool engineBusy = false;
};

// One poller's stop request (under the gate's lock).
struct TfrmSignature::FingerPoll {
    bool stop = false;
};
// The gate and the stop requests are made with new straight into their
// shared pointers, not with make_shared: its control block brings along a
// unique symbol of the standard library that the control's module would
// export beside its four entry points.

TfrmSignature::TfrmSignature(const SealDialogRequest& request, QWidget* parent)
    : TfrmBasic(parent),
      request_(request),
      FSealObject(request.sealObject),
      FMode(request.mode),
      FDocument(request.document),
      FViewer(request.viewer),
      FStraddle(request.straddle),
      gate_(new FingerGate) {
    setObjectName("frmSignature");
    setFixedDialog(507, 347);

    imgHead = new QLabel(this);
    imgHead->setObjectName("imgHead");
    imgHead->setFixedHeight(22);
    imgTag = new QLabel(this);
    imgTag->setObjectName("imgTag");
    lblAlert1 = new QLabel(this);
    lblAlert1->setObjectName("lblAlert1");
    lblAlert2 = new QLabel(this);
    lblAlert2->setObjectName("lblAlert2");
    lblAlert3 = new QLabel(this);
    lblAlert3->setObjectName("lblAlert3");
    grp = new QGroupBox(this);
    grp->setObjectName("grp");
    lblSignname = new QLabel(grp);
    lblSignname->setObjectName("lblSignname");
    cbbSignname = new QComboBox(grp);
    cbbSignname->setObjectName("cbbSignname");
    lblPassword = new QLabel(grp);
    lblPassword->setObjectName("lblPassword");
    edtPassword = new QLineEdit(grp);
    edtPassword->setObjectName("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    lblVerifyFinger = new QLabel(grp);
    lblVerifyFinger->setObjectName("lblVerifyFinger");
    lblVerifyFinger->setAlignment(Qt::AlignCenter);
    chkSavePass = new QCheckBox(grp);
    chkSavePass->setObjectName("chkSavePass");
    btnProtectType = new QPushButton(this);
    btnProtectType->setObjectName("btnProtectType");
    btnStraddleSet = new QPushButton(this);
    btnStraddleSet->setObjectName("btnStraddleSet");
    btnStraddleSet->hide();
    chkVeriftyType = new QPushButton(this);
    chkVeriftyType->setObjectName("chkVeriftyType");
    chkVeriftyType->hide();
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnCancel = closingButton("btnCancel", QDialog::Rejected);
    pnlLogo = new QLabel(this);
    pnlLogo->setObjectName("pnlLogo");
    pnlLogo->setFixedHeight(22);
    // Enter in the password edit is OK, once: no button takes Enter for it.
    for (QPushButton* b : {btnProtectType, btnStraddleSet, chkVeriftyType, btnOk, btnCancel})
        b->setAutoDefault(false);

    auto* fields = new QGridLayout(grp);
    fields->addWidget(lblSignname, 0, 0);
    fields->addWidget(cbbSignname, 0, 1);
    fields->addWidget(lblPassword, 1, 0);
    fields->addWidget(edtPassword, 1, 1);
    fields->addWidget(lblVerifyFinger, 2, 0, 1, 2);
    fields->addWidget(chkSavePass, 3, 1);
    auto* alerts = new QVBoxLayout;
    alerts->addWidget(lblAlert1);
    alerts->addWidget(lblAlert2);
    alerts->addWidget(lblAlert3);
    auto* top = new QHBoxLayout;
    top->addWidget(imgTag);
    top->addLayout(alerts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnProtectType);
    buttons->addWidget(btnStraddleSet);
    buttons->addWidget(chkVeriftyType);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(imgHead);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 9, 9, 9);
    body->addLayout(top);
    body->addWidget(grp);
    body->addLayout(buttons);
    all->addLayout(body, 1);
    all->addWidget(pnlLogo);

    for (const KeySealEntry& entry : request.seals) {
        cbbSignname->addItem(QString::fromStdU16String(entry.name),
                             entry.item ? QVariant(*entry.item) : QVariant());
    }

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(edtPassword, &QLineEdit::returnPressed, this, [this] { btnOkClick(); });
    connect(chkVeriftyType, &QPushButton::clicked, this, [this] { chkVeriftyTypeClick(); });
    connect(btnProtectType, &QPushButton::clicked, this, [this] { btnProtectTypeClick(); });
    connect(btnStraddleSet, &QPushButton::clicked, this, [this] { btnStraddleSetClick(); });

    LoadCaptions();
}

TfrmSignature::~TfrmSignature() {
    StopFingerCheck();
    // A poller inside the engine is waited for a while; one that stays there
    // holds its own reference to the engine and ends when the call returns.
    {
        std::unique_lock<std::mutex> hold(gate_->lock);
        gate_->changed.wait_for(hold, std::chrono::milliseconds(kPollerStopWaitMs),
                                [this] { return gate_->running == 0; });
    }
    FFingerEngine.reset();
}

void TfrmSignature::LoadCaptions() {
    setWindowTitle(text(312));
    btnOk->setText(text(43));
    btnCancel->setText(text(45));
    lblAlert1->setText(text(316));
    lblAlert2->setText(text(317));
    lblAlert3->setText(text(318));
    lblSignname->setText(text(319));
    chkSavePass->setText(text(325));
    pnlLogo->setText(text(46));
    grp->setTitle(text(326));
    btnProtectType->setText(text(445));
    btnStraddleSet->setText(text(458));
}

void TfrmSignature::showEvent(QShowEvent* event) {
    TfrmBasic::showEvent(event);
    // The dialog is made for one use; showing it again changes nothing.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmSignature::FormShow() {
    if (FMode == 0) {
        setWindowTitle(text(312));
        int widest = 0;
        const QFontMetrics metrics(cbbSignname->font());
        for (int i = 0; i < cbbSignname->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(cbbSignname->itemText(i)));
        cbbSignname->view()->setMinimumWidth(std::max(cbbSignname->width(), widest + 6));
        btnProtectType->setVisible(!FSealObject || FSealObject->options().ProtectedDoc != 0);
    } else if (FMode == 1) {
        setWindowTitle(text(313));
        btnProtectType->hide();
    }
    if (cbbSignname->count() > 0) {
        int first = 0;
        if (!request_.presetName.empty()) {
            const int named = cbbSignname->findText(QString::fromStdU16String(request_.presetName));
            if (named >= 0) first = named;
        }
        cbbSignname->setCurrentIndex(first);
    }

    imgHead->setPixmap(DialogPicture("JPEG", u"FORMHEADBMP", false));

    FFingerEngine.reset();
    const int first = FSealObject && FSealObject->options().SupportVerifyType != 0 ? 1 : 0;
    SetVerifyMode(first);
    // Switching is offered only to a dialog that opens on the fingerprint.
    chkVeriftyType->setVisible(first != 0);
    if (FStraddle) btnStraddleSet->show();
}

void TfrmSignature::SetVerifyMode(int mode) {
    FVerifyMode = mode != 0 ? 1 : 0;
    if (FVerifyMode) {
        FFailCount = 0;
        FFingerOk = 0;
        btnOk->setEnabled(false);
        edtPassword->hide();
        chkSavePass->hide();
        lblVerifyFinger->setStyleSheet(QString());
        lblVerifyFinger->setText(text(322));
        lblPassword->setText(text(321));
        chkVeriftyType->setText(text(323));
        StartFingerCheck();
        return;
    }
    StopFingerCheck();
    btnOk->setEnabled(true);
    edtPassword->show();
    chkSavePass->show();
    edtPassword->setFocus();
    lblPassword->setText(text(320));
    chkVeriftyType->setText(text(324));
    edtPassword->clear();
    if (FSealObject && FSealObject->HasPinTag()) {
        edtPassword->setText(QString::fromStdU16String(FSealObject->LoadPin()));
        chkSavePass->setChecked(true);
    }
}

void TfrmSignature::ShowFingerResult(bool match) {
    if (FVerifyMode == 0) return;
    FFingerOk = match ? 1 : 0;
    if (match) {
        btnOk->setEnabled(true);
        lblVerifyFinger->setStyleSheet("color: blue");
        lblVerifyFinger->setText(text(314));
        return;
    }
    btnOk->setEnabled(false);
    ++FFailCount;
    lblVerifyFinger->setStyleSheet("color: red");
    lblVerifyFinger->setText(QString::fromStdU16String(WideFormat(ResGetText(315), {FFailCount})));
}

void TfrmSignature::StartFingerCheck() {
    StopFingerCheck();
    if (!FFingerEngine && FSealObject) FFingerEngine = FSealObject->CreateFingerEngine();
    // Without an engine OK stays disabled until the person takes the PIN.
    if (!FFingerEngine) return;
    std::shared_ptr<FingerPoll> poll(new FingerPoll);
    const unsigned generation = generation_;
    {
        std::lock_guard<std::mutex> hold(gate_->lock);
        ++gate_->running;
    }
    try {
        std::thread(FingerCheckThread, gate_, poll, FFingerEngine, this, generation).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> hold(gate_->lock);
        --gate_->running;
        return;
    }
    FPoller = std::move(poll);
}

bool TfrmSignature::StopFingerCheck() {
    if (!FPoller) return false;
    {
        std::lock_guard<std::mutex> hold(gate_->lock);
        FPoller->stop = true;
    }
    gate_->changed.notify_all();
    FPoller.reset();
    // Whatever the stopped poller queued before it saw the request is now of
    // an old generation.
    ++generation_;
    return true;
}

void TfrmSignature::FingerCheckThread(std::shared_ptr<FingerGate> gate,
                                      std::shared_ptr<FingerPoll> poll,
                                      std::shared_ptr<SealKeyEngine> engine, TfrmSignature* dialog,
                                      unsigned generation) {
    std::unique_lock<std::mutex> hold(gate->lock);
    while (true) {
        gate->changed.wait(hold, [&] { return poll->stop || !gate->engineBusy; });
        if (poll->stop) break;
        gate->engineBusy = true;
        hold.unlock();
        const int result = engine->CheckFingerprint();
        hold.lock();
        gate->engineBusy = false;
        gate->changed.notify_all();
        if (poll->stop) break;
        // Posted under the lock: the dialog sets the stop request under it
        // before it goes, so it is alive here; what it has not yet received
        // when it goes is dropped with it.
        dialog->fingerMailbox_.post(
            [dialog, generation, result] { dialog->FingerAnswer(generation, result); });
        // Without a reader there is nothing to wait for.
        if (result == kSealKitNoFingerprint) break;
        gate->changed.wait_for(hold, std::chrono::milliseconds(kFingerPauseMs),
                               [&] { return poll->stop; });
        if (poll->stop) break;
    }
    --gate->running;
    gate->changed.notify_all();
}

void TfrmSignature::FingerAnswer(unsigned generation, int result) {
    if (generation != generation_ || FVerifyMode == 0) return;
    if (result == kSealKitNoFingerprint) {
        SetVerifyMode(0);
        lblVerifyFinger->setStyleSheet(QString());
        lblVerifyFinger->setText(text(kSealKitNoFingerprint));
        return;
    }
    ShowFingerResult(result == 0);
}

void TfrmSignature::chkVeriftyTypeClick() {
    SetVerifyMode(1 - FVerifyMode);
}

void TfrmSignature::btnOkClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StopFingerCheck();
    const std::u16string password = edtPassword->text().toStdU16String();
    int result = 0;
    if (FMode == 1) {
        if (FVerifyMode)
            result = FFingerOk ? 0 : kTextFingerFirst;
        else
            result =
                FSealObject ? FSealObject->VerifyPin(password, true, false) : kTextNoSealModule;
    } else if (FMode == 0 || FMode == 2 || FMode == 3) {
        const int index = cbbSignname->currentIndex();
        const QVariant item = index >= 0 ? cbbSignname->itemData(index) : QVariant();
        if (index < 0 || (FMode == 0 && !item.isValid())) {
            cbbSignname->setFocus();
            result = kTextSelectSeal;
        } else {
            int choice = item.toInt();
            if (FMode == 2) choice = kSealChoiceBarcode;
            if (FMode == 3) choice = kSealChoiceRaycode;
            if (FVerifyMode == 0 || FFingerOk)
                result = FSealObject ? FSealObject->PrepareSealOnPages(FDocument, choice,
                                                                       FStraddle, FProtectPages,
                                                                       FVerifyMode, password)
                                     : kTextNoSealModule;
            else
                result = kTextFingerFirst;
        }
    }
    if (FVerifyMode == 0 && FSealObject) {
        if (chkSavePass->isChecked()) {
            if (FSealObject->SavePin(password) != 0) FSealObject->SetPinTag();
        } else {
            FSealObject->ClearPinTag();
        }
    }
    QApplication::restoreOverrideCursor();
    if (result == 0) {
        accept();
        return;
    }
    if (FViewer) FViewer->ShowMessage(result, true, false);
    if (FVerifyMode) StartFingerCheck();
}

void TfrmSignature::btnProtectTypeClick() {
    // Made at first use. Choosing pages names them by number: the pages get
    // their IDs only when the seal is prepared, so a dialog cancelled
    // afterwards leaves the document as it was.
    if (!FAreaDialog) FAreaDialog = new TfrmArea(FDocument, nullptr, FViewer, FSealObject, this);
    if (FAreaDialog->exec() == QDialog::Accepted) FProtectPages = FAreaDialog->GetProtectedPages();
}

void TfrmSignature::btnStraddleSetClick() {
    if (FSealObject) FSealObject->StraddleSetup(FDocument, true);
}

}  // namespace quillon
