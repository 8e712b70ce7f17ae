// Error objects: one a thread, taken once, with what the failing object
// said.

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"

namespace quillon {
namespace {

// The interface id recorded in the error objects and checked back through GetGUID.
const IID kFailed{0x6A0F4B2D, 0x13C8, 0x4E77, {0xA1, 0x52, 0x0B, 0x9E, 0x44, 0xD3, 0x18, 0x7C}};

// SetErrorInfo keeps its own reference, so releasing made leaves the stored object alive. Another
// thread sees nothing: it gets S_FALSE, and null is written over its preset pointer. The owning
// thread takes the object with its reference, which adopt holds without adding one, and a second
// take finds nothing.
TEST(ErrorInfoTest, AThreadsErrorObjectIsTakenOnceAndOnlyByThatThread) {
    IErrorInfo* made = nullptr;
    ASSERT_EQ(CreateErrorInfo(kFailed, u"Quillon.PDFReader", u"the file is gone", &made), S_OK);
    ASSERT_EQ(SetErrorInfo(made), S_OK);
    made->Release();

    HRESULT elsewhere = S_OK;
    std::thread([&] {
        // Preset to a non-null value, so the check shows that null was written.
        IErrorInfo* none = made;
        elsewhere = GetErrorInfo(&none);
        EXPECT_EQ(none, nullptr);
    }).join();
    EXPECT_EQ(elsewhere, S_FALSE);

    IErrorInfo* taken = nullptr;
    ASSERT_EQ(GetErrorInfo(&taken), S_OK);
    auto held = ComPtr<IErrorInfo>::adopt(taken);
    GUID iid;
    ASSERT_EQ(held->GetGUID(&iid), S_OK);
    EXPECT_EQ(iid, kFailed);
    BSTR source = nullptr, description = nullptr;
    ASSERT_EQ(held->GetSource(&source), S_OK);
    ASSERT_EQ(held->GetDescription(&description), S_OK);
    EXPECT_EQ(Bstr::adopt(source).view(), u"Quillon.PDFReader");
    EXPECT_EQ(Bstr::adopt(description).view(), u"the file is gone");

    IErrorInfo* again = nullptr;
    EXPECT_EQ(GetErrorInfo(&again), S_FALSE);
    EXPECT_EQ(again, nullptr);
}

// Setting second drops first, so the description taken is "second". Setting null clears a pending
// error. A null out pointer gives E_POINTER.
TEST(ErrorInfoTest, ANewErrorReplacesTheOldAndNullClearsIt) {
    IErrorInfo* first = nullptr;
    IErrorInfo* second = nullptr;
    ASSERT_EQ(CreateErrorInfo(kFailed, u"a", u"first", &first), S_OK);
    ASSERT_EQ(CreateErrorInfo(kFailed, u"b", u"second", &second), S_OK);
    SetErrorInfo(first);
    SetErrorInfo(second);
    first->Release();
    second->Release();
    IErrorInfo* taken = nullptr;
    ASSERT_EQ(GetErrorInfo(&taken), S_OK);
    BSTR description = nullptr;
    taken->GetDescription(&description);
    EXPECT_EQ(Bstr::adopt(description).view(), u"second");
    taken->Release();

    IErrorInfo* third = nullptr;
    ASSERT_EQ(CreateErrorInfo(kFailed, u"c", u"third", &third), S_OK);
    SetErrorInfo(third);
    third->Release();
    SetErrorInfo(nullptr);
    EXPECT_EQ(GetErrorInfo(&taken), S_FALSE);
    EXPECT_EQ(GetErrorInfo(nullptr), E_POINTER);
}

}  // namespace
}  // namespace quillon
