/*
 * Implements the writing pad. Strokes and phrases are painted into ink_, a transparent image
 * re-made on every resize, and paintEvent lays the backdrop, the background and then the ink on
 * screen. Mouse and tablet input both go through beginStroke and continueStroke, which draw from
 * last_ to the new point and repaint only the rectangle they touched; drawing_ lets moves draw
 * only between a press and a release. inkBounds scans ink_ for pixels that are not fully
 * transparent, and blank and picture build on it. ink_ stays null until the first resize, and
 * while it is null, writing and drawing do nothing.
 */
#include "ui/pen/PenPad.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTabletEvent>
#include <algorithm>

namespace quillon {

namespace {

// The thinnest pen stroke, in pixels.
constexpr double kThinnest = 1.0;
// The gap between the pad's edge and the phrases written on it.
constexpr int kTextMargin = 4;

}  // namespace

PenPad::PenPad(QWidget* parent) : QWidget(parent) {
    setObjectName("pad");
    setAttribute(Qt::WA_StaticContents);
    setCursor(Qt::CrossCursor);
    // The same start that clear restores.
    textTop_ = kTextMargin;
}

void PenPad::setInkWidth(int width) {
    width_ = std::max(1, width);
}

void PenPad::setSensitivity(int sensitivity) {
    // At 0, every pen stroke would be kThinnest wide whatever the pressure; the floor keeps the
    // pressure counting.
    sensitivity_ = std::max(1, sensitivity);
}

void PenPad::setBackground(const QColor& colour) {
    background_ = colour;
    update();
}

void PenPad::setBackdrop(const QPixmap& backdrop) {
    backdrop_ = backdrop;
    update();
}

void PenPad::writeText(const QString& text, const QFont& font) {
    // Empty text, or a pad not yet sized, writes nothing and leaves textTop_ where it is.
    if (text.isEmpty() || ink_.isNull()) return;
    QPainter p(&ink_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(colour_);
    const QFontMetrics metrics(font);
    p.drawText(
        QRect(kTextMargin, textTop_, std::max(1, ink_.width() - 2 * kTextMargin), metrics.height()),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    // The next phrase goes one line lower; nothing wraps back to the top.
    textTop_ += metrics.height();
    update();
}

void PenPad::clear() {
    ink_.fill(Qt::transparent);
    textTop_ = kTextMargin;
    // Ends a stroke in progress, so a later move does not draw on from the old last_.
    drawing_ = false;
    update();
}

bool PenPad::blank() const {
    return inkBounds(0).isEmpty();
}

QRect PenPad::inkBounds(int margin) const {
    // Starts with inverted bounds; right stays -1 when no pixel has any alpha.
    int left = ink_.width(), top = ink_.height(), right = -1, bottom = -1;
    for (int y = 0; y < ink_.height(); ++y) {
        // ink_ is a 32-bit ARGB image, so each scan line is a row of QRgb values; alpha 0 means
        // nothing was drawn there.
        const auto* row = reinterpret_cast<const QRgb*>(ink_.constScanLine(y));
        for (int x = 0; x < ink_.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    const int m = std::max(0, margin);
    // A negative margin counts as 0. Example: a lone ink pixel at (10,10) with margin 3 gives
    // 7..13 each way, a 7x7 rectangle, which is then cut to the pad.
    return QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-m, -m, m, m) & ink_.rect();
}

QImage PenPad::picture(int margin) const {
    const QRect bounds = inkBounds(margin);
    if (bounds.isEmpty()) return {};
    // Filled white first, so the transparent parts of the ink come out white.
    QImage out(bounds.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), ink_, bounds);
    return out;
}

void PenPad::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Source mode copies the first layer as it is, alpha included, instead of blending it with
    // what the widget held.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (backdrop_.isNull()) {
        p.fillRect(event->rect(), background_);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        p.drawPixmap(event->rect(), backdrop_, event->rect());
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The background is blended over the backdrop, so a translucent tint lets the backdrop
        // show through.
        p.fillRect(event->rect(), background_);
    }
    p.drawImage(event->rect().topLeft(), ink_, event->rect());
}

void PenPad::resizeEvent(QResizeEvent* event) {
    // Ink already written stays where it was; what falls outside a smaller
    // pad is gone.
    QImage grown(event->size(), QImage::Format_ARGB32_Premultiplied);
    // Filled transparent, so the added area carries no ink.
    grown.fill(Qt::transparent);
    if (!ink_.isNull()) {
        QPainter p(&grown);
        p.drawImage(QPoint(0, 0), ink_);
    }
    ink_ = grown;
    QWidget::resizeEvent(event);
}

void PenPad::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a stroke.
    if (event->button() != Qt::LeftButton) return;
    beginStroke(event->position(), width_);
}

void PenPad::mouseMoveEvent(QMouseEvent* event) {
    if (drawing_ && (event->buttons() & Qt::LeftButton)) continueStroke(event->position(), width_);
}

void PenPad::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) drawing_ = false;
}

void PenPad::tabletEvent(QTabletEvent* event) {
    // Taken here, so no mouse event made from the pen draws the stroke again.
    event->accept();
    // Worked out for every tablet event, though only a press and a move use it.
    const double width = widthFor(event->pressure());
    switch (event->type()) {
        case QEvent::TabletPress:
            beginStroke(event->position(), width);
            break;
        case QEvent::TabletMove:
            if (drawing_) continueStroke(event->position(), width);
            break;
        case QEvent::TabletRelease:
            drawing_ = false;
            break;
        default:
            break;
    }
}

double PenPad::widthFor(double pressure) const {
    // Example: width_ 9, sensitivity 150, pressure 0.5 gives weight 0.75 and a width of 1 + 8 *
    // 0.75 = 7; pressure 0.8 gives 1.2, which is clamped to 1, for the full 9.
    const double weight = std::clamp(pressure * sensitivity_ / 100.0, 0.0, 1.0);
    return kThinnest + (std::max<double>(width_, kThinnest) - kThinnest) * weight;
}

void PenPad::beginStroke(QPointF at, double width) {
    drawing_ = true;
    // last_ equals at here, so continueStroke draws a point.
    last_ = at;
    // A touch without a move leaves a dot.
    continueStroke(at, width);
}

void PenPad::continueStroke(QPointF to, double width) {
    if (ink_.isNull()) return;
    QPainter p(&ink_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour_, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (to == last_)
        p.drawPoint(to);
    else
        p.drawLine(last_, to);
    // Half the pen width plus 2 pixels covers the round caps and the antialiased edge; a width of
    // 7 gives a reach of 5.
    const int reach = static_cast<int>(width / 2) + 2;
    update(QRectF(last_, to).normalized().toAlignedRect().adjusted(-reach, -reach, reach, reach));
    // The next segment starts where this one ended.
    last_ = to;
}

}  // namespace quillon
