// The rules every member follows, kept once in MemberCall: arguments
// coerced and defaulted, no main window, needed texts, exceptions, yes/no
// answers, results left alone. Rows of the real table and made-up rows
// whose adapters record what reached them.

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "control/MemberCall.h"
#include "control/PDFReaderMembers.h"
#include "platform/com/ErrorInfo.h"

namespace quillon {
namespace {

using test::Arg;
using test::Params;

// What the recording adapters saw, one text per parameter.
std::vector<std::string> g_seen;

// Each call of this adapter leaves "called", so a case whose seen list is empty shows that the
// adapter was never reached.
HRESULT records(MemberCall&) {
    g_seen.push_back("called");
    return S_OK;
}

// Records its four parameters (long, text, VARIANT_BOOL, float) and answers 1.
HRESULT recordsFour(MemberCall& c) {
    // Each parameter is read through the accessor of its kind, so the texts show the coerced
    // values: 2.5 given for the long reads back as "2", and the text "0" for the VARIANT_BOOL
    // reads as "no".
    g_seen = {std::to_string(c.number(0)), test::u8(std::u16string(c.text(1))),
              c.yes(2) ? "yes" : "no", std::to_string(c.real(3))};
    c.answer(1);
    return S_OK;
}

// The answer of 5 is set before the throw, which lets the cases tell a kept answer ("I4 5") from a
// result left at the host's 7.
HRESULT answersThenThrows(MemberCall& c) {
    c.answer(5);
    throw std::runtime_error("the disk is full");
}

// An int is thrown rather than a std::exception, to check that it still ends in DISP_E_EXCEPTION,
// with no answer set.
HRESULT throwsSomethingElse(MemberCall&) {
    throw 42;
}

HRESULT saysYes(MemberCall& c) {
    c.answerYes(true);
    return S_OK;
}

// Builds a row outside the real table: the parameters are copied in the order given, and
// paramCount ends at their number. A null adapter makes a row without one.
Member madeUp(ValueKind result, std::initializer_list<MemberParam> params, MemberAdapter adapter,
              bool catchesAll = false) {
    Member m;
    m.id = 400;
    m.name = u"MadeUp";
    m.result = result;
    for (const MemberParam& p : params) m.params[m.paramCount++] = p;
    m.adapter = adapter;
    m.catchesAll = catchesAll;
    return m;
}

// Looks the row up by name and selects the entry for the dispatch flags; a name not in the table
// fails the test through EXPECT_NE.
const Member& real(const char16_t* name, std::uint16_t flags) {
    HRESULT why = S_OK;
    const Member* m = SelectPDFReaderMember(FindPDFReaderMember(name), flags, &why);
    EXPECT_NE(m, nullptr);
    return *m;
}

// Turns the result into its kind and value, so the cases compare plain text; a kind outside the
// three shows only its vt number.
std::string shown(const VARIANT& v) {
    switch (v.vt) {
        case VT_I4:
            return "I4 " + std::to_string(v.lVal);
        case VT_BOOL:
            return "BOOL " + std::to_string(v.boolVal);
        case VT_BSTR:
            return "BSTR " + test::u8(std::u16string(VariantText(&v)));
        default:
            return "vt " + std::to_string(v.vt);
    }
}

constexpr MemberParam kLong{ValueKind::Long};
constexpr MemberParam kText{ValueKind::Text};
// The second field marks a parameter optional and the third needed, so this text must be given and
// not empty.
constexpr MemberParam kNeededText{ValueKind::Text, false, true};

class CommonRulesTest : public test::ControlFixture {
  protected:
    // Runs row with the control's main window (or none) on a result the
    // host set to 7.
    HRESULT run(const Member& row, bool window, const std::vector<Arg>& args, bool named = false) {
        // The seen list is cleared so a case sees only its own adapter's calls. The result is set
        // to 7 and the argument error to 99, so a run that leaves either alone shows "I4 7" or 99.
        g_seen.clear();
        VariantSetInt(&result_, 7);
        argError_ = 99;
        Params p(args, named);
        // Without the window, both the session and the window passed to Run are null, which is how
        // the no-window rule is exercised.
        TfrmMain* w = window ? this->window() : nullptr;
        return MemberCall::Run(row, impl(), w ? &w->session() : nullptr, w, &p.params, &result_,
                               &exception_, &argError_);
    }

    Variant result_;
    EXCEPINFO exception_;
    std::uint32_t argError_ = 99;
};

TEST_F(CommonRulesTest, EachRuleAsTheHostSeesIt) {
    // Fields after the kind: optional, not needed, then the default number and the default text;
    // optBool's 1 reads as "yes" and optFloat's 3 as "3.000000".
    const MemberParam optLong{ValueKind::Long, true, false, -1, nullptr};
    const MemberParam optText{ValueKind::Text, true, false, 0, u"NULL"};
    const MemberParam optBool{ValueKind::Bool, true, false, 1, nullptr};
    const MemberParam optFloat{ValueKind::Float, true, false, 3, nullptr};
    const Member four = madeUp(ValueKind::Long, {kLong, kText, optBool, optFloat}, recordsFour);
    const Member defaults =
        madeUp(ValueKind::Long, {optLong, optText, optBool, optFloat}, recordsFour);
    const Member needs = madeUp(ValueKind::Long, {kNeededText}, records);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case gives the row, the window choice and the arguments, then what the host must see:
    // the HRESULT, the result as shown() writes it, and the adapter's record.
    struct Case {
        const char* what;
        const Member& row;
        bool window;
        std::vector<Arg> args;
        HRESULT hr;
        std::string result;
        std::vector<std::string> seen;
        // 99 means the argument error was left alone; otherwise it is the offending argument's
        // index counted from the last, as DISPPARAMS holds arguments in reverse. NaN as the first
        // of two arguments gives 1, and 1e40 as the last of four gives 0.
        std::uint32_t argError = 99;
        // True passes the arguments as named ones, which a method row refuses with
        // DISP_E_NONAMEDARGS.
        bool named = false;
    } const cases[] = {
        {"no window: nothing done, the result as the host passed it",
         real(u"FileName", DISPATCH_PROPERTYGET),
         false,
         {},
         S_OK,
         "I4 7",
         {}},
        {"no window: a member that makes no such test still answers",
         real(u"WebOpenLocalFileEx", DISPATCH_METHOD),
         false,
         {u"a.pdf", u"", u"/tmp/", u"", u"", u""},
         S_OK,
         "I4 0",
         {}},
        {"a row without its adapter",
         madeUp(ValueKind::Long, {}, nullptr),
         true,
         {},
         E_NOTIMPL,
         "I4 7",
         {}},
        {"a needed text left empty", needs, true, {u""}, S_OK, "I4 7", {}},
        {"a needed text passed as null", needs, true, {Arg::nullText()}, S_OK, "I4 7", {}},
        {"a needed text given", needs, true, {u"x"}, S_OK, "I4 7", {"called"}},
        {"arguments coerced to the declared kinds",
         four,
         true,
         {Arg(2.5), Arg(12), Arg(u"0"), Arg(u"1.5")},
         S_OK,
         "I4 1",
         {"2", "12", "no", "1.500000"}},
        {"left-out optional arguments take their defaults",
         defaults,
         true,
         {},
         S_OK,
         "I4 1",
         {"-1", "NULL", "yes", "3.000000"}},
        {"optional arguments marked missing take them too",
         defaults,
         true,
         {Arg::missing(), Arg(u"given"), Arg::missing()},
         S_OK,
         "I4 1",
         {"-1", "given", "yes", "3.000000"}},
        {"a required argument left out", four, true, {Arg(1)}, DISP_E_BADPARAMCOUNT, "I4 7", {}},
        {"a required argument marked missing",
         four,
         true,
         {Arg(1), Arg::missing()},
         DISP_E_PARAMNOTFOUND,
         "I4 7",
         {},
         0},
        {"one argument too many", four, true, {1, 2, 3, 4, 5}, DISP_E_BADPARAMCOUNT, "I4 7", {}},
        {"NaN for a long", four, true, {Arg(nan), Arg(u"x")}, DISP_E_OVERFLOW, "I4 7", {}, 1},
        {"too large for a long",
         four,
         true,
         {Arg(1), Arg(u"x"), Arg(1), Arg(1e40)},
         DISP_E_OVERFLOW,
         "I4 7",
         {},
         0},
        {"a word for a long",
         four,
         true,
         {Arg(u"many"), Arg(u"x")},
         DISP_E_TYPEMISMATCH,
         "I4 7",
         {},
         1},
        {"a named argument for a method",
         four,
         true,
         {Arg(1), Arg(u"x")},
         DISP_E_NONAMEDARGS,
         "I4 7",
         {},
         99,
         true},
        {"a VARIANT_BOOL yes is 1, not -1",
         madeUp(ValueKind::Bool, {}, saysYes),
         true,
         {},
         S_OK,
         "BOOL 1",
         {}},
        {"a member that answers nothing leaves the result alone",
         real(u"WebClearMessage", DISPATCH_METHOD),
         true,
         {},
         S_OK,
         "I4 7",
         {}},
        {"an exception after an answer keeps the answer",
         madeUp(ValueKind::Long, {}, answersThenThrows),
         true,
         {},
         DISP_E_EXCEPTION,
         "I4 5",
         {}},
        {"an exception in a member that catches everything",
         madeUp(ValueKind::Long, {}, answersThenThrows, true),
         true,
         {},
         S_OK,
         "I4 7",
         {}},
        {"something thrown that is no exception",
         madeUp(ValueKind::Long, {}, throwsSomethingElse),
         true,
         {},
         DISP_E_EXCEPTION,
         "I4 7",
         {}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the failing case, since every case runs in this one loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.row, c.window, c.args, c.named), c.hr);
        EXPECT_EQ(shown(result_), c.result);
        EXPECT_EQ(g_seen, c.seen);
        EXPECT_EQ(argError_, c.argError);
        // A case that throws fills the exception block with strings; they are freed and the block
        // reset, so the next case starts from an empty one.
        SysFreeString(exception_.bstrSource);
        SysFreeString(exception_.bstrDescription);
        exception_ = EXCEPINFO();
    }
}

TEST_F(CommonRulesTest, AnExceptionBecomesTheThreadsErrorObjectAndTheHostsExceptionBlock) {
    // The thread's error object is cleared first, so GetErrorInfo below can only find what this
    // run left.
    SetErrorInfo(nullptr);
    ASSERT_EQ(run(madeUp(ValueKind::Long, {}, answersThenThrows), true, {}), DISP_E_EXCEPTION);
    // Bstr::adopt takes over the string and frees it, so nothing from the block is left to free at
    // the end.
    EXPECT_EQ(Bstr::adopt(exception_.bstrSource).view(), u"Quillon.PDFReader");
    EXPECT_EQ(Bstr::adopt(exception_.bstrDescription).view(), u"the disk is full");
    EXPECT_TRUE(FAILED(exception_.scode));

    IErrorInfo* info = nullptr;
    ASSERT_EQ(GetErrorInfo(&info), S_OK);
    auto held = ComPtr<IErrorInfo>::adopt(info);
    GUID iid;
    BSTR source = nullptr, description = nullptr;
    ASSERT_EQ(held->GetGUID(&iid), S_OK);
    ASSERT_EQ(held->GetSource(&source), S_OK);
    ASSERT_EQ(held->GetDescription(&description), S_OK);
    // The error object names the control's own interface, the same source as the exception block,
    // and the thrown message.
    EXPECT_EQ(iid, IID_IPDFReader);
    EXPECT_EQ(Bstr::adopt(source).view(), u"Quillon.PDFReader");
    EXPECT_EQ(Bstr::adopt(description).view(), u"the disk is full");

    // The control says it leaves error objects for the interfaces it has.
    ComPtr<ISupportErrorInfo> support;
    ASSERT_EQ(
        control_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.put())),
        S_OK);
    // All three of the control's interfaces report that they leave error objects, while the events
    // interface answers S_FALSE.
    for (const IID& has : {IID_IPDFReader, IID_IDispatch, IID_IConnectionPointContainer})
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(has), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(DIID_IPDFReaderEvents), S_FALSE);

    // A member that catches everything leaves none.
    ASSERT_EQ(run(madeUp(ValueKind::Long, {}, answersThenThrows, true), true, {}), S_OK);
    // GetErrorInfo above took the object and cleared it, so S_FALSE here shows that the catching
    // run left no new one.
    EXPECT_EQ(GetErrorInfo(&info), S_FALSE);
}

}  // namespace
}  // namespace quillon
