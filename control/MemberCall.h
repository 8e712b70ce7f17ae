#pragma once
// MemberCall: one host call of a member of the table, and the rules every
// member follows, kept here once rather than in each adapter:
//  - the arguments are coerced to the kinds the row declares (a refusal,
//    such as NaN for a long, answers the coercion's failure and names the
//    argument in *argError); an argument left out at the end, or marked
//    missing, takes its declared default; a required one left out answers
//    DISP_E_BADPARAMCOUNT (DISP_E_PARAMNOTFOUND when marked missing);
//  - without a main window a member does nothing and answers S_OK, its
//    result left as the host passed it (rows that work without one aside);
//  - a text the row needs, null or empty, makes the member do nothing and
//    answer S_OK;
//  - an exception out of the window's work answers DISP_E_EXCEPTION, with
//    the thread's error object (source "Quillon.PDFReader", IPDFReader, the
//    exception's text) and the host's EXCEPINFO filled; what the member
//    answered before it stays answered. Rows that catch everything answer
//    S_OK without a result instead;
//  - yes/no answers are 1 and 0, also where the row answers a VARIANT_BOOL;
//  - a member that answers nothing leaves the host's result as it was.

#include <array>
#include <cstdint>
#include <string_view>

#include "control/PDFReaderMembers.h"
#include "platform/com/Dispatch.h"
#include "ui/actions/CommandId.h"

namespace quillon {

class DocumentSession;
class HostView;
class TPDFReaderImpl;

class MemberCall {
  public:
    // Runs row for a host's Invoke. The adapter works on the control, its
    // document session and the window that shows it (both null when the
    // control has no main window).
    static HRESULT Run(const Member& row, TPDFReaderImpl* control, DocumentSession* session,
                       HostView* view, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                       std::uint32_t* argError);

    TPDFReaderImpl& control() const { return *control_; }
    // The document and what is done to it; valid for every row but those
    // that run without a main window (which ask hasWindow first).
    DocumentSession& session() const { return *session_; }
    // What is shown: the view, the bars, the commands, the dialogs.
    HostView& view() const { return *view_; }
    bool hasWindow() const { return view_ != nullptr; }
    // Runs one of the window's commands as a click would.
    void runCommand(CommandId command) const;

    // The in-parameters by declaration order, as the row declares them.
    std::int32_t number(size_t i) const { return args_[i].lVal; }
    float real(size_t i) const { return args_[i].fltVal; }
    // A long or VARIANT_BOOL parameter: any non-zero value is yes.
    bool yes(size_t i) const;
    std::u16string_view text(size_t i) const { return VariantText(&args_[i]); }
    const VARIANT& value(size_t i) const { return args_[i]; }

    // The member's answer, in the kind its row declares.
    void answer(std::int32_t n);
    void answerYes(bool yes);
    void answerText(std::u16string_view text);
    void answerValue(const VARIANT& value);

  private:
    MemberCall(const Member& row, TPDFReaderImpl* control, DocumentSession* session, HostView* view)
        : row_(row), control_(control), session_(session), view_(view) {}
    HRESULT takeArguments(const DISPPARAMS& params, std::uint32_t* argError);
    bool lacksNeededText() const;

    const Member& row_;
    TPDFReaderImpl* control_;
    DocumentSession* session_;
    HostView* view_;
    std::array<Variant, kMaxMemberParams> args_;
    Variant answer_;
    bool answered_ = false;
};

}  // namespace quillon
