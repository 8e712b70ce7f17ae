#pragma once
// TfrmSchedule: the progress window. A borderless box that stays on top,
// centred on the screen, with one line of text over a progress bar; the main
// window shows it, modeless, while a long operation reports its steps, and
// keeps itself disabled meanwhile. It has no handlers of its own.

#include "ui/dialogs/fBasicWnd.h"

class QLabel;
class QProgressBar;

namespace quillon {

class TfrmSchedule final : public TfrmBasic {
    Q_OBJECT

  public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 78;

    explicit TfrmSchedule(QWidget* parent = nullptr);

    QLabel* lblText = nullptr;
    QProgressBar* pbSchedule = nullptr;
};

}  // namespace quillon
