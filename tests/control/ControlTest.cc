// The control object: made through its class factory, the interfaces it
// answers, names looked up as hosts spell them, its object-safety answer,
// its form around the main window, the Visible and Enabled requests to
// property-change sinks, the page address, and its end.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QTest>

#include "control/ControlFixture.h"
#include "control/TPDFReader.h"
#include "core/net/CDBpacket.h"
#include "platform/com/ModuleLock.h"
#include "platform/com/ObjectSafety.h"

namespace quillon {
namespace {

using test::Arg;

class ControlTest : public test::ControlFixture {};

// Checks that every interface asked for hands back the same IUnknown pointer as the one got for
// IID_IUnknown, and that the control holds exactly one module lock from creation until it goes.
TEST_F(ControlTest, AnswersItsInterfacesWithOneIdentityAndCountsWithTheModule) {
    // The count is taken while the fixture's control is alive, so after release() it must be
    // exactly one lower.
    const long withIt = ModuleLockCount();
    void* identity = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IUnknown, &identity), S_OK);
    for (const IID& iid : {IID_IDispatch, IID_IPDFReader, IID_IConnectionPointContainer,
                           IID_IObjectSafety, IID_ISupportErrorInfo, IID_IControlWidget}) {
        void* asked = nullptr;
        ASSERT_EQ(control_->QueryInterface(iid, &asked), S_OK) << formatGuid(iid);
        void* back = nullptr;
        ASSERT_EQ(static_cast<IUnknown*>(asked)->QueryInterface(IID_IUnknown, &back), S_OK);
        EXPECT_EQ(back, identity);
        // Each successful QueryInterface took a reference; releasing both here, and identity after
        // the loop, leaves the host's reference from the fixture as the only one this test added.
        static_cast<IUnknown*>(back)->Release();
        static_cast<IUnknown*>(asked)->Release();
    }
    static_cast<IUnknown*>(identity)->Release();
    // The out pointer is seeded with a non-null value so the next check proves a refused
    // QueryInterface clears it.
    void* none = &identity;
    // The events interface is one the control calls out on through its connection point, so the
    // control itself does not answer it.
    EXPECT_EQ(control_->QueryInterface(DIID_IPDFReaderEvents, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    // Made and gone with the module's count; the main window hears the
    // control's event firer.
    EXPECT_EQ(window()->events(), &impl()->events());
    release();
    EXPECT_EQ(ModuleLockCount(), withIt - 1);

    // A second factory checks the failing paths: an outer unknown is refused as aggregation, an
    // unanswered interface gives E_NOINTERFACE, and neither leaves an object behind or changes the
    // module count.
    ClassFactory factory(&TPDFReaderImpl::Create);
    test::EventSink outer;
    void* made = nullptr;
    EXPECT_EQ(factory.CreateInstance(&outer, IID_IUnknown, &made), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory.CreateInstance(nullptr, DIID_IPDFReaderEvents, &made), E_NOINTERFACE);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(ModuleLockCount(), withIt - 1);
}

TEST_F(ControlTest, NamesAreFoundAsHostsSpellThem) {
    // Each case lists the names passed in one call, the expected result and what every slot of the
    // id array must hold afterwards; the first two cases show lookup ignores letter case.
    struct Case {
        std::vector<const char16_t*> names;
        HRESULT hr;
        std::vector<DISPID> ids;
    } const cases[] = {
        {{u"PageCount"}, S_OK, {216}},
        {{u"pagecount"}, S_OK, {216}},
        {{u"WEBOPENLOCALFILEEX"}, S_OK, {315}},
        {{u"isOpen"}, S_OK, {268}},
        {{u"Nothing"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        // The members take no named arguments.
        {{u"WebPrint", u"Copies"}, DISP_E_UNKNOWNNAME, {240, DISPID_UNKNOWN}},
    };
    for (const Case& c : cases) {
        // Slots start at 0 so the test sees that every slot is written, even on failure.
        std::vector<DISPID> ids(c.names.size(), 0);
        EXPECT_EQ(
            control_->GetIDsOfNames(IID_NULL, c.names.data(),
                                    static_cast<std::uint32_t>(c.names.size()), 0, ids.data()),
            c.hr);
        EXPECT_EQ(ids, c.ids);
    }
    const char16_t* name[] = {u"PageCount"};
    DISPID id = 0;
    // Only IID_NULL is accepted as the reserved interface argument, both for lookup and for
    // Invoke.
    EXPECT_EQ(control_->GetIDsOfNames(IID_IDispatch, name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(control_->Invoke(216, IID_IDispatch, 0, DISPATCH_PROPERTYGET, nullptr, nullptr,
                               nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    // Seeded with 9 so the check proves the count is written as 0, meaning the control offers no
    // type information.
    std::uint32_t count = 9;
    EXPECT_EQ(control_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(ControlTest, TellsScriptingHostsItIsSafeForUntrustedCallers) {
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(control_->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(safety.put())),
              S_OK);
    // Both outs are seeded with 9 so each check proves the value was written rather than left
    // alone.
    std::uint32_t supported = 9, enabled = 9;
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    EXPECT_EQ(enabled, 0u);
    // Enabling the untrusted-caller bit (value 1) succeeds, while asking for untrusted data fails
    // with E_FAIL and leaves the enabled mask at 1.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 1, 1), S_OK);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                INTERFACESAFE_FOR_UNTRUSTED_DATA),
              E_FAIL);
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 1u);
    // An interface the control does not answer is refused for both set and get, and get still
    // zeroes both masks.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(DIID_IPDFReaderEvents, 1, 1), E_NOINTERFACE);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(DIID_IPDFReaderEvents, &supported, &enabled),
              E_NOINTERFACE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
}

TEST_F(ControlTest, TheFormHoldsTheTitleAndTheMainWindow) {
    ComPtr<IControlWidget> widget;
    ASSERT_EQ(control_->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(widget.put())),
              S_OK);
    void* handed = nullptr;
    ASSERT_EQ(widget->GetWidget(&handed), S_OK);
    auto* form = static_cast<QWidget*>(handed);
    // The widget handed through IControlWidget is the implementation's own form, not a copy.
    ASSERT_EQ(form, static_cast<QWidget*>(impl()->form()));
    form->resize(731, 555);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    auto* title = form->findChild<QWidget*>("pnlTitle");
    auto* icon = form->findChild<QLabel*>("img1");
    auto* caption = form->findChild<QLabel*>("lblCopyRight");
    ASSERT_TRUE(title && icon && caption);
    // At 731 by 555 the title bar is 22 high across the full width, the icon sits at 8,3, the
    // caption runs from x=32 to the right edge (699 wide), and the main window fills the remaining
    // 731 by 533 below.
    EXPECT_EQ(title->geometry(), QRect(0, 0, 731, 22));
    EXPECT_EQ(icon->geometry(), QRect(8, 3, 16, 16));
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_FALSE(caption->text().isEmpty());
    EXPECT_EQ(caption->text(), window()->windowTitle());
    EXPECT_EQ(caption->geometry(), QRect(32, 1, 731 - 32, 20));
    EXPECT_EQ(window()->objectName(), "frmMain");
    EXPECT_EQ(window()->parentWidget(), form);
    EXPECT_EQ(window()->geometry(), QRect(0, 22, 731, 555 - 22));
    // The caption follows the title bar's width.
    form->resize(900, 555);
    // Processing events lets the resize reach the title bar, so the caption grows to 900 - 32 =
    // 868.
    QCoreApplication::processEvents();
    EXPECT_EQ(caption->width(), 900 - 32);

    // A double click on the icon shows the about box.
    QString shown;
    // The modal hook records which dialog opened and rejects it, so the double click returns
    // instead of blocking the test.
    test::whenModal([&](QWidget* w) {
        shown = w->objectName();
        static_cast<QDialog*>(w)->reject();
    });
    QTest::mouseDClick(icon, Qt::LeftButton);
    EXPECT_EQ(shown, "frmAbout");
}

TEST_F(ControlTest, VisibleAndEnabledAskThePropertySinksFirst) {
    test::NoticeSink refusing, agreeing;
    refusing.answer = S_FALSE;
    ComPtr<IConnectionPoint> notices = point(IID_IPropertyNotifySink);
    std::uint32_t agreeingCookie = 0, refusingCookie = 0;
    ASSERT_EQ(notices->Advise(&agreeing, &agreeingCookie), S_OK);
    const test::Caller h = host();

    // Both properties start at 1; the agreeing sink logs one edit request per put, in put order,
    // with 201 for Visible and 202 for Enabled.
    EXPECT_EQ(h.number(u"Visible", {}, DISPATCH_PROPERTYGET), 1);
    EXPECT_EQ(h.number(u"Enabled", {}, DISPATCH_PROPERTYGET), 1);
    EXPECT_EQ(h.put(u"Visible", Arg(0)), S_OK);
    EXPECT_EQ(h.put(u"Enabled", Arg(0)), S_OK);
    EXPECT_EQ(h.number(u"Visible", {}, DISPATCH_PROPERTYGET), 0);
    EXPECT_EQ(h.number(u"Enabled", {}, DISPATCH_PROPERTYGET), 0);
    EXPECT_TRUE(impl()->form()->isHidden());
    EXPECT_FALSE(impl()->form()->isEnabled());
    EXPECT_EQ(agreeing.requests, (std::vector<DISPID>{201, 202}));

    // One refusal is enough, and nothing changes.
    ASSERT_EQ(notices->Advise(&refusing, &refusingCookie), S_OK);
    // Once a refusing sink is connected, its S_FALSE is passed back to the host and neither
    // property changes, even though the agreeing sink would allow it.
    EXPECT_EQ(h.put(u"Visible", Arg(1)), S_FALSE);
    EXPECT_EQ(h.put(u"Enabled", Arg(-1)), S_FALSE);
    EXPECT_EQ(h.number(u"Visible", {}, DISPATCH_PROPERTYGET), 0);
    EXPECT_EQ(h.number(u"Enabled", {}, DISPATCH_PROPERTYGET), 0);
    EXPECT_EQ(refusing.requests, (std::vector<DISPID>{201, 202}));

    ASSERT_EQ(notices->Unadvise(refusingCookie), S_OK);
    // After the refusing sink leaves, any non-zero value such as 5 enables the control and reads
    // back as 1.
    EXPECT_EQ(h.put(u"Enabled", Arg(5)), S_OK);
    EXPECT_EQ(h.number(u"Enabled", {}, DISPATCH_PROPERTYGET), 1);
    // The refusing sink's count is back to 1, so Unadvise gave back the reference that Advise
    // took.
    EXPECT_EQ(refusing.refs, 1);
    ASSERT_EQ(notices->Unadvise(agreeingCookie), S_OK);
}

TEST_F(ControlTest, WebUrlResolvesAgainstThePageTheHostNames) {
    ComPtr<IControlWidget> widget;
    ASSERT_EQ(control_->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(widget.put())),
              S_OK);
    const test::Caller h = host();
    // Without a page every value is kept as it is.
    ASSERT_EQ(h.put(u"WebUrl", Arg(u"Server.jsp")), S_OK);
    EXPECT_EQ(h.text(u"WebUrl", {}, DISPATCH_PROPERTYGET), u"Server.jsp");

    ASSERT_EQ(widget->SetPageAddress(u"http://host:8089/a/b.htm"), S_OK);
    struct Case {
        Arg value;
        std::u16string stored;
    } const cases[] = {
        {u"y.jsp", u"http://host:8089/a/y.jsp"},   {u"//x/y.jsp", u"http://host:8089/x/y.jsp"},
        {u"/y.jsp", u"http://host:8089/a//y.jsp"}, {u"", u"http://host:8089/a/"},
        {Arg::nullText(), u"http://host:8089/a/"}, {u"https://other/s.jsp", u"https://other/s.jsp"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(h.put(u"WebUrl", c.value), S_OK);
        EXPECT_EQ(h.text(u"WebUrl", {}, DISPATCH_PROPERTYGET), c.stored);
        // The packet's URL always matches what the property reads back.
        EXPECT_EQ(window()->GetPacket().GetWebUrl(), c.stored);
    }
    // A null page address clears the page, so values are again stored as given.
    ASSERT_EQ(widget->SetPageAddress(nullptr), S_OK);
    ASSERT_EQ(h.put(u"WebUrl", Arg(u"y.jsp")), S_OK);
    EXPECT_EQ(h.text(u"WebUrl", {}, DISPATCH_PROPERTYGET), u"y.jsp");
}

TEST_F(ControlTest, ANativeParentTheDesktopCannotGiveLeavesTheFormAlone) {
    ComPtr<IControlWidget> widget;
    ASSERT_EQ(control_->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(widget.put())),
              S_OK);
    // The offscreen desktop has no foreign windows to place the form in.
    EXPECT_EQ(widget->SetParentWindow(0x4200001), E_FAIL);
    EXPECT_EQ(impl()->form()->parentWidget(), nullptr);
    EXPECT_EQ(widget->SetParentWindow(0), S_OK);
}

TEST_F(ControlTest, ItsEndTellsTheSinksStillConnectedAndTakesTheWindowAlong) {
    test::EventSink stays, leaves;
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t staysCookie = 0, leavesCookie = 0;
    ASSERT_EQ(events->Advise(&stays, &staysCookie), S_OK);
    ASSERT_EQ(events->Advise(&leaves, &leavesCookie), S_OK);
    ASSERT_EQ(events->Unadvise(leavesCookie), S_OK);
    // Dropping the test's own reference to the connection point before release() leaves the host's
    // reference as the last one the test holds.
    events.reset();
    QPointer<QWidget> form = impl()->form();
    QPointer<QWidget> main = window();
    const long withIt = ModuleLockCount();
    release();
    // Only the sink still connected hears the destroy event, and it comes with no arguments; the
    // sink that unadvised hears nothing.
    ASSERT_EQ(stays.heard.size(), 1u);
    EXPECT_EQ(stays.heard[0].id, kEventOnDestroy);
    EXPECT_TRUE(stays.heard[0].kinds.empty());
    EXPECT_TRUE(leaves.heard.empty());
    // The connection gave the remaining sink's reference back when the control ended.
    EXPECT_EQ(stays.refs, 1);
    // The QPointers go null because the form and main window were deleted along with the control.
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(ModuleLockCount(), withIt - 1);
}

TEST_F(ControlTest, AFormTheHostsWidgetsDeleteLeavesAControlWithoutWindow) {
    test::EventSink sink;
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t cookie = 0;
    ASSERT_EQ(events->Advise(&sink, &cookie), S_OK);
    {
        QWidget hostWindow;
        // Parenting the form to a stack widget hands it ownership, so the widget's destructor at
        // the end of the block deletes the form and the main window inside it.
        impl()->form()->setParent(&hostWindow);
    }
    EXPECT_EQ(impl()->form(), nullptr);
    EXPECT_EQ(window(), nullptr);
    ASSERT_EQ(sink.heard.size(), 1u);
    EXPECT_EQ(sink.heard[0].id, kEventOnDestroy);
    // Members then do nothing.
    Variant result;
    // The result is seeded with 7 so the check shows that a control without a window succeeds but
    // writes nothing.
    VariantSetInt(&result, 7);
    EXPECT_EQ(host().get(u"PageCount", &result), S_OK);
    EXPECT_EQ(result.lVal, 7);
    ASSERT_EQ(events->Unadvise(cookie), S_OK);
}

}  // namespace
}  // namespace quillon
