#pragma once
// PenPad: the surface a person writes on, with the mouse or a tablet pen.
// The ink lies on a transparent layer of the pad's size, so the pad can sit
// on white (the pen window) or on a light tint over the page (the window
// laid over a rectangle); the picture handed back is that ink on white,
// cut to where ink lies.
//
// A mouse stroke has the chosen width. A pen stroke's width follows the
// pressure, from one pixel up to the chosen width: the pressure is first
// multiplied by the sensitivity (percent; 100 takes it as it comes, 150
// reaches the full width at two thirds of the pen's range).

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QWidget>

class QFont;
class QString;

namespace quillon {

class PenPad final : public QWidget {
    Q_OBJECT

  public:
    explicit PenPad(QWidget* parent = nullptr);

    void setInkColour(const QColor& colour) { colour_ = colour; }
    // width: the widest stroke in pixels (at least 1).
    void setInkWidth(int width);
    // sensitivity: percent, at least 1.
    void setSensitivity(int sensitivity);
    // What the pad shows under the ink (white by default; a translucent
    // tint shows the page through the pad).
    void setBackground(const QColor& colour);
    // A picture shown under the background (what lay on the screen where
    // the pad is), never part of what was written.
    void setBackdrop(const QPixmap& backdrop);

    // Writes text in that font and the ink colour below what earlier
    // phrases wrote, from the pad's top-left corner down.
    void writeText(const QString& text, const QFont& font);
    // Wipes the ink.
    void clear();

    // True while nothing was written.
    bool blank() const;
    // Where ink lies, with a margin of extra pixels round it, held to the
    // pad; empty when nothing was written.
    QRect inkBounds(int margin) const;
    // The ink inside inkBounds(margin) on white; null when nothing was
    // written.
    QImage picture(int margin) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;

  private:
    // The stroke width for a pen pressure in 0..1.
    double widthFor(double pressure) const;
    void beginStroke(QPointF at, double width);
    void continueStroke(QPointF to, double width);

    QImage ink_;
    QColor colour_{Qt::red};
    QColor background_{Qt::white};
    QPixmap backdrop_;
    int width_ = 1;
    int sensitivity_ = 100;
    bool drawing_ = false;
    QPointF last_;
    // Where the next phrase is written.
    int textTop_ = 0;
};

}  // namespace quillon
