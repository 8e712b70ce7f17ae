/*
 * Builds the control's form: a fixed-height title panel above the main window, in a column with no
 * margins or spacing, where the main window takes all the stretch. The form filters the panel's
 * and the icon's events. A resize of the panel re-places the caption, and a double click on the
 * icon shows the about box. The destructor runs the destroy hook before Qt deletes the child
 * widgets.
 */
#include "control/TPDFReader.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// The design's measures.
constexpr int kTitleHeight = 22;
constexpr int kIconSize = 16;
constexpr int kCaptionLeft = 32;
constexpr int kCaptionHeight = 20;

}  // namespace

TPDFReader::TPDFReader() {
    setObjectName("PDFReader");
    setWindowTitle("PDFReader");
    resize(731, 555);

    pnlTitle_ = new QWidget(this);
    pnlTitle_->setObjectName("pnlTitle");
    pnlTitle_->setFixedHeight(kTitleHeight);
    pnlTitle_->setAutoFillBackground(true);
    pnlTitle_->setBackgroundRole(QPalette::Highlight);
    // The filter lets the form see the panel's resizes, because the caption is placed by hand
    // rather than by a layout.
    pnlTitle_->installEventFilter(this);

    img1_ = new QLabel(pnlTitle_);
    img1_->setObjectName("img1");
    img1_->setGeometry(8, 3, kIconSize, kIconSize);
    img1_->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(kIconSize, kIconSize));
    img1_->installEventFilter(this);

    lblCopyRight_ = new QLabel(pnlTitle_);
    lblCopyRight_->setObjectName("lblCopyRight");
    lblCopyRight_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblCopyRight_->setForegroundRole(QPalette::HighlightedText);

    frmMain_ = new TfrmMain(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pnlTitle_);
    column->addWidget(frmMain_, 1);
    // The caption copies the main window's title once, here.
    lblCopyRight_->setText(frmMain_->windowTitle());
    placeCaption();
}

TPDFReader::~TPDFReader() {
    // Moving the hook out empties onDestroy_, so it runs at most once. The children, the main
    // window included, are deleted later by QWidget's destructor.
    if (auto hook = std::move(onDestroy_)) hook();
}

void TPDFReader::placeCaption() {
    // Anchored on every side: it grows with the title panel.
    lblCopyRight_->setGeometry(kCaptionLeft, 1, std::max(0, pnlTitle_->width() - kCaptionLeft),
                               kCaptionHeight);
}

bool TPDFReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlTitle_ && event->type() == QEvent::Resize) placeCaption();
    if (watched == img1_ && event->type() == QEvent::MouseButtonDblClick) img1DblClick();
    return QWidget::eventFilter(watched, event);
}

void TPDFReader::img1DblClick() {
    if (frmMain_) frmMain_->ShowAbout();
}

}  // namespace quillon
