#pragma once
// The handwriting component until the user interface brings its pen window:
// it is never set up, offers no optional operation and raises no events.

#include "platform/sealkit/HandwritingComponent.h"

namespace quillon {

// Scripted components in tests build on it and answer only what they script.
class NoHandwriting : public HandwritingComponent {
  public:
    bool SetFormat(const std::string&) override { return false; }
    bool Answers(std::string_view) const override { return false; }
    IConnectionPoint* PrintEvents() override { return nullptr; }
    bool SetParameter(const std::string&, const std::string&) override { return false; }
    std::string GetParameter(const std::string&) override { return {}; }
    int HandWrite() override { return 0; }
    int HandWriteInRect() override { return 0; }
    int StraddleSetup() override { return 0; }
    void Cancel() override {}
    std::string RaycodePicture(const std::string&, const std::string&) override { return {}; }
};

}  // namespace quillon
