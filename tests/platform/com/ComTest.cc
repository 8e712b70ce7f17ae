// Our COM layer: identifiers, texts, variants, the member table and owned
// references. Connection points, coercion, error objects, object safety and
// class factories have files of their own.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"

namespace quillon {
namespace {

// Parsing accepts lower-case digits and gives back the same GUID that formatGuid writes in upper
// case. Each refused text must leave out unchanged. The texts are: an empty one, one without
// braces, one a digit short, one with a wrong separator, one with a non-hex digit, and one with
// trailing characters. Presetting out to IID_IUnknown makes a partial write visible.
TEST(GuidTest, TextFormRoundTripsAndRefusesAnythingElse) {
    const GUID g = IID_IDispatch;
    EXPECT_EQ(formatGuid(g), "{00020400-0000-0000-C000-000000000046}");
    GUID back;
    ASSERT_TRUE(parseGuid("{00020400-0000-0000-c000-000000000046}", &back));
    EXPECT_EQ(back, g);
    const GUID untouched = IID_IUnknown;
    for (const char* bad :
         {"", "00020400-0000-0000-C000-000000000046", "{00020400-0000-0000-C000-00000000004}",
          "{00020400-0000-0000-C000+000000000046}", "{0002040G-0000-0000-C000-000000000046}",
          "{00020400-0000-0000-C000-000000000046}x"}) {
        SCOPED_TRACE(bad);
        GUID out = untouched;
        EXPECT_FALSE(parseGuid(bad, &out));
        EXPECT_EQ(out, untouched);
    }
}

TEST(GuidTest, NewIdentifiersAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        GUID g;
        ASSERT_TRUE(newGuid(&g));
        // The top four bits of Data3 must be 4, and the top two bits of Data4[0] must be binary
        // 10.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        std::string text = formatGuid(g);
        // 38 characters are 32 hex digits, four dashes and two braces. The set then shows that all
        // 100 texts differ.
        EXPECT_EQ(text.size(), 38u);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

// The length is stored, not scanned. u"a\0b" keeps all three units and still ends with a zero at
// index 3. fromBytes keeps an odd count: 3 bytes give a byte length of 3 and a character length of
// 1.
TEST(BstrTest, KeepsLengthZerosInsideAndOddByteCounts) {
    Bstr empty;
    EXPECT_EQ(SysStringLen(empty.get()), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);

    const std::u16string withZero(u"a\0b", 3);
    Bstr text(withZero);
    EXPECT_EQ(SysStringLen(text.get()), 3u);
    EXPECT_EQ(text.view(), withZero);
    EXPECT_EQ(text.get()[3], u'\0');

    Bstr bytes = Bstr::fromBytes(std::string("\x01\x00\xff", 3));
    EXPECT_EQ(SysStringByteLen(bytes.get()), 3u);
    EXPECT_EQ(SysStringLen(bytes.get()), 1u);
    EXPECT_EQ(bytes.bytes(), std::string("\x01\x00\xff", 3));
}

// An object that counts its references and says when it would be freed.
class Counted final : public IDispatch {
  public:
    // Starts at 1 for the owner on the stack. Release never frees the object, so tests read refs
    // to check that every AddRef was matched.
    int refs = 1;
    std::vector<DISPID> invoked;
    // Adds a reference only on success and writes null on failure, as the connection and pointer
    // tests count on.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    HRESULT GetTypeInfoCount(std::uint32_t* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const char16_t* const*, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, std::uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   std::uint32_t*) override {
        invoked.push_back(id);
        return S_OK;
    }
};

// a's AddRef makes 2 and the copy makes 3. Putting text into b releases the copied reference, so
// refs falls to 2. Copying text makes a separate string with its own pointer. Leaving the scope
// clears a, b and c, which brings refs back to 1.
TEST(VariantTest, CopyAndClearKeepTextsAndReferencesBalanced) {
    Counted object;
    {
        Variant a, b;
        a.vt = VT_DISPATCH;
        a.pdispVal = &object;
        object.AddRef();
        ASSERT_EQ(VariantCopy(&b, &a), S_OK);
        EXPECT_EQ(object.refs, 3);
        VariantSetText(&b, u"text");  // releases the copy's reference first
        EXPECT_EQ(object.refs, 2);
        Variant c;
        ASSERT_EQ(VariantCopy(&c, &b), S_OK);
        EXPECT_NE(c.bstrVal, b.bstrVal);
        EXPECT_EQ(VariantText(&c), u"text");
    }
    EXPECT_EQ(object.refs, 1);
}

// VariantTarget follows VT_BYREF|VT_VARIANT to its pointee. It gives null for a null pointer and
// the VARIANT itself when it is no reference. VariantText yields an empty view for both a missing
// target and a non-text value.
TEST(VariantTest, ReferencesLeadToTheirTarget) {
    Variant target;
    VARIANT ref;
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &target;
    VariantSetText(VariantTarget(&ref), u"written through");
    EXPECT_EQ(target.vt, VT_BSTR);
    EXPECT_EQ(VariantText(&ref), u"written through");
    VARIANT nothing;
    nothing.vt = VT_BYREF | VT_VARIANT;
    nothing.pvarVal = nullptr;
    EXPECT_EQ(VariantTarget(&nothing), nullptr);
    EXPECT_EQ(VariantText(&nothing), u"");
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 5;
    EXPECT_EQ(VariantTarget(&number), &number);
    EXPECT_EQ(VariantText(&number), u"");
}

// nameOf returns the spelling the table was built with, and an empty text for an unknown id.
// getIDsOfNames fills every slot, unknown and null names with DISPID_UNKNOWN. It returns
// DISP_E_UNKNOWNNAME if any name failed, and E_POINTER for a null name array.
TEST(DispatchTableTest, MatchesExactlyOrWithoutCaseAsTold) {
    DispatchTable exact({{u"OnOpen", 201}, {u"OnClose", 202}}, DispatchTable::Match::Exact);
    DispatchTable loose({{u"OnOpen", 201}, {u"OnClose", 202}}, DispatchTable::Match::IgnoreCase);
    EXPECT_EQ(exact.find(u"OnOpen"), 201);
    EXPECT_EQ(exact.find(u"onopen"), DISPID_UNKNOWN);
    EXPECT_EQ(loose.find(u"ONCLOSE"), 202);
    EXPECT_EQ(loose.nameOf(202), u"OnClose");
    EXPECT_EQ(loose.nameOf(7), u"");

    const char16_t* names[] = {u"OnClose", u"Other", nullptr};
    DISPID ids[3] = {};
    EXPECT_EQ(loose.getIDsOfNames(names, 3, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 202);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(ids[2], DISPID_UNKNOWN);
    EXPECT_EQ(loose.getIDsOfNames(nullptr, 1, ids), E_POINTER);
}

// retain adds one reference and a copy adds another. A move adds none and leaves its source empty.
// At scope end each holder releases once, back to 1.
TEST(ComPtrTest, ReleasesOnceAndRetainsOnCopy) {
    Counted object;
    {
        auto held = ComPtr<Counted>::retain(&object);
        EXPECT_EQ(object.refs, 2);
        ComPtr<Counted> copy = held;
        EXPECT_EQ(object.refs, 3);
        ComPtr<Counted> moved = std::move(copy);
        EXPECT_EQ(object.refs, 3);
        EXPECT_FALSE(copy);
    }
    EXPECT_EQ(object.refs, 1);
}

}  // namespace
}  // namespace quillon
