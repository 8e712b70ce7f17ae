// The control is apartment-threaded: called from any thread but the one
// that made it, every entry of its dispatch interface, its connection
// points and its other interfaces answers RPC_E_WRONG_THREAD and touches
// nothing. A binary of its own, which the ThreadSanitizer build runs as
// well.

#include <gtest/gtest.h>

#include <thread>

#include "control/ControlFixture.h"
#include "platform/com/ObjectSafety.h"

namespace quillon {
namespace {

using test::Arg;

// The empty subclass only gives this binary's tests a name; control_, point() and host() come from
// ControlFixture.
class ControlThreadTest : public test::ControlFixture {};

TEST_F(ControlThreadTest, EveryEntryAnswersOnlyTheThreadThatMadeTheControl) {
    test::EventSink sink;
    // The owning thread advises first, so the worker's Unadvise has a live cookie it must not
    // remove, and the final Unadvise proves the connection survived.
    ComPtr<IConnectionPoint> events = point(DIID_IPDFReaderEvents);
    std::uint32_t cookie = 0;
    ASSERT_EQ(events->Advise(&sink, &cookie), S_OK);
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IObjectSafety> safety;
    ComPtr<IControlWidget> widget;
    // Every interface pointer is fetched here on the owning thread, so the worker makes only the
    // calls under test.
    ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(container.put())),
              S_OK);
    ASSERT_EQ(control_->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(safety.put())),
              S_OK);
    ASSERT_EQ(control_->QueryInterface(IID_IControlWidget, reinterpret_cast<void**>(widget.put())),
              S_OK);
    // The raw pointer is captured by reference; control_ outlives the worker because join()
    // returns before the test reads anything.
    IDispatch* control = control_.get();

    // Written only by the worker; join() orders that write before the reads below, so no lock is
    // needed.
    std::vector<std::pair<const char*, HRESULT>> answers;
    std::thread([&] {
        std::uint32_t n = 0;
        DISPID id = 0;
        const char16_t* names[] = {u"PageCount"};
        test::Params put({Arg(u"elsewhere")}, true);
        void* out = nullptr;
        IConnectionPoint* found = nullptr;
        IEnumConnections* list = nullptr;
        std::uint32_t other = 0, supported = 0, enabled = 0;
        // Each entry carries its own label, which a failing expectation below prints, so a refusal
        // that is missing names the exact method.
        answers = {
            {"GetTypeInfoCount", control->GetTypeInfoCount(&n)},
            {"GetTypeInfo", control->GetTypeInfo(0, 0, nullptr)},
            {"GetIDsOfNames", control->GetIDsOfNames(IID_NULL, names, 1, 0, &id)},
            {"Invoke", control->Invoke(206, IID_NULL, 0, DISPATCH_PROPERTYPUT, &put.params, nullptr,
                                       nullptr, nullptr)},
            {"FindConnectionPoint", container->FindConnectionPoint(DIID_IPDFReaderEvents, &found)},
            {"Advise", events->Advise(&sink, &other)},
            {"Unadvise", events->Unadvise(cookie)},
            {"EnumConnections", events->EnumConnections(&list)},
            {"GetInterfaceSafetyOptions",
             safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled)},
            {"SetInterfaceSafetyOptions", safety->SetInterfaceSafetyOptions(IID_IDispatch, 1, 1)},
            {"GetWidget", widget->GetWidget(&out)},
            {"SetParentWindow", widget->SetParentWindow(0)},
            {"SetPageAddress", widget->SetPageAddress(u"http://elsewhere/")},
        };
    }).join();
    // The list must hold all thirteen calls; adding or dropping an entry means changing this count
    // too.
    ASSERT_EQ(answers.size(), 13u);
    for (const auto& [entry, hr] : answers) EXPECT_EQ(hr, RPC_E_WRONG_THREAD) << entry;

    // Nothing changed: the file name, the sink, the safety options.
    EXPECT_EQ(host().text(u"FileName", {}, DISPATCH_PROPERTYGET), u"");
    // enabled starts at 9, so a call that left it untouched could not pass as 0.
    std::uint32_t supported = 0, enabled = 9;
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 0u);
    // A count other than 2 would mean the refused Advise took a reference or the refused Unadvise
    // dropped one.
    EXPECT_EQ(sink.refs, 2);
    EXPECT_EQ(events->Unadvise(cookie), S_OK);
}

}  // namespace
}  // namespace quillon
