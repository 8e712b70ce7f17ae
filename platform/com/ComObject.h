#pragma once
// A heap object that offers one interface: QueryInterface answers IUnknown
// and that interface, the count starts at 1 for its maker, and the last
// Release deletes it. The small objects our layer hands out (enumerators,
// error objects) are all of this kind.

#include <atomic>
#include <cstdint>

#include "platform/com/Unknown.h"

namespace quillon {

template <typename Interface>
class ComObject : public Interface {
  public:
    explicit ComObject(const IID& iid) : iid_(iid) {}
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == iid_) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~ComObject() = default;

  private:
    const IID& iid_;
    std::atomic<std::uint32_t> refs_{1};
};

}  // namespace quillon
