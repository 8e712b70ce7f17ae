/*
 * Fits a window's frame inside a rectangle. It first shrinks the client size, then reads the
 * framed geometry again, and moves the window only if the frame still reaches past an edge.
 */
#include "ui/window/ScreenFit.h"

#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quillon {

void fitWithin(QWidget* window, const QRect& area) {
    if (!window || area.isEmpty()) return;
    // What the window manager adds around the client area; nothing until
    // the window has been framed.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    // The client size is at least 1x1: a 1000-high area under a 30-high frame allows 970.
    const QSize most(std::max(area.width() - frame.width(), 1),
                     std::max(area.height() - frame.height(), 1));
    const QSize now = window->size();
    if (now.width() > most.width() || now.height() > most.height())
        window->resize(std::min(now.width(), most.width()), std::min(now.height(), most.height()));
    const QRect outer = window->frameGeometry();
    if (area.contains(outer)) return;
    // right()+1 is the edge past the last pixel. With left 0, right 1919 and a 1000-wide frame, x
    // lands in 0..920, and std::max pins a frame wider than the area to the left edge.
    const int x = std::clamp(outer.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    window->move(x, y);
}

void fitWithinScreen(QWidget* window) {
    if (QScreen* screen = window ? window->screen() : nullptr)
        fitWithin(window, screen->availableGeometry());
}

}  // namespace quillon
