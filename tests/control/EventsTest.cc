// The control's events: five sink slots, each event to every sink in slot
// order with its arguments encoded as hosts read them, failing sinks, and
// sinks that let go of the control inside an event.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "control/ControlFixture.h"
#include "platform/com/ModuleLock.h"

namespace quillon {
namespace {

using test::EventSink;

class EventsTest : public test::ControlFixture {
  protected:
    // The events as the main window raises them.
    ControlEvents& raised() { return *window()->events(); }
};

TEST_F(EventsTest, SixSinksOverFiveSlots) {
    std::vector<std::string> order;
    EventSink sinks[6];
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    struct Case {
        HRESULT hr;
        std::uint32_t cookie;
    } const cases[] = {{S_OK, 1}, {S_OK, 2}, {S_OK, 3},
                       {S_OK, 4}, {S_OK, 5}, {CONNECT_E_ADVISELIMIT, 0}};
    for (int i = 0; i < 6; ++i) {
        sinks[i].name = std::string(1, static_cast<char>('a' + i));
        sinks[i].order = &order;
        std::uint32_t cookie = 9;
        EXPECT_EQ(events->Advise(&sinks[i], &cookie), cases[i].hr) << i;
        EXPECT_EQ(cookie, cases[i].cookie) << i;
    }
    EXPECT_EQ(sinks[5].refs, 1);
    raised().OnOpen();
    EXPECT_EQ(order, (std::vector<std::string>{"a:202", "b:202", "c:202", "d:202", "e:202"}));

    // A freed slot takes the sixth, which then hears events in that place.
    ASSERT_EQ(events->Unadvise(3), S_OK);
    std::uint32_t cookie = 0;
    ASSERT_EQ(events->Advise(&sinks[5], &cookie), S_OK);
    EXPECT_EQ(cookie, 3u);
    order.clear();
    raised().OnClose();
    EXPECT_EQ(order, (std::vector<std::string>{"a:204", "b:204", "f:204", "d:204", "e:204"}));
    EXPECT_EQ(events->Unadvise(7), CONNECT_E_NOCONNECTION);
    for (std::uint32_t c = 1; c <= 5; ++c) ASSERT_EQ(events->Unadvise(c), S_OK);
}

TEST_F(EventsTest, EachEventReachesTheSinksWithItsArgumentsEncoded) {
    EventSink first, second;
    first.answer = E_FAIL;  // fails, and the second still hears every event
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t c1 = 0, c2 = 0;
    ASSERT_EQ(events->Advise(&first, &c1), S_OK);
    ASSERT_EQ(events->Advise(&second, &c2), S_OK);
    struct Case {
        const char* what;
        std::function<void(ControlEvents&)> raise;
        DISPID id;
        // Last first, as DISPPARAMS holds them.
        std::vector<VARTYPE> kinds;
        std::vector<std::int32_t> numbers;
        std::u16string text;
    } const cases[] = {
        {"OnStatus",
         [](ControlEvents& e) { e.OnStatus(u"已保存"); },
         201,
         {VT_BSTR},
         {},
         u"已保存"},
        {"OnOpen", [](ControlEvents& e) { e.OnOpen(); }, 202, {}, {}, u""},
        {"OnClose", [](ControlEvents& e) { e.OnClose(); }, 204, {}, {}, u""},
        {"OnAddSignature", [](ControlEvents& e) { e.OnAddSignature(2); }, 206, {VT_I4}, {2}, u""},
        {"OnDelSignature", [](ControlEvents& e) { e.OnDelSignature(0); }, 207, {VT_I4}, {0}, u""},
        {"OnModSignature valid",
         [](ControlEvents& e) { e.OnModSignature(3, true); },
         208,
         {VT_I2, VT_I4},
         {1, 3},
         u""},
        {"OnModSignature not valid",
         [](ControlEvents& e) { e.OnModSignature(4, false); },
         208,
         {VT_I2, VT_I4},
         {0, 4},
         u""},
        {"OnMenuClick",
         [](ControlEvents& e) { e.OnMenuClick(-1, u"Full"); },
         209,
         {VT_BSTR, VT_I4},
         {-1},
         u"Full"},
        {"OnToolsClick",
         [](ControlEvents& e) { e.OnToolsClick(7, u"Tool"); },
         210,
         {VT_BSTR, VT_I4},
         {7},
         u"Tool"},
        {"OnPageNoChange", [](ControlEvents& e) { e.OnPageNoChange(12); }, 211, {VT_I4}, {12}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first.heard.clear();
        second.heard.clear();
        c.raise(raised());
        for (EventSink* s : {&first, &second}) {
            ASSERT_EQ(s->heard.size(), 1u);
            EXPECT_EQ(s->heard[0].id, c.id);
            EXPECT_EQ(s->heard[0].kinds, c.kinds);
            EXPECT_EQ(s->heard[0].numbers, c.numbers);
            EXPECT_EQ(s->heard[0].text, c.text);
        }
    }

    // Declared for hosts, raised by nothing: none reaches a sink.
    first.heard.clear();
    second.heard.clear();
    raised().OnCreate();
    raised().OnKeyPress(65, 0);
    raised().OnSnapShot();
    raised().OnWebOpenAfter();
    raised().OnWebSaveAfter();
    EXPECT_TRUE(first.heard.empty());
    EXPECT_TRUE(second.heard.empty());
    ASSERT_EQ(events->Unadvise(c1), S_OK);
    ASSERT_EQ(events->Unadvise(c2), S_OK);
}

TEST_F(EventsTest, ASinkMayLetGoOfTheControlInsideAnEvent) {
    EventSink letsGo, after;
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t c1 = 0, c2 = 0;
    ASSERT_EQ(events->Advise(&letsGo, &c1), S_OK);
    ASSERT_EQ(events->Advise(&after, &c2), S_OK);
    events.reset();
    const long withIt = ModuleLockCount();
    QPointer<QWidget> form = impl()->form();
    ControlEvents& firer = raised();
    // The host's script drops its last reference from its status handler.
    letsGo.during = [&](DISPID id) {
        if (id == kEventOnStatus) release();
    };
    firer.OnStatus(u"saved");
    // The event went on to the next sink, and the window that raised it is
    // still there for the rest of its work.
    ASSERT_EQ(after.heard.size(), 1u);
    EXPECT_FALSE(form.isNull());
    EXPECT_EQ(ModuleLockCount(), withIt);
    // The window's work goes on and may raise more.
    firer.OnClose();
    EXPECT_EQ(after.heard.size(), 2u);

    // Back in the event loop the control goes, telling the sinks.
    runDeferredDeletes();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(ModuleLockCount(), withIt - 1);
    ASSERT_EQ(after.heard.size(), 3u);
    EXPECT_EQ(after.heard[2].id, kEventOnDestroy);
    EXPECT_EQ(letsGo.refs, 1);
    EXPECT_EQ(after.refs, 1);
}

TEST_F(EventsTest, ReleasesDuringOnDestroyDoNotEndTheControlTwice) {
    EventSink sink;
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t cookie = 0;
    ASSERT_EQ(events->Advise(&sink, &cookie), S_OK);
    events.reset();
    IDispatch* control = control_.get();
    const long withIt = ModuleLockCount();
    int pageCountAnswer = -1;
    sink.during = [&](DISPID id) {
        if (id != kEventOnDestroy) return;
        // A sink calls back in (holding and letting go as it does), and
        // then lets go of a reference it never had.
        void* again = nullptr;
        ASSERT_EQ(control->QueryInterface(IID_IDispatch, &again), S_OK);
        Variant r;
        EXPECT_EQ(test::Caller(static_cast<IDispatch*>(again)).get(u"PageCount", &r), S_OK);
        pageCountAnswer = r.lVal;
        static_cast<IDispatch*>(again)->Release();
        control->Release();
    };
    release();
    EXPECT_EQ(pageCountAnswer, 0);
    ASSERT_EQ(sink.heard.size(), 1u);
    EXPECT_EQ(ModuleLockCount(), withIt - 1);
    EXPECT_EQ(sink.refs, 1);
}

}  // namespace
}  // namespace quillon
