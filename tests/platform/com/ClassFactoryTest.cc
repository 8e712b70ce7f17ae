// A module's class factory: making objects, refusing aggregation, and the
// server locks that keep the module loaded.

#include <gtest/gtest.h>

#include "platform/com/ClassFactory.h"
#include "platform/com/ModuleLock.h"

namespace quillon {
namespace {

// The only interface ID that makeOne accepts.
const IID kMade{0x0C4E9A71, 0x2B3D, 0x4F50, {0x86, 0x1A, 0x7D, 0x2E, 0x93, 0xB4, 0x05, 0xC6}};
int g_objects = 0;
IID g_asked;

// A single static object whose AddRef and Release return fixed numbers, so nothing is ever freed.
class Made final : public IUnknown {
  public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
};
Made g_made;

// Counts calls and records the ID asked for, so a test can tell whether the factory reached the
// maker.
HRESULT makeOne(REFIID iid, void** object) {
    ++g_objects;
    g_asked = iid;
    if (iid != kMade) return E_NOINTERFACE;
    *object = &g_made;
    return S_OK;
}

TEST(ClassFactoryTest, MakesObjectsButRefusesAggregation) {
    ClassFactory factory(makeOne);
    void* object = &g_made;
    // When an outer object is passed, the call is refused and the out pointer is cleared;
    // g_objects staying 0 shows that neither refused call reached makeOne.
    EXPECT_EQ(factory.CreateInstance(&g_made, kMade, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory.CreateInstance(nullptr, kMade, nullptr), E_POINTER);
    EXPECT_EQ(g_objects, 0);

    ASSERT_EQ(factory.CreateInstance(nullptr, kMade, &object), S_OK);
    EXPECT_EQ(object, &g_made);
    EXPECT_EQ(g_asked, kMade);
    // A refusal from the maker is passed back, and the out pointer is left null.
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    void* asFactory = nullptr;
    ASSERT_EQ(factory.QueryInterface(IID_IClassFactory, &asFactory), S_OK);
    EXPECT_EQ(asFactory, static_cast<IClassFactory*>(&factory));
    factory.Release();
}

TEST(ClassFactoryTest, ServerLocksCountWithTheModulesObjects) {
    ClassFactory factory(makeOne);
    // The count is compared with its starting value, because other code may already hold locks;
    // LockServer(true) and ModuleLockAdd each add one to the same count.
    const long before = ModuleLockCount();
    factory.LockServer(true);
    ModuleLockAdd();  // an object made
    EXPECT_EQ(ModuleLockCount(), before + 2);
    factory.LockServer(false);
    ModuleLockRelease();
    EXPECT_EQ(ModuleLockCount(), before);
}

}  // namespace
}  // namespace quillon
