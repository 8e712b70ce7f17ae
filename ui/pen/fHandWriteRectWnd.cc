#include "ui/pen/fHandWriteRectWnd.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/pen/PenCaptions.h"
#include "ui/pen/PenPad.h"

namespace quillon {

namespace {

// Light enough to read the page beneath, enough to show where the pad is.
const QColor kTint(255, 255, 160, 48);
constexpr int kBarGap = 2;

}  // namespace

TfrmHandWriteRect::TfrmHandWriteRect(const QRect& area, QWidget* parent)
    : QDialog(parent), area_(area) {
    setObjectName("frmHandWriteRect");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    pad = new PenPad(this);
    pad->setBackground(kTint);
    // The page shows under the pad: a picture of what the screen shows
    // there, where the screen can be read (a translucent window needs a
    // compositing desktop, which not every one has), else through the
    // window itself.
    QScreen* screen = QGuiApplication::screenAt(area_.center());
    const QPixmap under = screen ? screen->grabWindow(0, area_.x() - screen->geometry().x(),
                                                      area_.y() - screen->geometry().y(),
                                                      area_.width(), area_.height())
                                 : QPixmap();
    if (!under.isNull() && under.deviceIndependentSize().toSize() == area_.size()) {
        pad->setBackdrop(under);
    } else {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(pad);
    setGeometry(area_);
    setFixedSize(area_.size());

    // A window of its own, the dialog's child: the dialog's modality leaves
    // it usable.
    bar = new QFrame(this, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    bar->setObjectName("barButtons");
    bar->setFrameShape(QFrame::StyledPanel);
    btnOk = new QPushButton(bar);
    btnOk->setObjectName("btnOk");
    btnCancel = new QPushButton(bar);
    btnCancel->setObjectName("btnCancel");
    btnClear = new QPushButton(bar);
    btnClear->setObjectName("btnClear");
    for (QPushButton* b : {btnOk, btnCancel, btnClear}) b->setAutoDefault(false);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(kBarGap, kBarGap, kBarGap, kBarGap);
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    row->addWidget(btnClear);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClear, &QPushButton::clicked, pad, &PenPad::clear);
}

void TfrmHandWriteRect::LoadCaptions(int language) {
    btnOk->setText(penTableText(43));
    btnCancel->setText(penTableText(45));
    btnClear->setText(penText(PenText::Clear, language));
}

void TfrmHandWriteRect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    placeBar();
    bar->show();
}

void TfrmHandWriteRect::hideEvent(QHideEvent* event) {
    bar->hide();
    QDialog::hideEvent(event);
}

void TfrmHandWriteRect::placeBar() {
    bar->adjustSize();
    const QSize size = bar->sizeHint();
    const QScreen* screen = this->screen();
    const QRect room = screen ? screen->geometry() : area_;
    QPoint at(area_.right() - size.width() + 1, area_.bottom() + 1 + kBarGap);
    if (at.y() + size.height() > room.bottom() + 1) at.setY(area_.top() - kBarGap - size.height());
    if (at.y() < room.top()) at.setY(area_.bottom() + 1 - size.height());
    at.setX(std::max(at.x(), room.left()));
    bar->move(at);
}

}  // namespace quillon
