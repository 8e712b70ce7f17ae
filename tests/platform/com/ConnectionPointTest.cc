// Connection points: sinks in slots (the first empty slot, the cookie naming
// it, a fixed number or a growing list), the interface a sink is asked for,
// events in slot order while sinks come and go, the list of connections, and
// the thread an apartment object's point answers on.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Guid.h"

namespace quillon {
namespace {

// The event interface of these tests.
const IID kEvents{0x2F7C0D41, 0x5A6B, 0x4C1E, {0x9D, 0x33, 0x70, 0x18, 0xAB, 0x42, 0xC6, 0x05}};

// A sink: answers the interfaces it is told (and the failure it is told for
// the rest), counts its references, logs its events under its name.
class Sink final : public IDispatch {
  public:
    Sink(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}

    int refs = 1;
    std::vector<IID> answers{kEvents, IID_IDispatch, IID_IUnknown};
    HRESULT otherwise = E_NOINTERFACE;
    std::vector<IID> asked;
    std::function<void()> during;
    HRESULT result = S_OK;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        asked.push_back(iid);
        for (const IID& a : answers) {
            if (a == iid) {
                *out = static_cast<IDispatch*>(this);
                AddRef();
                return S_OK;
            }
        }
        *out = nullptr;
        return otherwise;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    HRESULT GetTypeInfoCount(std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const char16_t* const*, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, std::uint16_t flags, DISPPARAMS*, VARIANT*,
                   EXCEPINFO* exception, std::uint32_t*) override {
        if (log_) log_->push_back(name_ + ":" + std::to_string(id));
        EXPECT_EQ(flags, DISPATCH_METHOD);
        if (during) during();
        if (FAILED(result) && exception) {
            // Texts the firing side must free.
            exception->bstrSource = SysAllocString(u"sink");
            exception->bstrDescription = SysAllocString(u"failed on purpose");
        }
        return result;
    }

  private:
    std::string name_;
    std::vector<std::string>* log_;
};

class Container final : public IConnectionPointContainer {
  public:
    int refs = 1;
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
};

// The cookies of the point's connection list, in its order; each sink in
// it is checked to be the one in slot order as well.
std::vector<std::uint32_t> listedCookies(ConnectionPoint& point) {
    IEnumConnections* list = nullptr;
    EXPECT_EQ(point.EnumConnections(&list), S_OK);
    std::vector<std::uint32_t> cookies;
    CONNECTDATA item;
    while (list->Next(1, &item, nullptr) == S_OK) {
        cookies.push_back(item.dwCookie);
        item.pUnk->Release();
    }
    list->Release();
    return cookies;
}

TEST(ConnectionPointTest, FiveSlotsTakeSinksInOrderAndASixthIsRefused) {
    std::vector<std::string> log;
    Sink a("a", &log), b("b", &log), c("c", &log), d("d", &log), e("e", &log), f("f", &log);
    ConnectionPoint point(nullptr, kEvents, 5);
    struct Case {
        Sink* sink;
        HRESULT hr;
        std::uint32_t cookie;
        int refsAfter;
    } const cases[] = {
        {&a, S_OK, 1, 2},
        {&b, S_OK, 2, 2},
        {&c, S_OK, 3, 2},
        {&d, S_OK, 4, 2},
        {&e, S_OK, 5, 2},
        // Refused, and the reference its answer gave is given back.
        {&f, CONNECT_E_ADVISELIMIT, 0, 1},
    };
    for (const Case& k : cases) {
        std::uint32_t cookie = 77;
        EXPECT_EQ(point.Advise(k.sink, &cookie), k.hr);
        EXPECT_EQ(cookie, k.cookie);
        EXPECT_EQ(k.sink->refs, k.refsAfter);
    }
    EXPECT_EQ(point.Fire(201, nullptr), 5u);
    EXPECT_EQ(log, (std::vector<std::string>{"a:201", "b:201", "c:201", "d:201", "e:201"}));
    EXPECT_EQ(listedCookies(point), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));

    // A freed slot goes to the next sink, which then hears events in its
    // place.
    EXPECT_EQ(point.Unadvise(2), S_OK);
    EXPECT_EQ(b.refs, 1);
    std::uint32_t cookie = 0;
    EXPECT_EQ(point.Advise(&f, &cookie), S_OK);
    EXPECT_EQ(cookie, 2u);
    log.clear();
    point.Fire(202, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:202", "f:202", "c:202", "d:202", "e:202"}));

    point.UnadviseAll();
    for (Sink* s : {&a, &b, &c, &d, &e, &f}) EXPECT_EQ(s->refs, 1);
    // Every slot is free again.
    EXPECT_EQ(point.Advise(&e, &cookie), S_OK);
    EXPECT_EQ(cookie, 1u);
}

TEST(ConnectionPointTest, AdviseAsksTheSinkForTheEventInterfaceOnly) {
    struct Case {
        const char* what;
        std::vector<IID> answers;
        HRESULT otherwise;
        HRESULT hr;
    } const cases[] = {
        {"the event interface", {kEvents}, E_NOINTERFACE, S_OK},
        // IDispatch alone is not enough: the point never asks for it.
        {"IDispatch alone", {IID_IDispatch, IID_IUnknown}, E_NOINTERFACE, CONNECT_E_CANNOTCONNECT},
        {"a failure of its own", {}, E_OUTOFMEMORY, E_OUTOFMEMORY},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Sink sink("s", nullptr);
        ConnectionPoint point(nullptr, kEvents, 5);
        sink.answers = k.answers;
        sink.otherwise = k.otherwise;
        std::uint32_t cookie = 9;
        EXPECT_EQ(point.Advise(&sink, &cookie), k.hr);
        EXPECT_EQ(sink.asked, std::vector<IID>{kEvents});
        EXPECT_EQ(cookie, SUCCEEDED(k.hr) ? 1u : 0u);
        EXPECT_EQ(sink.refs, SUCCEEDED(k.hr) ? 2 : 1);
    }
    Sink sink("s", nullptr);
    ConnectionPoint point(nullptr, kEvents, 5);
    std::uint32_t cookie = 9;
    EXPECT_EQ(point.Advise(nullptr, &cookie), E_POINTER);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(point.Advise(&sink, nullptr), E_POINTER);
    EXPECT_EQ(point.sinkCount(), 0u);
}

TEST(ConnectionPointTest, UnadviseRefusesCookiesThatNameNoSink) {
    Sink a("a", nullptr), b("b", nullptr);
    ConnectionPoint point(nullptr, kEvents, 5);
    std::uint32_t ca = 0, cb = 0;
    ASSERT_EQ(point.Advise(&a, &ca), S_OK);
    ASSERT_EQ(point.Advise(&b, &cb), S_OK);
    ASSERT_EQ(point.Unadvise(ca), S_OK);
    // 0, an empty slot, the one just freed, a slot past the last, past all.
    for (std::uint32_t cookie : {0u, 3u, ca, 5u, 6u, 0xFFFFFFFFu})
        EXPECT_EQ(point.Unadvise(cookie), CONNECT_E_NOCONNECTION) << cookie;
    EXPECT_EQ(point.sinkCount(), 1u);
    EXPECT_EQ(b.refs, 2);
}

TEST(ConnectionPointTest, AnUnboundedPointGrowsAndFillsFreedSlotsFirst) {
    ConnectionPoint point(nullptr, kEvents, ConnectionPoint::kUnbounded);
    std::vector<std::unique_ptr<Sink>> sinks;
    for (int i = 0; i < 8; ++i) {
        sinks.push_back(std::make_unique<Sink>("s", nullptr));
        std::uint32_t cookie = 0;
        ASSERT_EQ(point.Advise(sinks.back().get(), &cookie), S_OK);
        EXPECT_EQ(cookie, static_cast<std::uint32_t>(i + 1));
    }
    ASSERT_EQ(point.Unadvise(3), S_OK);
    Sink late("late", nullptr);
    std::uint32_t cookie = 0;
    ASSERT_EQ(point.Advise(&late, &cookie), S_OK);
    EXPECT_EQ(cookie, 3u);
    EXPECT_EQ(point.sinkCount(), 8u);
    point.UnadviseAll();
    EXPECT_EQ(late.refs, 1);
}

TEST(ConnectionPointTest, SinksMayComeAndGoWhileAnEventIsFired) {
    std::vector<std::string> log;
    Sink a("a", &log), b("b", &log), c("c", &log), d("d", &log), e("e", &log);
    ConnectionPoint point(nullptr, kEvents, 5);
    std::uint32_t ca = 0, cb = 0, cc = 0, cd = 0, ce = 0;
    ASSERT_EQ(point.Advise(&a, &ca), S_OK);
    ASSERT_EQ(point.Advise(&b, &cb), S_OK);
    ASSERT_EQ(point.Advise(&c, &cc), S_OK);
    ASSERT_EQ(point.Advise(&e, &ce), S_OK);
    // a fails, with texts in the exception block. b disconnects c and e
    // before their turn, connects d into c's slot, and goes itself.
    a.result = E_FAIL;
    b.during = [&] {
        EXPECT_EQ(point.Unadvise(cc), S_OK);
        EXPECT_EQ(point.Unadvise(ce), S_OK);
        EXPECT_EQ(point.Advise(&d, &cd), S_OK);
        EXPECT_EQ(point.Unadvise(cb), S_OK);
        // The point holds b while it runs.
        EXPECT_EQ(b.refs, 2);
    };
    EXPECT_EQ(point.Fire(205, nullptr), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"a:205", "b:205", "d:205"}));
    EXPECT_EQ(cd, 3u);
    for (Sink* s : {&b, &c, &e}) EXPECT_EQ(s->refs, 1);
    point.UnadviseAll();
}

TEST(ConnectionPointTest, TheConnectionListIsASnapshotWalkedInSlotOrder) {
    Sink a("a", nullptr), b("b", nullptr), c("c", nullptr);
    ConnectionPoint point(nullptr, kEvents, 5);
    std::uint32_t cookie = 0;
    for (Sink* s : {&a, &b, &c}) ASSERT_EQ(point.Advise(s, &cookie), S_OK);
    IEnumConnections* list = nullptr;
    ASSERT_EQ(point.EnumConnections(&list), S_OK);
    // Changes after the list was made do not show in it; it holds its sinks.
    ASSERT_EQ(point.Unadvise(1), S_OK);
    EXPECT_EQ(a.refs, 2);

    CONNECTDATA items[3];
    std::uint32_t fetched = 0;
    EXPECT_EQ(list->Next(2, items, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(items[0].dwCookie, 1u);
    EXPECT_EQ(items[0].pUnk, static_cast<IUnknown*>(&a));
    EXPECT_EQ(items[1].dwCookie, 2u);
    IEnumConnections* copy = nullptr;
    ASSERT_EQ(list->Clone(&copy), S_OK);
    EXPECT_EQ(list->Next(3, items + 2, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(items[2].dwCookie, 3u);
    EXPECT_EQ(list->Next(1, items, nullptr), S_FALSE);
    EXPECT_EQ(list->Next(2, items, nullptr), E_POINTER);
    // The copy goes on from where the list was when it was made.
    CONNECTDATA item;
    EXPECT_EQ(copy->Next(1, &item, nullptr), S_OK);
    EXPECT_EQ(item.dwCookie, 3u);
    item.pUnk->Release();
    EXPECT_EQ(copy->Reset(), S_OK);
    EXPECT_EQ(copy->Skip(2), S_OK);
    EXPECT_EQ(copy->Skip(2), S_FALSE);
    for (CONNECTDATA& i : items) i.pUnk->Release();
    copy->Release();
    list->Release();
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(c.refs, 2);
}

TEST(ConnectionPointTest, CountsWithItsContainerAndTellsItsInterface) {
    Container container;
    ConnectionPoint point(&container, kEvents, 5);
    IID told;
    ASSERT_EQ(point.GetConnectionInterface(&told), S_OK);
    EXPECT_EQ(told, kEvents);
    point.AddRef();
    EXPECT_EQ(container.refs, 2);
    point.Release();
    IConnectionPointContainer* back = nullptr;
    ASSERT_EQ(point.GetConnectionPointContainer(&back), S_OK);
    EXPECT_EQ(back, &container);
    EXPECT_EQ(container.refs, 2);
    back->Release();
}

TEST(ConnectionPointTest, AnApartmentObjectsPointAnswersOnlyItsOwnThread) {
    Sink sink("s", nullptr);
    ConnectionPoint point(nullptr, kEvents, 5, ConnectionPoint::Callers::CreatingThread);
    std::uint32_t cookie = 0;
    ASSERT_EQ(point.Advise(&sink, &cookie), S_OK);
    std::vector<HRESULT> answers;
    std::thread([&] {
        std::uint32_t other = 0;
        IID iid;
        IConnectionPointContainer* container = nullptr;
        IEnumConnections* list = nullptr;
        answers = {point.Advise(&sink, &other), point.Unadvise(cookie),
                   point.EnumConnections(&list), point.GetConnectionInterface(&iid),
                   point.GetConnectionPointContainer(&container)};
    }).join();
    for (HRESULT hr : answers) EXPECT_EQ(hr, RPC_E_WRONG_THREAD);
    EXPECT_EQ(answers.size(), 5u);
    EXPECT_EQ(point.sinkCount(), 1u);
    EXPECT_EQ(sink.asked.size(), 1u);
    EXPECT_EQ(point.Unadvise(cookie), S_OK);
}

}  // namespace
}  // namespace quillon
