#include "ui/dialogs/fScheduleWnd.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace quillon {

TfrmSchedule::TfrmSchedule(QWidget* parent) : TfrmBasic(parent) {
    setObjectName("frmSchedule");
    // A window of its own even with an owner, so that it can sit on top of
    // the disabled main window.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    setFixedSize(kWidth, kHeight);
    auto* panel = new QFrame(this);
    panel->setObjectName("pnlSchedule");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(0, 0, kWidth, kHeight);
    lblText = new QLabel(panel);
    lblText->setObjectName("lblText");
    lblText->setGeometry(24, 17, 377, 16);
    pbSchedule = new QProgressBar(panel);
    pbSchedule->setObjectName("pbSchedule");
    pbSchedule->setGeometry(24, 43, 393, 17);
    pbSchedule->setTextVisible(false);
    pbSchedule->setRange(0, 100);
    pbSchedule->setValue(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

}  // namespace quillon
