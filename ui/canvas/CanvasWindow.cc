#include "ui/canvas/CanvasWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QThread>
#include <cmath>
#include <cstdio>

#include "core/pdf/SecurityHandler.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "document/poppler/DisplayModelSplash.h"
#include "document/poppler/GlobalParams.h"
#include "ui/canvas/PaintTimer.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/SeamPasswordPrompt.h"

namespace quillon {

CanvasWindow::CanvasWindow(QWidget* parent) : QWidget(parent) {
    // The widgets draw their texts through fontconfig as the engine does.
    GlobalParams::setFontconfigShared(true);
    // Made once every member exists: it reports to this window at once.
    win_ = std::make_unique<WindowInfo>(this);
    win_->setViewFactory(DisplayModelSplash::factory());
    win_->setClipboard(&clipboard_);
    SecurityHandler::setAuthPrompt(promptThroughSeam);

    canvas_ = new TViewCanvas(this, win_.get(), this);
    canvas_->setObjectName("ViewCanvas");
    canvas_->setMessageWindow(this);
    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    hScroll_->setObjectName("scrHScroll");
    vScroll_ = new QScrollBar(Qt::Vertical, this);
    vScroll_->setObjectName("scrVScroll");
    status_ = new QLabel(this);
    status_->setObjectName("lblStatus");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(canvas_, 0, 0);
    grid->addWidget(vScroll_, 0, 1);
    grid->addWidget(hScroll_, 1, 0);
    grid->addWidget(status_, 2, 0, 1, 2);
    connect(hScroll_, &QScrollBar::valueChanged, this, [this](int v) { scrolled(0, v); });
    connect(vScroll_, &QScrollBar::valueChanged, this, [this](int v) { scrolled(1, v); });

    paintTimer_ = new PaintTimer([this] { canvas_->update(); }, this);
    messages_.setOnStatus(
        [this](const std::u16string& text) { status_->setText(QString::fromStdU16String(text)); });
}

CanvasWindow::~CanvasWindow() {
    // The canvas gives its view back, then the document state ends its
    // render thread: nothing asks for a repaint any more once the widgets go.
    delete canvas_;
    canvas_ = nullptr;
    win_.reset();
}

bool CanvasWindow::openFile(const std::string& path) {
    closeDocument();
    const std::u16string name = ResUtf8ToWide(path);
    if (!win_->openFile(name.c_str(), nullptr)) return false;
    canvas_->initView();
    messages_.ShowMessage(kTextOpened, false, false);
    return true;
}

void CanvasWindow::closeDocument() {
    canvas_->freeView();
    win_->closeDocument();
    canvas_->update();
}

std::string CanvasWindow::pageText() const {
    return pageText_;
}

std::string CanvasWindow::zoomText() const {
    if (!canvas_) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", canvas_->get_ZoomValue() - 30);
    return text;
}

void CanvasWindow::PageChanged(int currentPage, int pageCount) {
    pageText_ = std::to_string(currentPage) + "/" + std::to_string(pageCount);
    if (status_) status_->setText(QString::fromStdString(pageText_ + "   " + zoomText()));
}

void CanvasWindow::ZoomChanged(double) {
    if (status_) status_->setText(QString::fromStdString(pageText_ + "   " + zoomText()));
}

void CanvasWindow::DisplayModeChanged(int) {}

void CanvasWindow::RequestRepaint(bool deferred) {
    // Only the user-interface thread touches the canvas; a request from any
    // other thread goes through the paint timer.
    if (!paintTimer_ || !canvas_) return;
    if (deferred || QThread::currentThread() != thread())
        paintTimer_->request();
    else
        canvas_->update();
}

QScrollBar* CanvasWindow::barOf(int bar) const {
    return bar == 1 ? vScroll_ : hScroll_;
}

int CanvasWindow::SetScrollRange(const ScrollInfo* info, int bar) {
    if (!info || !hScroll_ || !vScroll_) return 0;
    QScrollBar* s = barOf(bar);
    // Setting the bar from the view must not move the view again.
    const QSignalBlocker quiet(s);
    if (info->mask & ScrollInfo::kRange) s->setRange(info->min, info->max);
    if ((info->mask & ScrollInfo::kPage) && s->maximum() >= static_cast<int>(info->page)) {
        const int page = static_cast<int>(info->page);
        // The bar's maximum is the last position, not the end of the range.
        s->setMaximum(std::max(s->minimum(), s->maximum() - page + 1));
        s->setPageStep(page);
        s->setSingleStep(page / 10 + 1);
    }
    if (info->mask & ScrollInfo::kPos) s->setValue(info->pos);
    return 0;
}

int CanvasWindow::GetScrollRange(ScrollInfo* info, int bar) {
    if (!info || !hScroll_ || !vScroll_) return 0;
    const QScrollBar* s = barOf(bar);
    info->min = s->minimum();
    info->max = s->maximum() + s->pageStep() - 1;
    info->page = static_cast<unsigned>(s->pageStep());
    info->pos = s->value();
    info->trackPos = s->sliderPosition();
    return 1;
}

void CanvasWindow::scrolled(int bar, int value) {
    DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr;
    if (!m) return;
    if (bar == 1)
        m->scrollYTo(value);
    else
        m->scrollXTo(value);
}

void CanvasWindow::PageContentChanged(int pageNumber) {
    win_->rerenderPage(pageNumber);
}

int CanvasWindow::DocumentOpened(const char16_t* title) {
    if (title) setWindowTitle(QString::fromUtf16(title));
    return 0;
}

void CanvasWindow::DocumentClosed(int) {
    pageText_.clear();
}

void CanvasWindow::ShowEngineError(int errorCode) {
    static const struct {
        int code;
        int text;
    } kTexts[] = {
        {PDFDoc::errNone, 171},      {PDFDoc::errOpenFile, 172}, {PDFDoc::errCatalog, 173},
        {PDFDoc::errDamaged, 174},   {PDFDoc::errPassword, 175}, {PDFDoc::errReadOnly, 176},
        {PDFDoc::errEmptyFile, 202}, {PDFDoc::errTempCopy, 203},
    };
    // A code without a text of its own still tells the person that the
    // operation failed.
    int text = kTextGeneralError;
    for (const auto& k : kTexts)
        if (k.code == errorCode) text = k.text;
    messages_.ShowMessage(text, true, false);
}

int CanvasWindow::ShowMessage(int textId, bool show, bool force) {
    return messages_.ShowMessage(textId, show, force);
}

int CanvasWindow::ShowProgress(int, int, int, int, ...) {
    // This window shows no progress; the main window does.
    return 0;
}

double CanvasWindow::GetZoomFactor() {
    if (!canvas_) return 1.0;
    return (canvas_->get_ZoomVirtual() - 30) * 0.01;
}

}  // namespace quillon
