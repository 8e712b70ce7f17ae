#pragma once
// The adapters of members that pass one call on unchanged: a yes/no, a
// number or nothing, from the document session or from the window's
// HostView, and the host's fields as they are. A member with a rule of its
// own (a conversion, a default, a refusal) keeps an adapter of its own.

#include <functional>

#include "control/MemberCall.h"
#include "session/DocumentSession.h"
#include "ui/window/HostView.h"

namespace quillon::adapt {

template <auto Operation>
HRESULT sessionYes(MemberCall& c) {
    c.answerYes(std::invoke(Operation, c.session()));
    return S_OK;
}

template <auto Operation>
HRESULT sessionNumber(MemberCall& c) {
    c.answer(std::invoke(Operation, c.session()));
    return S_OK;
}

template <auto Operation>
HRESULT viewYes(MemberCall& c) {
    c.answerYes(std::invoke(Operation, c.view()));
    return S_OK;
}

template <auto Operation>
HRESULT viewNumber(MemberCall& c) {
    c.answer(std::invoke(Operation, c.view()));
    return S_OK;
}

// The host's result is left as it was.
template <auto Operation>
HRESULT viewRun(MemberCall& c) {
    std::invoke(Operation, c.view());
    return S_OK;
}

// A yes/no of the window: any value but 0 sets it.
template <auto Write>
HRESULT viewPutYes(MemberCall& c) {
    std::invoke(Write, c.view(), c.number(0) != 0);
    return S_OK;
}

template <auto Field>
HRESULT getHostField(MemberCall& c) {
    c.answer(c.session().host().*Field);
    return S_OK;
}

template <auto Field>
HRESULT putHostField(MemberCall& c) {
    c.session().host().*Field = c.number(0);
    return S_OK;
}

}  // namespace quillon::adapt
