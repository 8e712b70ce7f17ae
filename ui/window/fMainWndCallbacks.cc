// The window's side of the engine's reports that go beyond the status bar:
// the progress window and the render thread's busy brackets.

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <chrono>

#include "core/settings/TResManager.h"
#include "document/TRenderThread.h"
#include "document/WindowInfo.h"
#include "ui/dialogs/fScheduleWnd.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// Lets the progress window paint while the caller keeps this thread busy;
// the person's input waits, the window being disabled anyway.
void letProgressPaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A report that only moves the bar paints at most this often: reading a
// document reports once per page, and painting the window for each report
// took longer than the reading itself.
constexpr std::chrono::milliseconds kProgressPaintInterval{50};

}  // namespace

void TfrmMain::progressReported(int textId, int pos, int max,
                                const std::vector<ResFormatArg>& args) {
    try {
        showProgressText(textId, pos, max, args);
    } catch (...) {
        // Progress is a courtesy: a failure to show it never fails the
        // operation that reports it.
    }
}

void TfrmMain::showProgressText(int textId, int pos, int max,
                                const std::vector<ResFormatArg>& args) {
    if (session_->host().ShowSchedule == 0 || (pos <= 0 && max <= 0)) {
        closeProgress();
        return;
    }
    const QString text =
        QString::fromStdU16String(args.empty() ? ResGetText(textId) : ResFormatText(textId, args));
    const auto now = std::chrono::steady_clock::now();
    if (progress_) {
        const bool newText = !text.isEmpty() && text != progress_->lblText->text();
        const bool paint = newText || now - progressPainted_ >= kProgressPaintInterval;
        if (newText) progress_->lblText->setText(text);
        // The bar repaints itself at once on every step it can show; between
        // our paints it only takes the new values.
        QProgressBar* bar = progress_->pbSchedule;
        if (!paint) bar->setUpdatesEnabled(false);
        if (max > 0) bar->setMaximum(max);
        if (pos > 0 && pos <= bar->maximum()) bar->setValue(pos);
        if (!paint) {
            bar->setUpdatesEnabled(true);
            return;
        }
        letProgressPaint();
        progressPainted_ = now;
        return;
    }
    // A control its host has hidden shows no progress.
    if (!isVisible()) return;
    // A window of its own, not a child: a child would be disabled with this
    // window. The window deletes it when it closes it or goes itself.
    progress_ = new TfrmSchedule(nullptr);
    progress_->lblText->setText(text);
    if (max > 0) progress_->pbSchedule->setMaximum(max);
    if (pos > 0 && pos <= progress_->pbSchedule->maximum()) progress_->pbSchedule->setValue(pos);
    progress_->show();
    focusBeforeProgress_ = focusWidget();
    setEnabled(false);
    if (!progressCursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        progressCursor_ = true;
    }
    letProgressPaint();
    progressPainted_ = now;
}

void TfrmMain::closeProgress() {
    // Whether or not the host has hidden the control meanwhile: a window left
    // disabled would take no input once the host shows it again.
    const bool shown = progress_ != nullptr;
    delete progress_.data();
    progress_ = nullptr;
    if (progressCursor_) {
        QApplication::restoreOverrideCursor();
        progressCursor_ = false;
    }
    // The window paints itself enabled again once its caller is done; the
    // caller (an open, say) usually changes it further before then.
    if (!shown) return;
    setEnabled(true);
    if (focusBeforeProgress_) focusBeforeProgress_->setFocus(Qt::OtherFocusReason);
    focusBeforeProgress_ = nullptr;
}

}  // namespace quillon
