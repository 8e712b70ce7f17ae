#pragma once
// The handwriting component of this system: a pen window in which a person
// writes a signature with the mouse or a tablet pen (pressure widens the
// stroke), either in a window of its own or in a frameless window laid over
// a rectangle of the screen; the straddle-seal settings dialog; and a print
// process that raises the print events on its connection point. The seal
// object reaches it through the component factory the window hands over,
// so the seal code never sees the toolkit.
//
// Parameters are texts. Those it reads: the handwriting settings the seal
// object sends before HandWrite (pen colour, width list, usual phrases,
// fonts, the rectangle "ALeft".."ABottom" ...); "Straddle_TotalPages" and
// "Straddle_ShowStraddleWindows" before StraddleSetup; the "PRNACS_*"
// parameters of a print process. Those it answers: "SignatureValue" (the
// written picture, a GIF in standard Base64), "PointX" and "PointY" (where
// that picture's top-left corner lies on the screen, rectangle mode), the
// settings as the person left them, and the straddle settings
// ("Straddle_BilateralBisect", "Straddle_FirstPageRate",
// "Straddle_PerPageRateList", kept in the settings store).
//
// Settings it reads (texts; a text that is no number counts as missing):
// - "HandPenColor": the ink colour as a decimal 0x00BBGGRR (default 255,
//   red);
// - "PenWidthList": the width list, Base64 of its UTF-8 lines separated by
//   CR LF; entry i (from 0) draws strokes up to (i + 1) * 2 pixels wide;
// - "HandPenWidth": the index (from 0) of the chosen entry of that list
//   (default 4), held to the list; answered the same way;
// - "PenPressure": the pen's sensitivity in percent (default 150): the pen's
//   pressure times it, up to 1, takes a stroke from one pixel to the full
//   width;
// - "UsuallyList": the usual phrases, a list as the width list (its empty
//   lines are left out), written with the "FontName" family ("FontSize"
//   points, default 9; a family the system does not know gives the default
//   font);
// - "HandWriteWidth", "HandWriteHeight": the page mode's pad in pixels, when
//   positive (default 480 x 240), at most the screen's size;
// - "Language": "GBC_", "GBB_" or "ENG_", the language of the captions the
//   language table has no text for.
// HandWrite and HandWriteInRect answer "HandPenColor" and "HandPenWidth" as
// the person left them; the other settings are answered as they were set.
// A picture is what was written on white, cut to the ink with a margin of
// four pixels (held to the pad).

#include <QPointer>
#include <map>
#include <memory>
#include <string>

#include "platform/com/ConnectionPoint.h"
#include "platform/sealkit/HandwritingComponent.h"

class QWidget;

namespace quillon {

class QtHandwriting final : public HandwritingComponent {
  public:
    // owner: the window the pen window and the straddle dialog centre on
    // (may be null).
    explicit QtHandwriting(QWidget* owner);
    ~QtHandwriting() override;

    bool SetFormat(const std::string& format) override;
    bool Answers(std::string_view name) const override;
    IConnectionPoint* PrintEvents() override;
    bool SetParameter(const std::string& name, const std::string& value) override;
    std::string GetParameter(const std::string& name) override;
    int HandWrite() override;
    int HandWriteInRect() override;
    int StraddleSetup() override;
    void Cancel() override;
    // No raycode source here: always empty.
    std::string RaycodePicture(const std::string& a, const std::string& b) override;

    // The component's print process: raises print event 201 (the sink
    // fills in the document, ExtParam1, ExtParam2) and then 202 on every
    // connected sink, with the "PRNACS_*" parameters set before; true when
    // a sink answered that it printed.
    bool RunPrintProcess();

  private:
    struct State;
    std::unique_ptr<State> d_;
};

}  // namespace quillon
