#pragma once
// The seam over the toolkit's own boxes and file dialogs and the control's
// password box: what a window installs so that the control can ask the
// person in front of it.

#include "ui/seam/UiSeam.h"

class QWidget;

namespace quillon {

class QtUiSeam final : public UiSeam {
  public:
    // parent: the window the boxes belong to (may be null).
    explicit QtUiSeam(QWidget* parent = nullptr) : parent_(parent) {}

    int messageBox(std::u16string_view text, std::u16string_view caption, int buttons,
                   int icon) override;
    bool openFileName(std::u16string_view caption, std::u16string_view filter,
                      std::u16string* path) override;
    bool saveFileName(std::u16string_view caption, std::u16string_view filter,
                      std::u16string_view suggested, std::u16string* path) override;
    bool passwordBox(std::u16string_view caption, std::u16string_view prompt,
                     std::string* password) override;

  private:
    QWidget* parent_;
};

}  // namespace quillon
