#pragma once
// IPropertyNotifySink: how a container hears of an object's properties. The
// object asks every connected sink before a property changes (a sink may
// refuse with S_FALSE) and tells them after it changed.

#include "platform/com/Unknown.h"

namespace quillon {

class IPropertyNotifySink : public IUnknown {
  public:
    virtual HRESULT OnChanged(DISPID id) = 0;
    // S_OK lets the change happen, S_FALSE refuses it.
    virtual HRESULT OnRequestEdit(DISPID id) = 0;

  protected:
    ~IPropertyNotifySink() = default;
};

extern const IID IID_IPropertyNotifySink;

}  // namespace quillon
