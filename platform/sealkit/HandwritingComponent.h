#pragma once
// The handwriting, straddle-seal and print component: a pen window for
// handwritten signatures and postils, the straddle-seal setup, and a print
// process that raises print events on a connected sink.

#include <string>
#include <string_view>

#include "platform/com/Guid.h"

namespace quillon {

class IConnectionPoint;

// The print-event interfaces a sink of the component's print events answers
// to (the component connects through either).
inline constexpr IID IID_SealPrintEvents{
    0x4F6A2C31, 0x9B7E, 0x4D15, {0x8E, 0x21, 0x5C, 0x3B, 0x7A, 0x90, 0x1D, 0x64}};
inline constexpr IID IID_SealPrintEvents2{
    0x4F6A2C32, 0x9B7E, 0x4D15, {0x8E, 0x21, 0x5C, 0x3B, 0x7A, 0x90, 0x1D, 0x64}};
// The print events' member numbers.
inline constexpr int kPrintEventBefore = 201;
inline constexpr int kPrintEventAfter = 202;
inline constexpr int kPenClickEvent = 209;

class HandwritingComponent {
  public:
    virtual ~HandwritingComponent() = default;
    // The document format the component works for ("PDF"); true when set up.
    virtual bool SetFormat(const std::string& format) = 0;
    // Optional operations: "ExecuteFSHandWrite", "ExecuteStraddleSignatureSet",
    // "ExecutePrintBitmapByText", "ExecutePrintProcess".
    virtual bool Answers(std::string_view name) const = 0;
    // The print events' connection point (events 201, 202, 209); null when
    // the component raises no print events.
    virtual IConnectionPoint* PrintEvents() = 0;

    virtual bool SetParameter(const std::string& name, const std::string& value) = 0;
    virtual std::string GetParameter(const std::string& name) = 0;
    // Non-zero when the user finished the handwriting.
    virtual int HandWrite() = 0;
    virtual int HandWriteInRect() = 0;
    // Non-zero when the straddle setup was done.
    virtual int StraddleSetup() = 0;
    virtual void Cancel() = 0;
    // The raycode picture's bytes; empty when not available.
    virtual std::string RaycodePicture(const std::string& a, const std::string& b) = 0;
};

}  // namespace quillon
