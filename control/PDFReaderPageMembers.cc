/*
 * Adapters that read a member's arguments from the MemberCall by position, hand them to the
 * document session or the host view, and answer the host with the result. Each returns S_OK, so an
 * engine failure reaches the host only through the answered value. Texts go on as UTF-16 strings,
 * except the watermark and page-enabling texts, which are first narrowed to the system code page.
 * Float positions are clamped to int where the watermark call takes whole points.
 */
#include "control/PDFReaderPageMembers.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "control/MemberCall.h"
#include "platform/AnsiCodePage.h"
#include "session/DocumentSession.h"
#include "ui/window/HostView.h"

namespace quillon {

namespace {

// Watermark texts reach the engine in the system code page.
std::string ansi(std::u16string_view text) {
    return WideToAnsi(text);
}

// A position in points, truncated toward zero; a value no int holds goes
// to the nearest one that does, and NaN to 0.
int truncated(float value) {
    // NaN has to be caught first: it compares false with both bounds below and would otherwise
    // reach the cast.
    if (std::isnan(value)) return 0;
    // The literal has no exact float form and rounds to 2^31, so this test catches every value the
    // cast cannot hold; 3e9 gives INT32_MAX.
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    // Within range the cast drops the fraction: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<int>(value);
}

}  // namespace

HRESULT PDFReaderPageMembers::wateMark(MemberCall& c) {
    // Only bits 0 to 15 decide the answer: an engine result of 0x00010000 answers false, and
    // 0x00010001 answers true.
    const int result =
        c.session().addWatermark(c.number(0), c.number(1), ansi(c.text(2)), c.number(3),
                                 c.number(4), c.number(5), c.yes(6), c.number(7), c.number(8));
    // The host hears the low half of the engine's answer.
    c.answerYes((result & 0xFFFF) != 0);
    return S_OK;
}

HRESULT PDFReaderPageMembers::insertText(MemberCall& c) {
    const int page = c.number(0);
    // A one-page watermark: argument 0 is both the start and end page, and fixed values 100, 0 and
    // false fill the slots that wateMark takes from its arguments 3, 5 and 6.
    c.answer(c.session().addWatermark(page, page, ansi(c.text(3)), 100, c.number(4), 0, false,
                                      truncated(c.real(1)), truncated(c.real(2))));
    return S_OK;
}

HRESULT PDFReaderPageMembers::insertImage(MemberCall& c) {
    const int page = c.number(0);
    // The image goes on a single page; its four positions stay floats, unlike insertText's.
    c.answer(c.session().insertImage(page, page, std::u16string(c.text(5)), c.real(1), c.real(2),
                                     c.real(3), c.real(4), "ImageC"));
    return S_OK;
}

HRESULT PDFReaderPageMembers::enablePages(MemberCall& c) {
    c.answer(c.session().enablePages(ansi(c.text(0)), c.number(1) != 0, ansi(c.text(2))));
    return S_OK;
}

HRESULT PDFReaderPageMembers::importPages(MemberCall& c) {
    // The host's arguments 1 to 3 reach the session in reverse order: argument 3 first and
    // argument 1 last.
    c.answer(
        c.session().importPages(std::u16string(c.text(0)), c.number(3), c.number(2), c.number(1)));
    return S_OK;
}

HRESULT PDFReaderPageMembers::deletePages(MemberCall& c) {
    c.answer(c.session().deletePages(c.session().document(), c.number(0), c.number(1)));
    return S_OK;
}

HRESULT PDFReaderPageMembers::importFieldValue(MemberCall& c) {
    c.answer(c.session().importFieldValue(std::u16string(c.text(0)), std::u16string(c.text(1))));
    return S_OK;
}

HRESULT PDFReaderPageMembers::exportFieldValue(MemberCall& c) {
    c.answerText(c.session().exportFieldValue(std::u16string(c.text(0))));
    return S_OK;
}

HRESULT PDFReaderPageMembers::importImagePage(MemberCall& c) {
    // Argument 2 becomes a bool, so any nonzero long counts as true.
    c.answer(c.session().importImagePage(std::u16string(c.text(0)), c.number(1), c.number(2) != 0));
    return S_OK;
}

HRESULT PDFReaderPageMembers::importTemplate(MemberCall& c) {
    // Unlike the other adapters here, this one goes through the view rather than the session.
    c.answer(c.view().ImportTemplate(std::u16string(c.text(0))));
    return S_OK;
}

}  // namespace quillon
