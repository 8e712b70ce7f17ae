/*
 * Turns each ControlEvents call into a dispatch call on the event connection point. Each handler
 * fills an EventArgs array with its arguments in reverse order and passes it to fire. fire keeps
 * the control referenced through CallHold while the point calls the sinks. The array's destructor
 * clears the VARIANTs once fire has returned.
 */
#include "control/TEvents_PDFReader.h"

#include "control/Quillon_tlb.h"
#include "control/TPDFReaderImpl.h"

namespace quillon {

namespace {

// An event's arguments, last first, freed once the event has been fired.
// (A plain array: sinks index into it as VARIANTs.)
template <size_t N>
struct EventArgs {
    VARIANT v[N];
    EventArgs() = default;
    EventArgs(const EventArgs&) = delete;
    EventArgs& operator=(const EventArgs&) = delete;
    // Clearing frees what VariantSetText put in, and it runs only after fire has returned, so the
    // sinks see the values for the whole call.
    ~EventArgs() {
        for (VARIANT& a : v) VariantClear(&a);
    }
};

}  // namespace

TEvents_PDFReader::TEvents_PDFReader(TPDFReaderImpl& control)
    : control_(control),
      point_(&control, DIID_IPDFReaderEvents, kSinkSlots,
             ConnectionPoint::Callers::CreatingThread) {}

void TEvents_PDFReader::fire(DISPID id, VARIANT* args, std::uint32_t count) {
    // If a sink releases the last reference during Fire, the hold's destructor drops the count to
    // 0 and destroys the control with destroy(true), which is deferred rather than done under the
    // caller's stack.
    TPDFReaderImpl::CallHold hold(control_);
    DISPPARAMS params;
    // With no arguments, rgvarg is null rather than a pointer to an empty array.
    params.rgvarg = count ? args : nullptr;
    params.cArgs = count;
    point_.Fire(id, &params);
}

void TEvents_PDFReader::OnStatus(const std::u16string& status) {
    EventArgs<1> args;
    VariantSetText(&args.v[0], status);
    fire(kEventOnStatus, args.v, 1);
}

void TEvents_PDFReader::OnOpen() {
    fire(kEventOnOpen, nullptr, 0);
}

void TEvents_PDFReader::OnClose() {
    fire(kEventOnClose, nullptr, 0);
}

void TEvents_PDFReader::OnDestroy() {
    fire(kEventOnDestroy, nullptr, 0);
}

void TEvents_PDFReader::OnAddSignature(int index) {
    EventArgs<1> args;
    VariantSetInt(&args.v[0], index);
    fire(kEventOnAddSignature, args.v, 1);
}

void TEvents_PDFReader::OnDelSignature(int index) {
    EventArgs<1> args;
    VariantSetInt(&args.v[0], index);
    fire(kEventOnDelSignature, args.v, 1);
}

void TEvents_PDFReader::OnModSignature(int index, bool valid) {
    // Hosts read the validity as the number 1 or 0 (VT_I2), not as a
    // boolean.
    EventArgs<2> args;
    args.v[0].vt = VT_I2;
    args.v[0].iVal = valid ? 1 : 0;
    // The index is the first argument, so it goes last in the array: OnModSignature(3, true) is
    // sent as v[1] = 3 and v[0] = 1.
    VariantSetInt(&args.v[1], index);
    fire(kEventOnModSignature, args.v, 2);
}

void TEvents_PDFReader::OnMenuClick(int index, const std::u16string& caption) {
    EventArgs<2> args;
    VariantSetText(&args.v[0], caption);
    VariantSetInt(&args.v[1], index);
    fire(kEventOnMenuClick, args.v, 2);
}

void TEvents_PDFReader::OnToolsClick(int index, const std::u16string& caption) {
    EventArgs<2> args;
    VariantSetText(&args.v[0], caption);
    VariantSetInt(&args.v[1], index);
    fire(kEventOnToolsClick, args.v, 2);
}

void TEvents_PDFReader::OnPageNoChange(int page) {
    EventArgs<1> args;
    VariantSetInt(&args.v[0], page);
    fire(kEventOnPageNoChange, args.v, 1);
}

}  // namespace quillon
