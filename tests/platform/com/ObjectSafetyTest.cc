// What an object tells a scripting host about its safety, as the control
// answers: untrusted callers supported, nothing enabled until a host sets
// it, and only for interfaces the object has.

#include <gtest/gtest.h>

#include "platform/com/Dispatch.h"
#include "platform/com/ObjectSafety.h"

namespace quillon {
namespace {

// Answers IUnknown and IDispatch, nothing else.
class Scripted final : public IUnknown {
  public:
    int refs = 1;
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
};

const IID kOther{0x11D2A3B4, 0xC5D6, 0x47E8, {0x9F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 0x60}};

TEST(ObjectSafetyTest, AnswersAsTheControlDoes) {
    Scripted object;
    ObjectSafety safety(INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    std::uint32_t supported = 9, enabled = 9;
    struct Step {
        const char* what;
        bool set;
        IID iid;
        std::uint32_t mask, value;
        HRESULT hr;
        std::uint32_t supported, enabled;  // what a get answers afterwards for IDispatch
    } const steps[] = {
        {"before any set", false, IID_IDispatch, 0, 0, S_OK, 1, 0},
        {"untrusted callers on", true, IID_IDispatch, 1, 1, S_OK, 1, 1},
        {"untrusted data is not supported", true, IID_IDispatch, 2, 2, E_FAIL, 1, 1},
        {"nor both", true, IID_IDispatch, 3, 0, E_FAIL, 1, 1},
        {"an option outside the mask stays", true, IID_IDispatch, 0, 0, S_OK, 1, 1},
        {"an interface the object lacks", true, kOther, 1, 0, E_NOINTERFACE, 1, 1},
        {"untrusted callers off", true, IID_IUnknown, 1, 0, S_OK, 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.set) {
            EXPECT_EQ(safety.set(&object, s.iid, s.mask, s.value), s.hr);
        }
        EXPECT_EQ(safety.get(&object, IID_IDispatch, &supported, &enabled), S_OK);
        EXPECT_EQ(supported, s.supported);
        EXPECT_EQ(enabled, s.enabled);
    }
    // For an interface the object lacks: both 0 and the object's answer.
    EXPECT_EQ(safety.get(&object, kOther, &supported, &enabled), E_NOINTERFACE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety.get(&object, IID_IDispatch, nullptr, &enabled), E_POINTER);
    EXPECT_EQ(safety.get(&object, IID_IDispatch, &supported, nullptr), E_POINTER);
    // Asking the object holds no reference.
    EXPECT_EQ(object.refs, 1);
}

}  // namespace
}  // namespace quillon
