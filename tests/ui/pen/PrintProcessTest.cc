// The component's print process as the seal object takes part in it: found
// through the connection point and its container, event 201 with three
// texts by reference that the sink fills in, event 202 with the document
// and a boolean by reference whose answer the process returns, the print
// parameters read back while it runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/IConnectionPoint.h"
#include "platform/com/Variant.h"
#include "platform/sealkit/HandwritingComponent.h"
#include "ui/pen/QtHandwriting.h"

namespace quillon {
namespace {

// A print-event sink as the seal object is one: it names the document and
// the extra parameters in 201, reads the print parameters and answers in
// 202.
class PrintSink final : public IDispatch {
  public:
    explicit PrintSink(QtHandwriting* pen) : pen_(pen) {}

    bool printed = true;
    std::vector<DISPID> heard;
    std::u16string documentIn202;
    std::string copiesIn202;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_SealPrintEvents) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override { return --refs_; }
    HRESULT GetTypeInfoCount(std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const char16_t* const*, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, std::uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   std::uint32_t*) override {
        heard.push_back(id);
        if (id == kPrintEventBefore) {
            EXPECT_EQ(params->cArgs, 3u);
            if (params->cArgs != 3) return E_INVALIDARG;
            const char16_t* names[] = {u"C:/docs/report.pdf", u"first extra", u"second extra"};
            for (std::uint32_t i = 0; i < 3; ++i) {
                VARIANT* arg = &params->rgvarg[i];
                EXPECT_EQ(arg->vt, VT_BYREF | VT_VARIANT) << i;
                VARIANT* target = VariantTarget(arg);
                EXPECT_NE(target, arg) << i;
                EXPECT_EQ(target->vt, VT_BSTR) << i;
                VariantSetText(target, names[i]);
            }
        } else if (id == kPrintEventAfter) {
            EXPECT_EQ(params->cArgs, 2u);
            if (params->cArgs != 2) return E_INVALIDARG;
            documentIn202 = VariantText(&params->rgvarg[0]);
            copiesIn202 = pen_->GetParameter("PRNACS_PRINTCOPIES");
            VARIANT* answer = VariantTarget(&params->rgvarg[1]);
            EXPECT_NE(answer, &params->rgvarg[1]);
            EXPECT_EQ(answer->vt, VT_BOOL);
            VariantSetBool(answer, printed);
        }
        return S_OK;
    }

  private:
    QtHandwriting* pen_;
    std::uint32_t refs_ = 1;
};

TEST(PrintProcessTest, TheComponentOffersWhatTheSealObjectProbes) {
    QtHandwriting pen(nullptr);
    EXPECT_TRUE(pen.SetFormat("PDF"));
    EXPECT_FALSE(pen.SetFormat("OFD"));
    EXPECT_TRUE(pen.Answers("ExecuteFSHandWrite"));
    EXPECT_TRUE(pen.Answers("ExecuteStraddleSignatureSet"));
    EXPECT_TRUE(pen.Answers("ExecutePrintProcess"));
    // No raycode source here.
    EXPECT_FALSE(pen.Answers("ExecutePrintBitmapByText"));
    EXPECT_TRUE(pen.RaycodePicture("a", "b").empty());
    ASSERT_NE(pen.PrintEvents(), nullptr);
}

TEST(PrintProcessTest, TheSinksAnswerToTheAfterEventIsTheResult) {
    for (bool printed : {true, false}) {
        QtHandwriting pen(nullptr);
        pen.SetParameter("PRNACS_PRINTCOPIES", "2");
        PrintSink sink(&pen);
        sink.printed = printed;
        std::uint32_t cookie = 0;
        ASSERT_EQ(pen.PrintEvents()->Advise(&sink, &cookie), S_OK);
        EXPECT_EQ(pen.RunPrintProcess(), printed);
        EXPECT_EQ(sink.heard, (std::vector<DISPID>{kPrintEventBefore, kPrintEventAfter}));
        // The document the sink named in 201 comes back in 202.
        EXPECT_EQ(sink.documentIn202, u"C:/docs/report.pdf");
        EXPECT_EQ(sink.copiesIn202, "2");
        EXPECT_EQ(pen.PrintEvents()->Unadvise(cookie), S_OK);
    }
}

TEST(PrintProcessTest, WithNoSinkNothingIsPrinted) {
    QtHandwriting pen(nullptr);
    EXPECT_FALSE(pen.RunPrintProcess());
    // Nor once the only sink has gone.
    PrintSink sink(&pen);
    std::uint32_t cookie = 0;
    ASSERT_EQ(pen.PrintEvents()->Advise(&sink, &cookie), S_OK);
    ASSERT_EQ(pen.PrintEvents()->Unadvise(cookie), S_OK);
    EXPECT_FALSE(pen.RunPrintProcess());
    EXPECT_TRUE(sink.heard.empty());
}

TEST(PrintProcessTest, ThePointIsFoundThroughItsContainer) {
    QtHandwriting pen(nullptr);
    IConnectionPoint* point = pen.PrintEvents();
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(point->GetConnectionPointContainer(&container), S_OK);
    ASSERT_NE(container, nullptr);
    IConnectionPoint* found = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID_SealPrintEvents, &found), S_OK);
    EXPECT_EQ(found, point);
    if (found) found->Release();
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &found), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(found, nullptr);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IID_SealPrintEvents);
    container->Release();
}

}  // namespace
}  // namespace quillon
