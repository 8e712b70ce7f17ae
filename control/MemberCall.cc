/*
 * Carries one host call from its DISPPARAMS to an adapter and back. Run builds a MemberCall for
 * the table row, coerces the host's arguments into args_ through takeArguments, checks the window
 * and the needed texts, then runs the row's adapter inside a catch that turns an exception into
 * DISP_E_EXCEPTION. Adapters read args_ through number, real, yes, text and value, and answer
 * through the answer methods, which fill answer_ and set answered_. Run hands answer_ to the
 * host's result only after the adapter has returned.
 */
#include "control/MemberCall.h"

#include <exception>
#include <string>

#include "control/Quillon_tlb.h"
#include "platform/AnsiCodePage.h"
#include "platform/com/ErrorInfo.h"
#include "ui/window/HostView.h"

namespace quillon {

namespace {

// Maps a declared parameter kind to the VARIANT type that VariantChangeType coerces to. Variant
// parameters are copied instead and never reach here, so VT_EMPTY is only the fallback.
VARTYPE variantKind(ValueKind kind) {
    switch (kind) {
        case ValueKind::Long:
            return VT_I4;
        case ValueKind::Float:
            return VT_R4;
        case ValueKind::Text:
            return VT_BSTR;
        case ValueKind::Bool:
            return VT_BOOL;
        default:
            return VT_EMPTY;
    }
}

// Fills an optional parameter that the host left out or marked missing, from the row's
// declaration. number holds the long, the bool as 1 or 0, and the float's value; a null text
// default becomes an empty text. Any other kind, Variant included, is passed on as missing.
void setDefault(const MemberParam& p, VARIANT* v) {
    switch (p.kind) {
        case ValueKind::Long:
            VariantSetInt(v, p.number);
            break;
        case ValueKind::Bool:
            VariantSetBool(v, p.number != 0);
            break;
        case ValueKind::Text:
            VariantSetText(v, p.text ? p.text : u"");
            break;
        case ValueKind::Float:
            // No float setter is used, so the old content is cleared before the VT_R4 value is
            // written; the int default is narrowed to float.
            VariantClear(v);
            v->vt = VT_R4;
            v->fltVal = static_cast<float>(p.number);
            break;
        default:
            VariantSetMissing(v);
            break;
    }
}

// A member's failure, told to the thread's error object and to the host's
// exception block.
HRESULT failure(std::u16string_view description, EXCEPINFO* exception) {
    // The error object is set only when it could be made, but the EXCEPINFO is filled either way,
    // so a host that passes one still gets the text.
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(CreateErrorInfo(IID_IPDFReader, kProgIdPDFReader, description, &info))) {
        SetErrorInfo(info);
        info->Release();
    }
    if (exception) {
        // wCode stays 0 because scode carries the code; the host owns and frees both BSTRs.
        exception->wCode = 0;
        exception->bstrSource = SysAllocString(kProgIdPDFReader);
        exception->bstrDescription =
            SysAllocStringLen(description.data(), static_cast<std::uint32_t>(description.size()));
        exception->scode = E_FAIL;
    }
    return DISP_E_EXCEPTION;
}

}  // namespace

// Only valid when there is a main window, since view_ is null otherwise.
void MemberCall::runCommand(CommandId command) const {
    view_->RunCommand(command);
}

bool MemberCall::yes(size_t i) const {
    const VARIANT& v = args_[i];
    // Long parameters were coerced to VT_I4, so lVal is read for them; a Bool parameter keeps
    // VT_BOOL, where -1 counts as yes as well.
    return v.vt == VT_BOOL ? v.boolVal != 0 : v.lVal != 0;
}

void MemberCall::answer(std::int32_t n) {
    VariantSetInt(&answer_, n);
    answered_ = true;
}

void MemberCall::answerYes(bool yes) {
    // A VARIANT_BOOL answer is 1 for yes as well, not -1: hosts compare it
    // with 1.
    if (row_.result == ValueKind::Bool) {
        VariantClear(&answer_);
        answer_.vt = VT_BOOL;
        answer_.boolVal = yes ? 1 : 0;
        answered_ = true;
        return;
    }
    answer(yes ? 1 : 0);
}

void MemberCall::answerText(std::u16string_view text) {
    VariantSetText(&answer_, text);
    answered_ = true;
}

void MemberCall::answerValue(const VARIANT& value) {
    // If the copy fails, answered_ turns false, so the host's result is left as it was, even after
    // an earlier answer.
    answered_ = SUCCEEDED(VariantCopy(&answer_, &value));
}

HRESULT MemberCall::takeArguments(const DISPPARAMS& params, std::uint32_t* argError) {
    // A put carries exactly one argument, its value, which may also arrive as the named
    // DISPID_PROPERTYPUT argument; names are checked before counts.
    const bool put = row_.kind == MemberKind::Put;
    // More names than arguments, or arguments without an array, are refused before anything is
    // read.
    if (params.cNamedArgs > params.cArgs || (params.cArgs != 0 && !params.rgvarg))
        return E_INVALIDARG;
    if (params.cNamedArgs != 0) {
        // The one named argument there is: the value of a put.
        if (!put) return DISP_E_NONAMEDARGS;
        if (params.cNamedArgs != 1 || !params.rgdispidNamedArgs ||
            params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
    }
    // Too many arguments is refused here, too few only per parameter below, where optional ones
    // take defaults. Example: WebPrint declares five; a call with two fills i=0 from rgvarg[1],
    // i=1 from rgvarg[0], and i=2..4 from the defaults 0, 0 and true.
    if ((put && params.cArgs != 1) || params.cArgs > row_.paramCount) return DISP_E_BADPARAMCOUNT;
    for (std::uint32_t i = 0; i < row_.paramCount; ++i) {
        const MemberParam& p = row_.params[i];
        // Arguments arrive last first; i < cArgs, so the index is in range.
        const bool given = i < params.cArgs;
        const std::uint32_t at = given ? params.cArgs - 1 - i : 0;
        const VARIANT* arg = given ? &params.rgvarg[at] : nullptr;
        // A left-out required parameter answers DISP_E_BADPARAMCOUNT; one given but marked missing
        // answers DISP_E_PARAMNOTFOUND and names its position in rgvarg.
        if (!given || VariantIsMissing(arg)) {
            if (p.optional) {
                setDefault(p, &args_[i]);
                continue;
            }
            if (!given) return DISP_E_BADPARAMCOUNT;
            if (argError) *argError = at;
            return DISP_E_PARAMNOTFOUND;
        }
        // A Variant parameter is copied as it came; any other kind is coerced, and a refused
        // coercion returns that failure with the argument's rgvarg position.
        const HRESULT hr = p.kind == ValueKind::Variant
                               ? VariantCopy(&args_[i], arg)
                               : VariantChangeType(&args_[i], arg, variantKind(p.kind));
        if (FAILED(hr)) {
            if (argError) *argError = at;
            return hr;
        }
    }
    return S_OK;
}

// A needed text is one declared with needs(); any such parameter that reads as empty stops the
// member.
bool MemberCall::lacksNeededText() const {
    for (size_t i = 0; i < row_.paramCount; ++i) {
        if (row_.params[i].needed && text(i).empty()) return true;
    }
    return false;
}

HRESULT MemberCall::Run(const Member& row, TPDFReaderImpl* control, DocumentSession* session,
                        HostView* view, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                        std::uint32_t* argError) {
    // A row without an adapter is refused before any argument is read.
    if (!row.adapter) return E_NOTIMPL;
    MemberCall call(row, control, session, view);
    HRESULT hr = S_OK;
    try {
        const DISPPARAMS none;
        // A null params is taken as a call with no arguments, so required parameters then answer
        // DISP_E_BADPARAMCOUNT.
        hr = call.takeArguments(params ? *params : none, argError);
        if (FAILED(hr)) return hr;
        // Arguments are checked before the window test, so a bad call is refused even without a
        // main window; withoutWindow rows go on and must test hasWindow themselves.
        if (!(session && view) && !row.withoutWindow) return S_OK;
        if (call.lacksNeededText()) return S_OK;
        hr = row.adapter(call);
    } catch (const std::exception& e) {
        // Returning here skips the handover below, so neither the host's result nor its EXCEPINFO
        // is touched.
        if (row.catchesAll) return S_OK;
        hr = failure(Utf8ToWide(e.what()), exception);
    } catch (...) {
        if (row.catchesAll) return S_OK;
        hr = failure(u"The operation stopped with an unexpected error.", exception);
    }
    if (call.answered_ && result) {
        // The answer moves to the host, text and all.
        VariantClear(result);
        *result = call.answer_;
        // The VARIANT was copied bit for bit, so answer_ is emptied to leave any text it held to
        // the host alone.
        call.answer_.vt = VT_EMPTY;
    }
    return hr;
}

}  // namespace quillon
