#pragma once
// What the control suites share: a control made through its class factory
// with its own settings store and the scripted seam, calls by name as a host
// makes them, and sinks for its events and property notices.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <functional>
#include <string>
#include <vector>

#include "control/Quillon_tlb.h"
#include "control/TPDFReader.h"
#include "control/TPDFReaderImpl.h"
#include "platform/AnsiCodePage.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/PropertyNotifySink.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon::test {

// What a host set a result to before a call, to see whether it was written.
inline constexpr std::int32_t kUntouched = 7;

// One argument of a host's call, in declaration order.
struct Arg {
    enum class Kind { Long, Double, Text, NullText, Missing, Bool };
    Kind kind = Kind::Long;
    std::int32_t number = 0;
    double real = 0;
    std::u16string text;

    Arg(std::int32_t n) : kind(Kind::Long), number(n) {}
    Arg(double d) : kind(Kind::Double), real(d) {}
    Arg(const char16_t* t) : kind(Kind::Text), text(t) {}
    Arg(std::u16string t) : kind(Kind::Text), text(std::move(t)) {}
    static Arg missing() { return Arg(Kind::Missing); }
    static Arg nullText() { return Arg(Kind::NullText); }
    static Arg boolean(bool b) {
        Arg a(Kind::Bool);
        a.number = b;
        return a;
    }

    void into(VARIANT* v) const {
        switch (kind) {
            case Kind::Long:
                VariantSetInt(v, number);
                break;
            case Kind::Double:
                v->vt = VT_R8;
                v->dblVal = real;
                break;
            case Kind::Text:
                VariantSetText(v, text);
                break;
            case Kind::NullText:
                v->vt = VT_BSTR;
                v->bstrVal = nullptr;
                break;
            case Kind::Missing:
                VariantSetMissing(v);
                break;
            case Kind::Bool:
                VariantSetBool(v, number != 0);
                break;
        }
    }

  private:
    explicit Arg(Kind k) : kind(k) {}
};

// DISPPARAMS for a list of arguments (held last first, as dispatch wants).
class Params {
  public:
    Params(const std::vector<Arg>& args, bool put = false) : values_(args.size()) {
        for (size_t i = 0; i < args.size(); ++i) args[i].into(&values_[args.size() - 1 - i]);
        params.rgvarg = values_.empty() ? nullptr : values_.data();
        params.cArgs = static_cast<std::uint32_t>(values_.size());
        if (put) {
            params.rgdispidNamedArgs = &named_;
            params.cNamedArgs = 1;
        }
    }
    ~Params() {
        for (VARIANT& v : values_) VariantClear(&v);
    }
    Params(const Params&) = delete;
    Params& operator=(const Params&) = delete;

    DISPPARAMS params;

  private:
    std::vector<VARIANT> values_;
    DISPID named_ = DISPID_PROPERTYPUT;
};

// The text of a result; a mark for a result that is no text.
inline std::u16string textOf(const VARIANT& v) {
    return v.vt == VT_BSTR ? std::u16string(VariantText(&v)) : u"<not a text>";
}

// Calls a control's members by name, as a host's script bridge does.
class Caller {
  public:
    explicit Caller(IDispatch* control) : control_(control) {}

    DISPID id(std::u16string_view name) const {
        const std::u16string n(name);
        const char16_t* names[] = {n.c_str()};
        DISPID out = DISPID_UNKNOWN;
        EXPECT_EQ(control_->GetIDsOfNames(IID_NULL, names, 1, 0, &out), S_OK) << u8(n);
        return out;
    }
    HRESULT invoke(std::u16string_view name, std::uint16_t flags, const std::vector<Arg>& args,
                   VARIANT* result, EXCEPINFO* exception = nullptr,
                   std::uint32_t* argError = nullptr) const {
        Params p(args, (flags & DISPATCH_PROPERTYPUT) != 0);
        return control_->Invoke(id(name), IID_NULL, 0, flags, &p.params, result, exception,
                                argError);
    }
    // A method's call; result holds its answer.
    HRESULT call(std::u16string_view name, const std::vector<Arg>& args, VARIANT* result) const {
        return invoke(name, DISPATCH_METHOD, args, result);
    }
    HRESULT get(std::u16string_view name, VARIANT* result) const {
        return invoke(name, DISPATCH_PROPERTYGET, {}, result);
    }
    HRESULT put(std::u16string_view name, const Arg& value) const {
        return invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr);
    }
    // Shorthands for answers that are a long or a text.
    std::int32_t number(std::u16string_view name, const std::vector<Arg>& args = {},
                        std::uint16_t flags = DISPATCH_METHOD) const {
        Variant r;
        EXPECT_EQ(invoke(name, flags, args, &r), S_OK) << u8(std::u16string(name));
        EXPECT_EQ(r.vt, VT_I4) << u8(std::u16string(name));
        return r.lVal;
    }
    std::u16string text(std::u16string_view name, const std::vector<Arg>& args = {},
                        std::uint16_t flags = DISPATCH_METHOD) const {
        Variant r;
        EXPECT_EQ(invoke(name, flags, args, &r), S_OK) << u8(std::u16string(name));
        return textOf(r);
    }

  private:
    IDispatch* control_;
};

// An IPDFReaderEvents sink: logs each event with its arguments, answers
// what it is told, and may act while an event runs.
class EventSink final : public IDispatch {
  public:
    struct Heard {
        DISPID id;
        std::vector<VARTYPE> kinds;  // the arguments' kinds, last first
        std::vector<std::int32_t> numbers;
        std::u16string text;
    };

    int refs = 1;
    HRESULT answer = S_OK;
    std::vector<Heard> heard;
    std::vector<std::string>* order = nullptr;
    std::string name;
    std::function<void(DISPID)> during;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_IPDFReaderEvents) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    HRESULT GetTypeInfoCount(std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const char16_t* const*, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID iid, LCID, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO*, std::uint32_t*) override {
        EXPECT_EQ(iid, IID_NULL);
        EXPECT_EQ(flags, DISPATCH_METHOD);
        EXPECT_EQ(result, nullptr);
        Heard h{id, {}, {}, {}};
        for (std::uint32_t i = 0; params && i < params->cArgs; ++i) {
            const VARIANT& a = params->rgvarg[i];
            h.kinds.push_back(a.vt);
            if (a.vt == VT_I4) h.numbers.push_back(a.lVal);
            if (a.vt == VT_I2) h.numbers.push_back(a.iVal);
            if (a.vt == VT_BSTR) h.text = VariantText(&a);
        }
        heard.push_back(h);
        if (order) order->push_back(name + ":" + std::to_string(id));
        if (during) during(id);
        return answer;
    }
};

// An IPropertyNotifySink that answers requests as told and logs them.
class NoticeSink final : public IPropertyNotifySink {
  public:
    int refs = 1;
    HRESULT answer = S_OK;
    std::vector<DISPID> requests;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink) {
            *out = static_cast<IPropertyNotifySink*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    HRESULT OnChanged(DISPID) override { return S_OK; }
    HRESULT OnRequestEdit(DISPID id) override {
        requests.push_back(id);
        return answer;
    }
};

// A control as a host holds it: made through the class factory, with a
// settings store and the scripted seam of its own.
class ControlFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ClassFactory factory(&TPDFReaderImpl::Create);
        void* made = nullptr;
        ASSERT_EQ(factory.CreateInstance(nullptr, IID_IDispatch, &made), S_OK);
        control_ = ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(made));
        // The control's window would ask through real boxes of its own.
        setUiSeamOf(window(), &seam_);
    }
    void TearDown() override { release(); }

    // Gives the host's reference back (the control goes unless someone else
    // holds it).
    void release() { control_.reset(); }

    TPDFReaderImpl* impl() const { return static_cast<TPDFReaderImpl*>(control_.get()); }
    TfrmMain* window() const { return impl()->mainWindow(); }
    Caller host() const { return Caller(control_.get()); }

    // The connection point of an interface, held.
    ComPtr<IConnectionPoint> point(const IID& iid) const {
        auto container = ComPtr<IConnectionPointContainer>();
        EXPECT_EQ(control_->QueryInterface(IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(container.put())),
                  S_OK);
        ComPtr<IConnectionPoint> p;
        EXPECT_EQ(container->FindConnectionPoint(iid, p.put()), S_OK);
        return p;
    }

    // Runs what waits for the event loop's deferred deletions.
    static void runDeferredDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScopedStore store_;
    ScriptedUiSeam seam_;
    ScopedSeam installed_{&seam_};
    TempDir dir_;
    ComPtr<IDispatch> control_;
};

}  // namespace quillon::test
