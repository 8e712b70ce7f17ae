/*
 * Implements a connection-point container that holds the single print-events point. It also runs a
 * two-step print: the "before" event passes three by-reference texts, the first of them is copied
 * into the "after" event as the document, and the result is whatever boolean a sink wrote into the
 * second by-reference value.
 */
#include "ui/pen/PrintEventSource.h"

#include "platform/com/Variant.h"
#include "platform/sealkit/HandwritingComponent.h"

namespace quillon {

namespace {

// Events carry a by-reference variant for each value a sink may replace:
// the sink writes into the variant pointed at.
void refer(VARIANT* arg, VARIANT* value) {
    arg->vt = VT_BYREF | VT_VARIANT;
    arg->pvarVal = value;
}

}  // namespace

// The point accepts any number of sinks and reports this object as its container.
PrintEventSource::PrintEventSource()
    : point_(this, IID_SealPrintEvents, ConnectionPoint::kUnbounded) {}

PrintEventSource::~PrintEventSource() {
    // Every sink is dropped before the point member is destroyed, so no connection outlives the
    // source.
    point_.UnadviseAll();
}

HRESULT PrintEventSource::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    // Both IUnknown and the container identity resolve to the same container pointer, so either
    // query gives the same object.
    if (iid == IID_IUnknown || iid == IID_IConnectionPointContainer) {
        *object = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT PrintEventSource::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    if (iid != IID_SealPrintEvents) {
        *point = nullptr;
        return CONNECT_E_NOCONNECTION;
    }
    // The point is AddRef'd before it is handed out, as the COM out-parameter rule requires, even
    // though the container itself counts nothing.
    point_.AddRef();
    *point = &point_;
    return S_OK;
}

bool PrintEventSource::run() {
    if (point_.sinkCount() == 0) return false;
    Variant values[3];
    // Each slot starts as an empty text, so a sink that fills in nothing leaves an empty document
    // rather than an unset variant.
    for (Variant& v : values) VariantSetText(&v, u"");
    VARIANT before[3];
    for (int i = 0; i < 3; ++i) refer(&before[i], &values[i]);
    DISPPARAMS beforeParams;
    beforeParams.rgvarg = before;
    beforeParams.cArgs = 3;
    point_.Fire(kPrintEventBefore, &beforeParams);

    Variant document, printed;
    // Only the document text written into slot 0 during the first event goes on to the second
    // event.
    VariantSetText(&document, VariantText(&values[0]));
    VariantSetBool(&printed, false);
    VARIANT after[2];
    refer(&after[0], &document);
    refer(&after[1], &printed);
    DISPPARAMS afterParams;
    afterParams.rgvarg = after;
    afterParams.cArgs = 2;
    // No sink left after the first event: nobody printed.
    if (point_.Fire(kPrintEventAfter, &afterParams) == 0) return false;
    Variant answer;
    // A sink may write any type convertible to a boolean, such as an integer, and a nonzero value
    // counts as printed. A value that cannot be converted counts as not printed.
    if (FAILED(VariantChangeType(&answer, &printed, VT_BOOL))) return false;
    return answer.boolVal != 0;
}

}  // namespace quillon
