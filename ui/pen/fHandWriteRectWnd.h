#pragma once
// TfrmHandWriteRect: the pen window of the rectangle mode, frameless and
// laid exactly over a rectangle of the screen, so the person writes where
// the writing will lie. The pad covering it is lightly tinted over what is
// beneath; OK, Cancel and Clear sit on a small bar of their own beside the
// rectangle, so the whole rectangle stays free to write on.

#include <QDialog>
#include <QRect>

class QFrame;
class QPushButton;

namespace quillon {

class PenPad;

class TfrmHandWriteRect final : public QDialog {
    Q_OBJECT

  public:
    // area: the rectangle in screen coordinates.
    explicit TfrmHandWriteRect(const QRect& area, QWidget* parent = nullptr);

    // language: as penLanguage answers it.
    void LoadCaptions(int language);

    PenPad* pad = nullptr;
    QFrame* bar = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClear = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Below the rectangle's right end; above it when the screen ends
    // first; inside its bottom-right corner when neither has room.
    void placeBar();

    QRect area_;
};

}  // namespace quillon
