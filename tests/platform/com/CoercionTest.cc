// Coercing the values hosts send into the kinds members take, and the mark
// of a left-out optional argument.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/com/Variant.h"

namespace quillon {
namespace {

// Values no integer can hold. With I2 or I4 as the target, the cases expect DISP_E_OVERFLOW for
// them, while an infinite double still becomes an infinite float.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One source value, made fresh for each case.
using Make = std::function<void(Variant*)>;

// Each maker captures its argument by value and writes the source only when its case runs, so
// every case fills a fresh Variant made in the loop and no row sees another's value.
Make i4(std::int32_t n) {
    return [n](Variant* v) { VariantSetInt(v, n); };
}
Make r8(double d) {
    return [d](Variant* v) {
        v->vt = VT_R8;
        v->dblVal = d;
    };
}
Make r4(float f) {
    return [f](Variant* v) {
        v->vt = VT_R4;
        v->fltVal = f;
    };
}
Make text(std::u16string t) {
    return [t](Variant* v) { VariantSetText(v, t); };
}
Make boolean(bool b) {
    return [b](Variant* v) { VariantSetBool(v, b); };
}
// Sets only the tag and never the payload, so these rows test the tag alone: empty, null, error
// and the kind 77.
Make kind(VARTYPE vt) {
    return [vt](Variant* v) { v->vt = vt; };
}

// The value of a result as text, so that one column holds every kind.
std::string shown(const VARIANT& v) {
    // Prints the tag's name and the field that tag selects. std::to_string gives floats six
    // decimals, so 5 shows as "5.000000" and infinity as "inf", and boolVal prints as a number, -1
    // for yes. Any other tag prints its number, which is how a destination that was never written
    // shows up in the reference test.
    switch (v.vt) {
        case VT_I2:
            return "I2 " + std::to_string(v.iVal);
        case VT_I4:
            return "I4 " + std::to_string(v.lVal);
        case VT_R4:
            return "R4 " + std::to_string(v.fltVal);
        case VT_R8:
            return "R8 " + std::to_string(v.dblVal);
        case VT_BOOL:
            return "BOOL " + std::to_string(v.boolVal);
        case VT_BSTR: {
            // Each UTF-16 unit is narrowed to one char, which keeps the ASCII texts of these cases
            // readable.
            const std::u16string_view t = VariantText(&v);
            return "BSTR \"" + std::string(t.begin(), t.end()) + "\"";
        }
        default:
            return "vt " + std::to_string(v.vt);
    }
}

// Rounding is half to even, so the edges are set by where a half lands. 2147483647.4 rounds to the
// largest long, but 2147483647.5 rounds up to 2147483648 and overflows. -2147483648.5 rounds to
// the even -2147483648 and fits. 32767.5 rounds to 32768, one past a short. Any nonzero number
// becomes -1 as a boolean, 2 and NaN included.
TEST(CoercionTest, HostValuesBecomeTheKindAMemberTakes) {
    struct Case {
        const char* what;
        Make source;
        VARTYPE to;
        HRESULT hr;
        // Every failing row expects "I4 99": dest is preset to that, so the row proves that a
        // failed conversion leaves the destination as it was.
        std::string want;  // after a failure: what dest held before
    } const cases[] = {
        {"int to every kind", i4(5), VT_I4, S_OK, "I4 5"},
        {"int to short", i4(-5), VT_I2, S_OK, "I2 -5"},
        {"int to double", i4(5), VT_R8, S_OK, "R8 5.000000"},
        {"int to float", i4(5), VT_R4, S_OK, "R4 5.000000"},
        {"int to text", i4(-42), VT_BSTR, S_OK, "BSTR \"-42\""},
        {"int to boolean", i4(2), VT_BOOL, S_OK, "BOOL -1"},
        {"zero to boolean", i4(0), VT_BOOL, S_OK, "BOOL 0"},
        {"int too large for a short", i4(40000), VT_I2, DISP_E_OVERFLOW, "I4 99"},
        // Fractions to the nearest integer, halves to the even one.
        {"2.5", r8(2.5), VT_I4, S_OK, "I4 2"},
        {"3.5", r8(3.5), VT_I4, S_OK, "I4 4"},
        {"-2.5", r8(-2.5), VT_I4, S_OK, "I4 -2"},
        {"2.6", r8(2.6), VT_I4, S_OK, "I4 3"},
        {"-0.4", r8(-0.4), VT_I4, S_OK, "I4 0"},
        {"largest long", r8(2147483647.4), VT_I4, S_OK, "I4 2147483647"},
        {"rounds past the largest", r8(2147483647.5), VT_I4, DISP_E_OVERFLOW, "I4 99"},
        {"smallest long", r8(-2147483648.5), VT_I4, S_OK, "I4 -2147483648"},
        {"below the smallest", r8(-2147483649.0), VT_I4, DISP_E_OVERFLOW, "I4 99"},
        {"short's edge", r8(32767.5), VT_I2, DISP_E_OVERFLOW, "I4 99"},
        // What an integer cannot be at all.
        {"NaN", r8(kNaN), VT_I4, DISP_E_OVERFLOW, "I4 99"},
        {"infinity", r8(kInf), VT_I4, DISP_E_OVERFLOW, "I4 99"},
        {"minus infinity", r8(-kInf), VT_I2, DISP_E_OVERFLOW, "I4 99"},
        {"huge", r8(1e300), VT_I4, DISP_E_OVERFLOW, "I4 99"},
        {"float NaN", r4(std::nanf("")), VT_I4, DISP_E_OVERFLOW, "I4 99"},
        {"huge to float", r8(1e300), VT_R4, DISP_E_OVERFLOW, "I4 99"},
        {"infinity to float", r8(kInf), VT_R4, S_OK, "R4 inf"},
        {"float to int", r4(7.5f), VT_I4, S_OK, "I4 8"},
        {"double to text", r8(0.1), VT_BSTR, S_OK, "BSTR \"0.1\""},
        {"float to text", r4(0.1f), VT_BSTR, S_OK, "BSTR \"0.1\""},
        {"NaN to boolean", r8(kNaN), VT_BOOL, S_OK, "BOOL -1"},
        // Booleans count -1 for yes.
        {"yes to int", boolean(true), VT_I4, S_OK, "I4 -1"},
        {"yes to text", boolean(true), VT_BSTR, S_OK, "BSTR \"-1\""},
        {"no to double", boolean(false), VT_R8, S_OK, "R8 0.000000"},
        // Texts of numbers.
        {"blanks around", text(u" 42\t"), VT_I4, S_OK, "I4 42"},
        {"plus sign", text(u"+7"), VT_I4, S_OK, "I4 7"},
        {"fraction", text(u"-3.5"), VT_I4, S_OK, "I4 -4"},
        {"exponent", text(u"1e3"), VT_I2, S_OK, "I2 1000"},
        {"double", text(u"2.25"), VT_R8, S_OK, "R8 2.250000"},
        {"too long for a long", text(u"3000000000"), VT_I4, DISP_E_OVERFLOW, "I4 99"},
        {"too large for a double", text(u"1e999"), VT_R8, DISP_E_OVERFLOW, "I4 99"},
        {"a word", text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, "I4 99"},
        {"empty text", text(u""), VT_I4, DISP_E_TYPEMISMATCH, "I4 99"},
        {"hexadecimal", text(u"0x10"), VT_I4, DISP_E_TYPEMISMATCH, "I4 99"},
        {"nan as text", text(u"nan"), VT_R8, DISP_E_TYPEMISMATCH, "I4 99"},
        {"two signs", text(u"+-1"), VT_I4, DISP_E_TYPEMISMATCH, "I4 99"},
        {"not ASCII", text(u"\uFF11"), VT_I4, DISP_E_TYPEMISMATCH, "I4 99"},
        {"true as boolean", text(u"True"), VT_BOOL, S_OK, "BOOL -1"},
        {"false as boolean", text(u"FALSE"), VT_BOOL, S_OK, "BOOL 0"},
        {"true is no number", text(u"true"), VT_I4, DISP_E_TYPEMISMATCH, "I4 99"},
        {"text to text", text(u"as is"), VT_BSTR, S_OK, "BSTR \"as is\""},
        // Nothing is 0; null, errors and interfaces are nothing to convert.
        {"empty to int", kind(VT_EMPTY), VT_I4, S_OK, "I4 0"},
        {"empty to text", kind(VT_EMPTY), VT_BSTR, S_OK, "BSTR \"\""},
        {"empty to boolean", kind(VT_EMPTY), VT_BOOL, S_OK, "BOOL 0"},
        {"null", kind(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, "I4 99"},
        {"error", kind(VT_ERROR), VT_BSTR, DISP_E_TYPEMISMATCH, "I4 99"},
        {"unknown kind", kind(77), VT_I4, DISP_E_BADVARTYPE, "I4 99"},
        {"to a kind we do not make", i4(1), VT_DISPATCH, DISP_E_BADVARTYPE, "I4 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant source;
        c.source(&source);
        Variant dest;
        VariantSetInt(&dest, 99);
        // The destination comes first and the source second. The kind asked for is the third
        // argument.
        EXPECT_EQ(VariantChangeType(&dest, &source, c.to), c.hr);
        EXPECT_EQ(shown(dest), c.want);
    }
}

// Each source is a VT_BYREF VARIANT pointing at a local, and the conversion reads through it. A
// 1.5 reached through a VARIANT rounds half to even to 2. A NaN overflows just as it does by
// value. dest starts from its default, so a failure shows "vt 0" and not "I4 99".
TEST(CoercionTest, ReferencesAreReadThroughAndMayBeConvertedInPlace) {
    std::int32_t n = 12;
    double nan = kNaN;
    Bstr digits(u"34");
    // held is a raw BSTR borrowed from digits, which keeps ownership. toText points at held, so
    // digits must outlive the loop.
    BSTR held = digits.get();
    Variant inner;
    inner.vt = VT_R8;
    inner.dblVal = 1.5;
    // These are raw VARIANTs that the test never clears, because they only point at locals the
    // test already owns.
    VARIANT toLong, toNaN, toText, toVariant, toNothing;
    toLong.vt = VT_BYREF | VT_I4;
    toLong.plVal = &n;
    toNaN.vt = VT_BYREF | VT_R8;
    toNaN.pdblVal = &nan;
    toText.vt = VT_BYREF | VT_BSTR;
    toText.pbstrVal = &held;
    toVariant.vt = VT_BYREF | VT_VARIANT;
    toVariant.pvarVal = &inner;
    toNothing.vt = VT_BYREF | VT_I4;
    // A by-reference tag with a null pointer makes the conversion fail with E_INVALIDARG, and dest
    // stays unwritten.
    toNothing.plVal = nullptr;
    struct Case {
        const char* what;
        VARIANT* source;
        HRESULT hr;
        std::string want;
    } const cases[] = {
        {"long", &toLong, S_OK, "I4 12"},
        {"NaN", &toNaN, DISP_E_OVERFLOW, "vt 0"},
        {"text", &toText, S_OK, "I4 34"},
        {"variant", &toVariant, S_OK, "I4 2"},
        {"null reference", &toNothing, E_INVALIDARG, "vt 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Variant dest;
        EXPECT_EQ(VariantChangeType(&dest, c.source, VT_I4), c.hr);
        EXPECT_EQ(shown(dest), c.want);
    }

    // In place: the text is read before it is freed.
    Variant same;
    VariantSetText(&same, u"8");
    // The same Variant is both source and destination. ASSERT stops the test before shown reads a
    // result that was never made.
    ASSERT_EQ(VariantChangeType(&same, &same, VT_I4), S_OK);
    EXPECT_EQ(shown(same), "I4 8");
}

// A missing argument is VT_ERROR with DISP_E_PARAMNOTFOUND. It is recognised directly, through a
// referenced VARIANT, and through a referenced error code. Any other error code, an empty Variant
// and a null pointer are not missing.
TEST(CoercionTest, AMissingArgumentIsAnErrorValueOfItsOwn) {
    Variant missing;
    VariantSetMissing(&missing);
    EXPECT_EQ(missing.vt, VT_ERROR);
    EXPECT_EQ(missing.scode, DISP_E_PARAMNOTFOUND);
    EXPECT_TRUE(VariantIsMissing(&missing));

    VARIANT ref;
    ref.vt = VT_BYREF | VT_VARIANT;
    ref.pvarVal = &missing;
    EXPECT_TRUE(VariantIsMissing(&ref));
    // pscode points at this local, so it must live as long as codeRef is read.
    HRESULT code = DISP_E_PARAMNOTFOUND;
    VARIANT codeRef;
    codeRef.vt = VT_BYREF | VT_ERROR;
    codeRef.pscode = &code;
    EXPECT_TRUE(VariantIsMissing(&codeRef));

    Variant otherError;
    otherError.vt = VT_ERROR;
    otherError.scode = E_FAIL;
    Variant empty;
    EXPECT_FALSE(VariantIsMissing(&otherError));
    EXPECT_FALSE(VariantIsMissing(&empty));
    EXPECT_FALSE(VariantIsMissing(nullptr));
}

}  // namespace
}  // namespace quillon
