// The member table: every member of the host's interface once, names
// without letter case, and which row an Invoke's flags reach.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "control/PDFReaderMembers.h"
#include "ui/UiTestSupport.h"

namespace quillon {
namespace {

// Gives SCOPED_TRACE a std::string for a UTF-16 member name, through test::u8.
std::string u8(const char16_t* name) {
    return test::u8(name);
}

TEST(MemberTable, HoldsEveryMemberOfTheInterfaceOnce) {
    const auto rows = PDFReaderMembers();
    // 165 rows but only 129 distinct DISPIDs (checked below), so 36 rows reuse an id already
    // counted, each under a different kind, such as a Get and a Put row for one property.
    EXPECT_EQ(rows.size(), 165u);
    std::set<DISPID> ids;
    std::set<std::pair<DISPID, MemberKind>> kinds;
    std::map<std::u16string, DISPID> idOfName;
    std::map<DISPID, std::u16string> nameOfId;
    for (const Member& m : rows) {
        SCOPED_TRACE(u8(m.name));
        ids.insert(m.id);
        // set::insert answers false for a pair already present, so one DISPID may have rows of
        // several kinds but never two rows of the same kind.
        EXPECT_TRUE(kinds.insert({m.id, m.kind}).second) << "a second row of that kind";
        // A name belongs to one DISPID and a DISPID to one name.
        const auto [n, newName] = idOfName.emplace(m.name, m.id);
        // emplace leaves an existing entry in place, so n->second holds the id of the first row
        // with this name; a later row using the name with another DISPID fails here.
        EXPECT_EQ(n->second, m.id);
        const auto [i, newId] = nameOfId.emplace(m.id, m.name);
        // Same check the other way: a Get and a Put row sharing an id must also share the name.
        EXPECT_EQ(i->second, m.name);
        // A get answers and takes nothing, a put takes its value.
        if (m.kind == MemberKind::Get) {
            EXPECT_NE(m.result, ValueKind::None);
            EXPECT_EQ(m.paramCount, 0);
        }
        if (m.kind == MemberKind::Put) {
            EXPECT_EQ(m.result, ValueKind::None);
            EXPECT_EQ(m.paramCount, 1);
        }
        // Names are found whatever their letter case.
        std::u16string lower(m.name), upper(m.name);
        // Folds ASCII letters only, adding or subtracting 32 between 'A'..'Z' and 'a'..'z', so
        // u"PageCount" becomes u"pagecount" and u"PAGECOUNT"; other characters stay as they are.
        for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
        for (char16_t& c : upper) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
        EXPECT_EQ(FindPDFReaderMember(lower), m.id);
        EXPECT_EQ(FindPDFReaderMember(upper), m.id);
    }
    // Every id from 201 to 329 inclusive is present; that is 129 values, so with the size check
    // below no id lies outside the range.
    for (DISPID id = 201; id <= 329; ++id) EXPECT_TRUE(ids.count(id)) << id;
    EXPECT_EQ(ids.size(), 129u);
    EXPECT_EQ(FindPDFReaderMember(u"NoSuchMember"), DISPID_UNKNOWN);
    // A prefix of a real name is not found, so lookup matches the whole name only.
    EXPECT_EQ(FindPDFReaderMember(u"PageCoun"), DISPID_UNKNOWN);
}

TEST(MemberTable, OptionalParametersCarryTheirDeclaredDefaults) {
    struct Case {
        const char16_t* name;
        size_t param;
        ValueKind kind;
        std::int32_t number;
        std::u16string text;
    } const cases[] = {
        {u"WebPrint", 2, ValueKind::Long, 0, u""},
        {u"WebPrint", 3, ValueKind::Long, 0, u""},
        {u"WebPrint", 4, ValueKind::Bool, 1, u""},
        {u"WateMark", 7, ValueKind::Long, -1, u""},
        {u"WateMark", 8, ValueKind::Long, -1, u""},
        {u"ShowSignDlg", 0, ValueKind::Long, 0, u""},
        {u"ShedCryptoDocument", 0, ValueKind::Long, 1, u""},
        {u"CertificateSign", 1, ValueKind::Text, 0, u"NULL"},
    };
    size_t optionals = 0;
    for (const Member& m : PDFReaderMembers()) {
        // Adds each bool as 0 or 1, counting every optional parameter in the table, so the count
        // check proves the cases list all of them.
        for (size_t i = 0; i < m.paramCount; ++i) optionals += m.params[i].optional;
    }
    EXPECT_EQ(optionals, std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.name));
        HRESULT why = S_OK;
        // With DISPATCH_METHOD only, selection reaches the method row of each name; a property row
        // would fail to select.
        const Member* m = SelectPDFReaderMember(FindPDFReaderMember(c.name), DISPATCH_METHOD, &why);
        ASSERT_NE(m, nullptr);
        const MemberParam& p = m->params[c.param];
        EXPECT_TRUE(p.optional);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.number, c.number);
        // A null text pointer reads as the empty string, so number-only defaults compare with u"".
        EXPECT_EQ(std::u16string(p.text ? p.text : u""), c.text);
        // Only trailing parameters are optional.
        for (size_t i = c.param; i < m->paramCount; ++i) EXPECT_TRUE(m->params[i].optional);
    }
}

TEST(MemberTable, InvokeFlagsReachTheRowsHostsExpect) {
    const DISPID pageCount = FindPDFReaderMember(u"PageCount");
    const DISPID curPage = FindPDFReaderMember(u"CurPage");
    const DISPID aboutBox = FindPDFReaderMember(u"AboutBox");
    const DISPID extParam = FindPDFReaderMember(u"ExtParam");
    // Short names for the Invoke flags, OR-ed together where a case sends more than one.
    constexpr std::uint16_t GET = DISPATCH_PROPERTYGET, METHOD = DISPATCH_METHOD,
                            PUT = DISPATCH_PROPERTYPUT, PUTREF = DISPATCH_PROPERTYPUTREF;
    struct Case {
        const char* what;
        DISPID id;
        std::uint16_t flags;
        bool found;
        MemberKind kind;
        HRESULT why;
    } const cases[] = {
        {"a get", pageCount, GET, true, MemberKind::Get, S_OK},
        {"a get as Basic sends it", pageCount, GET | METHOD, true, MemberKind::Get, S_OK},
        {"a get called as a method", pageCount, METHOD, false, {}, DISP_E_MEMBERNOTFOUND},
        {"a put of a get-only property", pageCount, PUT, false, {}, DISP_E_MEMBERNOTFOUND},
        {"a put", curPage, PUT, true, MemberKind::Put, S_OK},
        {"a put by reference", curPage, PUTREF, true, MemberKind::Put, S_OK},
        {"a get of a put-only property", extParam, GET, false, {}, DISP_E_MEMBERNOTFOUND},
        {"a method", aboutBox, METHOD, true, MemberKind::Method, S_OK},
        {"a method with the get flag", aboutBox, METHOD | GET, true, MemberKind::Method, S_OK},
        {"a method as a property", aboutBox, GET, false, {}, DISP_E_MEMBERNOTFOUND},
        {"a put of a method", aboutBox, PUT, false, {}, DISP_E_MEMBERNOTFOUND},
        {"an unknown member", 400, METHOD | GET, false, {}, DISP_E_MEMBERNOTFOUND},
        {"no flag at all", pageCount, 0, false, {}, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HRESULT why = S_OK;
        // why is read only when nothing is selected; no flag at all answers E_INVALIDARG, while a
        // wrong flag or an unknown DISPID answers DISP_E_MEMBERNOTFOUND.
        const Member* m = SelectPDFReaderMember(c.id, c.flags, &why);
        // ASSERT returns from the test, so a mismatch here ends every remaining case as well.
        ASSERT_EQ(m != nullptr, c.found);
        if (m) {
            EXPECT_EQ(m->id, c.id);
            EXPECT_EQ(m->kind, c.kind);
        } else {
            EXPECT_EQ(why, c.why);
        }
    }
}

}  // namespace
}  // namespace quillon
