#pragma once
// IUnknown: reference counting and interface lookup, the base of every COM
// interface of ours.

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"

namespace quillon {

class IUnknown {
  public:
    // *object := the interface asked for (its count raised) and S_OK, or null
    // and E_NOINTERFACE.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

  protected:
    // Objects are released, never deleted through an interface.
    ~IUnknown() = default;
};

}  // namespace quillon
