#pragma once
// The image component of this system: QR codes (libqrencode) written as GIF.

#include <string>

#include "platform/sealkit/SealImageComponent.h"

namespace quillon {

class QrImageComponent final : public SealImageComponent {
  public:
    // Longest text a barcode carries, in bytes.
    static constexpr size_t kMaxText = 1024;
    // Pixels per module and the blank margin in modules.
    static constexpr int kScale = 4;
    static constexpr int kMargin = 4;

    int Setup(int mode) override;
    bool SetFormat(const std::string& format) override;
    void SetText(const std::string& text) override { text_ = text; }
    std::string Picture(int variant) override;

  private:
    bool ready_ = false;
    bool gif_ = false;
    std::string text_;
};

}  // namespace quillon
