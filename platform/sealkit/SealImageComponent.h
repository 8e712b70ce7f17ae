#pragma once
// The image component: makes the two-dimensional barcode pictures of barcode
// seals.

#include <string>

namespace quillon {

class SealImageComponent {
  public:
    virtual ~SealImageComponent() = default;
    // Mode 1 readies the component; non-zero when it is ready.
    virtual int Setup(int mode) = 0;
    // The picture format of Picture(); true when it is one the component
    // makes ("GIF").
    virtual bool SetFormat(const std::string& format) = 0;
    // The text the next barcode carries (8-bit).
    virtual void SetText(const std::string& text) = 0;
    // The barcode picture of the text in the set format; empty when there is
    // no text, the text is too long, or the component is not ready.
    virtual std::string Picture(int variant) = 0;
};

}  // namespace quillon
