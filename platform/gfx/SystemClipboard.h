#pragma once
// The desktop's clipboard. It needs the program's graphical application
// object (a window host has one; headless tests make one on the offscreen
// platform); without it nothing can be put.

#include "platform/gfx/Clipboard.h"

namespace quillon {

class SystemClipboard final : public Clipboard {
  public:
    bool setText(const std::string& utf8) override;
    bool setPicture(const Picture& picture) override;
    // What the clipboard holds as text; empty without one.
    static std::string text();
};

}  // namespace quillon
