#pragma once
// Where copied text and pictures go. The system clipboard implements it over
// the graphics library; tests may record what they are handed.

#include <string>

namespace quillon {

class Picture;

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // False when the clipboard cannot be reached; nothing was put then.
    virtual bool setText(const std::string& utf8) = 0;
    virtual bool setPicture(const Picture& picture) = 0;

  protected:
    Clipboard() = default;
    Clipboard(const Clipboard&) = default;
    Clipboard& operator=(const Clipboard&) = default;
};

}  // namespace quillon
