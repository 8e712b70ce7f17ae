#pragma once
// How a host in the same process shows a control: in place of in-place
// activation, the control hands over its top widget (a QWidget*, passed as
// void* so that this layer needs no Qt), or takes a native window of a
// foreign host (an X11 window id) as its parent. A host that shows the
// control in a page tells it the page's address, which a web page's
// container would otherwise give.

#include <cstdint>

#include "platform/com/Unknown.h"

namespace quillon {

class IControlWidget : public IUnknown {
  public:
    // *widget := the control's top QWidget; the control keeps owning it.
    virtual HRESULT GetWidget(void** widget) = 0;
    // Places the control inside the native window (0: back to no parent).
    virtual HRESULT SetParentWindow(std::uintptr_t nativeWindow) = 0;
    // The address of the page the control is shown in (a NUL-terminated
    // text, copied); null: no page, as at the start.
    virtual HRESULT SetPageAddress(const char16_t* address) = 0;

  protected:
    ~IControlWidget() = default;
};

extern const IID IID_IControlWidget;

}  // namespace quillon
