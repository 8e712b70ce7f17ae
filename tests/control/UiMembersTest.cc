// The user-interface, language and information members as a host calls
// them: bars and panes shown and hidden, the side pane's width, the members
// that change nothing, the host's menus and tools with the events they
// raise, full size and the form getting its window back, the language with
// the captions of the window and its dialogs (against the language table's
// own texts), error texts, the version read from the version text, and the
// machine's addresses without a window.

#include <gtest/gtest.h>

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <optional>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "control/MemberCall.h"
#include "control/PDFReaderMembers.h"
#include "control/PDFReaderUiMembers.h"
#include "core/settings/TResManager.h"
#include "platform/HostInfo.h"
#include "ui/UiTestSupport.h"

namespace quillon {
namespace {

using test::Arg;
using test::EventSink;
using test::u8;

using test::kUntouched;

// Wraps the host calls so that each member is named in any failure message, and reads an action or
// the events a sink heard in a form the tests can compare.
class UiMembersTest : public test::ControlFixture {
  protected:
    // Reads with DISPATCH_PROPERTYGET, so a member that is both a method and a property is read as
    // a property.
    std::int32_t get(const char16_t* name) { return host().number(name, {}, DISPATCH_PROPERTYGET); }
    std::u16string getText(const char16_t* name) {
        return host().text(name, {}, DISPATCH_PROPERTYGET);
    }
    // Expects S_OK and adds the member's name in UTF-8 to any failure, so a failing table row can
    // be identified.
    void put(const char16_t* name, const Arg& value) {
        EXPECT_EQ(host().put(name, value), S_OK) << u8(name);
    }
    // Only the HRESULT is checked; the result Variant is thrown away.
    void call(const char16_t* name, const std::vector<Arg>& args) {
        Variant r;
        EXPECT_EQ(host().call(name, args, &r), S_OK) << u8(name);
    }
    // Looks the action up by its object name in the window's action list.
    QAction* act(const char* name) { return window()->actions().action(name); }
    // The events a sink heard: "id index caption".
    static std::vector<std::string> heard(const EventSink& sink) {
        // Each event becomes "id index caption", where index is the first number, or "?" when the
        // event carried none; for example "209 12 Twelve".
        std::vector<std::string> out;
        for (const EventSink::Heard& h : sink.heard)
            out.push_back(std::to_string(h.id) + " " +
                          (h.numbers.empty() ? "?" : std::to_string(h.numbers[0])) + " " +
                          u8(h.text));
        return out;
    }
};

TEST_F(UiMembersTest, BarsAndPanesAreShownAndHidden) {
    const struct {
        const char16_t* member;
        const char* action;
    } rows[] = {{u"ShowTools", "actShowTools"}, {u"ShowMenus", "actShowMenus"},
                {u"ShowState", "actShowState"}, {u"ShowSides", "actShowSides"},
                {u"ShowSigns", "actShowSigns"}, {u"ShowMarks", "actShowMarks"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(u8(row.member));
        // ShowMarks starts hidden (0) and every other bar starts shown (1); each row flips the
        // member, checks it, then restores it.
        const std::int32_t shown = std::u16string_view(row.member) == u"ShowMarks" ? 0 : 1;
        EXPECT_EQ(get(row.member), shown);
        put(row.member, 1 - shown);
        EXPECT_EQ(get(row.member), 1 - shown);
        // The action's check mark follows the member: it is checked exactly when the bar is now
        // shown.
        EXPECT_EQ(act(row.action)->isChecked(), shown == 0);
        // Any value but 0 is yes.
        put(row.member, shown ? 0 : 5);
        put(row.member, shown ? 5 : 0);
        EXPECT_EQ(get(row.member), shown);
    }

    // The side pane's width has a floor of 20: 5 and 9 both read back as 20, while 120 is kept.
    for (auto [asked, got] : {std::pair{5, 20}, {9, 20}, {120, 120}}) {
        put(u"SideWidth", asked);
        EXPECT_EQ(get(u"SideWidth"), got) << asked;
    }
}

TEST_F(UiMembersTest, TheMembersThatChangeNothing) {
    auto* tabs = window()->findChild<QTabBar*>("tabSides");
    const QColor colour = tabs->palette().color(tabs->backgroundRole());
    // Packs the tab bar's background as BGR, with red in the low byte; pure red (255, 0, 0) gives
    // 0x0000FF.
    const std::int32_t bgr = colour.red() | colour.green() << 8 | colour.blue() << 16;
    // Two passes, so that the reads on the second pass show the first pass's puts changed nothing:
    // ShowTitle stays -1 and SideColor stays the tab bar's own colour.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(get(u"ShowTitle"), -1);
        EXPECT_EQ(get(u"SideColor"), bgr);
        put(u"ShowTitle", 0);
        put(u"SideColor", 0x0000FF);
        put(u"CopyRight", u"someone");
        put(u"Binary", Arg(u"bytes"));
    }
    EXPECT_FALSE(impl()->form()->titlePanel()->isHidden());
    // Binary is preset to kUntouched; finding it still there after the get shows that reading
    // Binary leaves the result alone.
    Variant binary;
    VariantSetInt(&binary, kUntouched);
    EXPECT_EQ(host().get(u"Binary", &binary), S_OK);
    EXPECT_EQ(binary.vt, VT_I4);
    EXPECT_EQ(binary.lVal, kUntouched);

    // Unlike the members above, EvevtTeam and ShowSchedule keep what is put, and ShowSchedule
    // reaches the window's host record.
    EXPECT_EQ(get(u"EvevtTeam"), 0);
    put(u"EvevtTeam", 3);
    EXPECT_EQ(get(u"EvevtTeam"), 3);
    EXPECT_EQ(get(u"ShowSchedule"), 1);
    put(u"ShowSchedule", 0);
    EXPECT_EQ(get(u"ShowSchedule"), 0);
    EXPECT_EQ(window()->host().ShowSchedule, 0);

    // EnableTools counts the actions it found.
    EXPECT_EQ(host().number(u"EnableTools", {u"打开文档;nothing", 0}), 1);
    // Only the first of the two semicolon-separated captions matches an action, which gives the
    // count of 1, and the 0 disables that action.
    EXPECT_FALSE(act("actOpenLocal")->isEnabled());
}

TEST_F(UiMembersTest, TheHostsMenusAndToolsRaiseTheirEvents) {
    EventSink sink;
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t cookie = 0;
    ASSERT_EQ(events->Advise(&sink, &cookie), S_OK);

    // The menus are appended while EvevtTeam is 1, and the tool after it is put back to 0.
    put(u"EvevtTeam", 1);
    call(u"AppendMenu", {u"Host", u"x"});
    call(u"AppendMenu", {u"12", u"Twelve"});
    put(u"EvevtTeam", 0);
    call(u"AppendTools", {u"3", u"Three", 2});
    window()->findChild<QAction*>("HostMenu12")->trigger();
    window()->findChild<QAction*>("HostTool12")->trigger();
    window()->findChild<QAction*>("HostTool3")->trigger();
    // Disabling by number turns off both the menu and the tool named 12, and the tool named 3.
    call(u"EnableUserMenus", {u"12", 0});
    call(u"EnableUserTools", {u"3", 0});
    EXPECT_FALSE(window()->findChild<QAction*>("HostMenu12")->isEnabled());
    EXPECT_FALSE(window()->findChild<QAction*>("HostTool12")->isEnabled());
    EXPECT_FALSE(window()->findChild<QAction*>("HostTool3")->isEnabled());
    // Both the menu and the tool named 12 raise 209 with the menu's number and caption, while the
    // tool from AppendTools raises 210.
    EXPECT_EQ(heard(sink),
              (std::vector<std::string>{"209 12 Twelve", "209 12 Twelve", "210 3 Three"}));
    // The first event's parameters arrive as a BSTR and an I4, in that order.
    EXPECT_EQ(sink.heard[0].kinds, (std::vector<VARTYPE>{VT_BSTR, VT_I4}));
    ASSERT_EQ(events->Unadvise(cookie), S_OK);
}

TEST_F(UiMembersTest, FullSizeAndTheFormGetsItsWindowBack) {
    EventSink sink;
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t cookie = 0;
    ASSERT_EQ(events->Advise(&sink, &cookie), S_OK);
    TPDFReader* form = impl()->form();
    form->resize(800, 600);
    form->show();
    auto* column = qobject_cast<QBoxLayout*>(form->layout());
    ASSERT_NE(column, nullptr);
    // The window sits at index 1 of the form's box layout; SmallSize must put it back there with a
    // stretch of 1.
    ASSERT_EQ(column->indexOf(window()), 1);

    // Two rounds check that going to full size and back can be repeated; deferred deletions are
    // run between rounds.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        call(u"FullSize", {});
        EXPECT_NE(window()->parentWidget(), form);
        EXPECT_EQ(window()->parentWidget(), window()->fullSizeForm());
        call(u"SmallSize", {});
        EXPECT_EQ(window()->parentWidget(), form);
        EXPECT_EQ(column->indexOf(window()), 1);
        EXPECT_EQ(column->stretch(1), 1);
        EXPECT_TRUE(window()->isVisible());
        runDeferredDeletes();
    }
    // Each round raises these four 209 events with index -1 in this order, so two rounds give the
    // list twice.
    std::vector<std::string> once = {"209 -1 全屏_BEGIN", "209 -1 返回", "209 -1 返回_BEGIN",
                                     "209 -1 全屏"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(heard(sink), twice);
    ASSERT_EQ(events->Unadvise(cookie), S_OK);
    // Drops this test's own reference to the connection point before the control is released.
    events.reset();

    // A host that lets the control go while its window is in full size lets
    // the window and its full-size window go too.
    call(u"FullSize", {});
    // A QPointer becomes null when its object is destroyed, so both reading null after the release
    // and the deferred deletions proves that both windows were deleted.
    const QPointer<QWidget> full = window()->fullSizeForm();
    const QPointer<TfrmMain> gone = window();
    ASSERT_NE(full, nullptr);
    release();
    runDeferredDeletes();
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(full, nullptr);
}

TEST_F(UiMembersTest, TheLanguageSwitchesTheWindowAndItsDialogs) {
    // The language table's own texts: "Open..." (54), "About Quillon"
    // (278) and the edition label (302).
    const struct {
        const char16_t* put;
        const char16_t* got;
        const char* open;
        const char* about;
        const char16_t* edition;
    } cases[] = {
        {u"EN", u"EN", "Open...", "About Quillon", u"Standard Edition"},
        {u"TW", u"TW", "開啟文件", "關於我們", u"標準版"},
        {u"CH", u"CH", "打开文档", "关于我们", u"标准版"},
        {u"EN", u"EN", "Open...", "About Quillon", u"Standard Edition"},
        // No language of that name: the current one stays, its captions
        // applied again.
        {u"ch", u"EN", "Open...", "About Quillon", u"Standard Edition"},
        {u"English", u"EN", "Open...", "About Quillon", u"Standard Edition"},
    };
    // Each case checks the reported language, the open action's caption, the About box title and
    // the edition text.
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.put));
        put(u"Language", c.put);
        EXPECT_EQ(getText(u"Language"), c.got);
        EXPECT_EQ(act("actOpenLocal")->text().toStdString(), c.open);
        std::string title;
        // The handler catches the next modal dialog, records its title and rejects it so that
        // AboutBox returns.
        test::whenModal([&title](QWidget* w) {
            title = w->windowTitle().toStdString();
            static_cast<QDialog*>(w)->reject();
        });
        call(u"AboutBox", {});
        EXPECT_EQ(title, c.about);
        EXPECT_EQ(getText(u"VersionEx"), c.edition);
    }
    // Chosen behind the window's back, the language reaches its captions
    // with the next put, whatever it names.
    ASSERT_TRUE(ResSelectLanguage(u"繁體中文"));
    EXPECT_EQ(act("actOpenLocal")->text().toStdString(), "Open...");
    put(u"Language", u"xx");
    EXPECT_EQ(getText(u"Language"), u"TW");
    EXPECT_EQ(act("actOpenLocal")->text().toStdString(), "開啟文件");
    // Error texts also come from the language now selected.
    EXPECT_EQ(host().text(u"GetErrorString", {184}), u"文件儲存成功！");
}

TEST_F(UiMembersTest, TheVersionComesFromTheVersionText) {
    // The build's version: four numbers, which the version text carries
    // after its "V".
    const std::u16string version = getText(u"Version");
    // The version must be exactly four dot-separated numbers.
    EXPECT_TRUE(QRegularExpression(R"(^\d+\.\d+\.\d+\.\d+$)")
                    .match(QString::fromStdU16String(version))
                    .hasMatch())
        << u8(version);
    // Version text 0 must carry that same version right after a "V".
    EXPECT_NE(ResGetVersionText(0).find(u"V" + version), std::u16string::npos);

    const struct {
        const char16_t* text;
        std::optional<std::u16string> number, edition;
    } cases[] = {
        {u" V7.2.0.288(Standard Edition)", u"7.2.0.288", u"Standard Edition"},
        {u" V7.2.0.288", u"7.2.0.288", std::nullopt},
        {u" V7.2.0.288(", u"7.2.0.288", u""},
        {u"Quillon", std::nullopt, std::nullopt},
        {u"Quillon V(x)", std::nullopt, std::nullopt},
        {u"aVb V1.0[label]", std::nullopt, std::nullopt},
        {u"V.5x", u".5", u""},
    };
    // As the rows show, the number is the run of digits and dots after the first V (".5" from
    // "V.5x"), and without one neither value is given, even when a later V has one; the edition is
    // absent when the number ends the text, and empty when an unclosed "(" or other text follows
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.text));
        EXPECT_EQ(PDFReaderUiMembers::versionNumber(c.text), c.number);
        EXPECT_EQ(PDFReaderUiMembers::versionEdition(c.text), c.edition);
    }
}

TEST_F(UiMembersTest, TheMachinesAddressesNeedNoWindow) {
    const struct {
        const char16_t* member;
        std::u16string expected;
        const char* pattern;
    } cases[] = {
        {u"WebGetMAC", GetMacAddress(), R"(^[0-9A-F]{2}(-[0-9A-F]{2}){4,5}$)"},
        {u"WebGetIP", GetLocalIP(), R"(^$|^\d+\.\d+\.\d+\.\d+$)"},
    };
    // Each member is looked up in the member table as a method and run twice, once with no window
    // or session and once with the test's window; both runs must give the platform's own value.
    for (const auto& c : cases) {
        SCOPED_TRACE(u8(c.member));
        HRESULT why = S_OK;
        const Member* row =
            SelectPDFReaderMember(FindPDFReaderMember(c.member), DISPATCH_METHOD, &why);
        ASSERT_NE(row, nullptr);
        for (TfrmMain* with : {static_cast<TfrmMain*>(nullptr), window()}) {
            Variant r;
            VariantSetInt(&r, kUntouched);
            test::Params none({});
            ASSERT_EQ(MemberCall::Run(*row, impl(), with ? &with->session() : nullptr, with,
                                      &none.params, &r, nullptr, nullptr),
                      S_OK);
            // The answer must be a BSTR; the MAC pattern allows five or six hyphen-joined hex
            // pairs, and the IP pattern allows an empty text or four dotted numbers.
            ASSERT_EQ(r.vt, VT_BSTR);
            EXPECT_EQ(VariantText(&r), c.expected);
            EXPECT_TRUE(QRegularExpression(c.pattern)
                            .match(QString::fromStdU16String(c.expected))
                            .hasMatch());
        }
    }
}

}  // namespace
}  // namespace quillon
