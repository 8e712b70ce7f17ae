// A stand-in for the control's module, for the tests of the loader and of
// the sample host: a shared library with the four entry points that
// registers itself under the control's ProgID (with a class identifier of
// its own) and makes an object that answers a few members by name, fires
// the control's events through a connection point when asked, and shows a
// label as its widget.
//
// Its object is strict where a host could be careless: a property put must
// carry the DISPID_PROPERTYPUT named argument, a method is not reached by a
// property get, and the widget it hands out is its own (a host that deletes
// it leaves the object to delete it again).
//
// Members: Text (text, get and put), Count (long, get and put), Ratio (2.5,
// VT_R8), Single (0.25, VT_R4), Small (-7, VT_I2), Ready (true), Nothing
// (VT_EMPTY), WidgetShown (whether its widget is visible); methods
// Join(a, b, c) answering "a|b|c" of three texts, KindOf(x) answering the
// variant kind of x, Fire() raising OnStatus "ready", OnOpen, OnPageNoChange
// 3, OnModSignature 2 with 1 (VT_I2) and OnMenuClick -1 "Full size",
// Later(ms) raising OnStatus "later" after ms milliseconds of the host's
// event loop, and Fail() answering DISP_E_EXCEPTION with a description. The
// object raises OnDestroy when it goes.

#include <dlfcn.h>

#include <QLabel>
#include <QTimer>
#include <cstring>
#include <memory>
#include <string>

#include "control/Quillon_tlb.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ControlWidget.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/Registry.h"

namespace quillon {
namespace {

const CLSID kFakeClsid{
    0x6F1D2C3B, 0x4A5E, 0x4B6C, {0x9D, 0x7E, 0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4}};


enum Member : DISPID {
    kText = 1,
    kCount,
    kRatio,
    kSingle,
    kSmall,
    kReady,
    kNothing,
    kWidgetShown,
    kJoin = 20,
    kKindOf,
    kFire,
    kLater,
    kFail,
};

const DispatchTable& members() {
    static const DispatchTable table({{u"Text", kText},
                                      {u"Count", kCount},
                                      {u"Ratio", kRatio},
                                      {u"Single", kSingle},
                                      {u"Small", kSmall},
                                      {u"Ready", kReady},
                                      {u"Nothing", kNothing},
                                      {u"WidgetShown", kWidgetShown},
                                      {u"Join", kJoin},
                                      {u"KindOf", kKindOf},
                                      {u"Fire", kFire},
                                      {u"Later", kLater},
                                      {u"Fail", kFail}},
                                     DispatchTable::Match::IgnoreCase);
    return table;
}

std::string ascii(std::u16string_view text) {
    return std::string(text.begin(), text.end());
}

// The call's argument `i` counted from the first (they travel last first).
VARIANT* argument(DISPPARAMS* params, std::uint32_t i) {
    return &params->rgvarg[params->cArgs - 1 - i];
}

class FakeControl final : public IDispatch,
                          public IConnectionPointContainer,
                          public IControlWidget {
  public:
    FakeControl() : events_(this, DIID_IPDFReaderEvents, 5) {}
    ~FakeControl() {
        // As the control does: the sinks still connected hear it go.
        events_.Fire(kEventOnDestroy, nullptr);
        events_.UnadviseAll();
    }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IPDFReader) {
            *object = static_cast<IDispatch*>(this);
        } else if (iid == IID_IConnectionPointContainer) {
            *object = static_cast<IConnectionPointContainer*>(this);
        } else if (iid == IID_IControlWidget) {
            *object = static_cast<IControlWidget*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const char16_t* const* names, std::uint32_t count, LCID,
                          DISPID* ids) override {
        return members().getIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError) override {
        if (!params) return E_POINTER;
        Variant ignored;
        if (!result) result = &ignored;
        if (id < kJoin) {
            if (flags & DISPATCH_PROPERTYPUT) return put(id, params, argError);
            if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
            if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
            return get(id, result);
        }
        if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        return call(id, params, result, exception, argError);
    }

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        if (!point) return E_POINTER;
        *point = nullptr;
        if (iid != DIID_IPDFReaderEvents) return CONNECT_E_NOCONNECTION;
        *point = &events_;
        events_.AddRef();
        return S_OK;
    }

    HRESULT GetWidget(void** widget) override {
        if (!widget) return E_POINTER;
        // Made when first asked for: the loader's tests make objects where
        // there is no application for a widget to live in.
        if (!widget_) widget_ = std::make_unique<QLabel>(QStringLiteral("the fake control"));
        *widget = widget_.get();
        return S_OK;
    }
    HRESULT SetParentWindow(std::uintptr_t) override { return E_NOTIMPL; }
    HRESULT SetPageAddress(const char16_t*) override { return S_OK; }

  private:
    HRESULT get(DISPID id, VARIANT* result) {
        VariantClear(result);
        switch (id) {
            case kText:
                VariantSetText(result, text_);
                return S_OK;
            case kCount:
                VariantSetInt(result, count_);
                return S_OK;
            case kRatio:
                result->vt = VT_R8;
                result->dblVal = 2.5;
                return S_OK;
            case kSingle: {
                result->vt = VT_R4;
                result->fltVal = 0.25f;
                return S_OK;
            }
            case kSmall:
                result->vt = VT_I2;
                result->iVal = -7;
                return S_OK;
            case kReady:
                VariantSetBool(result, true);
                return S_OK;
            case kNothing:
                return S_OK;
            case kWidgetShown:
                VariantSetBool(result, widget_ && widget_->isVisible());
                return S_OK;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

    HRESULT put(DISPID id, DISPPARAMS* params, std::uint32_t* argError) {
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
        const VARIANT* value = &params->rgvarg[0];
        if (id == kText && value->vt == VT_BSTR) {
            text_ = VariantText(value);
            return S_OK;
        }
        if (id == kCount && value->vt == VT_I4) {
            count_ = value->lVal;
            return S_OK;
        }
        if (id != kText && id != kCount) return DISP_E_MEMBERNOTFOUND;
        if (argError) *argError = 0;
        return DISP_E_TYPEMISMATCH;
    }

    HRESULT call(DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 std::uint32_t* argError) {
        VariantClear(result);
        switch (id) {
            case kJoin: {
                if (params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
                std::u16string joined;
                for (std::uint32_t i = 0; i < 3; ++i) {
                    const VARIANT* part = argument(params, i);
                    if (part->vt != VT_BSTR) {
                        if (argError) *argError = params->cArgs - 1 - i;
                        return DISP_E_TYPEMISMATCH;
                    }
                    if (i) joined += u'|';
                    joined += VariantText(part);
                }
                VariantSetText(result, joined);
                return S_OK;
            }
            case kKindOf:
                if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
                VariantSetInt(result, argument(params, 0)->vt);
                return S_OK;
            case kFire:
                fireAll();
                return S_OK;
            case kLater: {
                if (params->cArgs != 1 || argument(params, 0)->vt != VT_I4)
                    return DISP_E_TYPEMISMATCH;
                auto self = ComPtr<FakeControl>::retain(this);
                QTimer::singleShot(argument(params, 0)->lVal,
                                   [self] { self->fireStatus(u"later"); });
                return S_OK;
            }
            case kFail:
                if (exception) {
                    exception->scode = E_FAIL;
                    exception->bstrSource = SysAllocString(kProgIdPDFReader);
                    exception->bstrDescription = SysAllocString(u"the fake failed on purpose");
                }
                return DISP_E_EXCEPTION;
            default:
                return DISP_E_MEMBERNOTFOUND;
        }
    }

    void fireStatus(std::u16string_view text) {
        Variant status;
        VariantSetText(&status, text);
        DISPPARAMS params;
        params.rgvarg = &status;
        params.cArgs = 1;
        events_.Fire(kEventOnStatus, &params);
    }

    void fireAll() {
        fireStatus(u"ready");
        events_.Fire(kEventOnOpen, nullptr);
        Variant page;
        VariantSetInt(&page, 3);
        DISPPARAMS pageParams{&page, nullptr, 1, 0};
        events_.Fire(kEventOnPageNoChange, &pageParams);
        // Last first: the validity flag, then the index.
        Variant seal[2];
        seal[0].vt = VT_I2;
        seal[0].iVal = 1;
        VariantSetInt(&seal[1], 2);
        DISPPARAMS sealParams{seal, nullptr, 2, 0};
        events_.Fire(kEventOnModSignature, &sealParams);
        Variant menu[2];
        VariantSetText(&menu[0], u"Full size");
        VariantSetInt(&menu[1], -1);
        DISPPARAMS menuParams{menu, nullptr, 2, 0};
        events_.Fire(kEventOnMenuClick, &menuParams);
    }

    std::uint32_t refs_ = 1;
    ConnectionPoint events_;
    std::unique_ptr<QLabel> widget_;
    std::u16string text_ = u"hello";
    std::int32_t count_ = 41;
};

// The module's one factory, as static as the module itself.
class FakeFactory final : public IClassFactory {
  public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return E_NOINTERFACE;
        auto made = ComPtr<FakeControl>::adopt(new FakeControl);
        return made->QueryInterface(iid, object);
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

FakeFactory factory;

// The keys a host needs: ProgID to class, class to this module's file.
HRESULT writeRegistration(bool add) {
    RegistryFile registry(RegistryFile::defaultPath());
    if (!registry.ok()) return E_FAIL;
    const std::string progIdKey = ascii(kProgIdPDFReader);
    const std::string classKey = "CLSID\\" + formatGuid(kFakeClsid);
    if (add) {
        Dl_info self;
        if (!dladdr(reinterpret_cast<void*>(&writeRegistration), &self) || !self.dli_fname)
            return E_FAIL;
        registry.setValue(progIdKey + "\\CLSID", "", formatGuid(kFakeClsid));
        registry.setValue(classKey + "\\InprocServer32", "", self.dli_fname);
    } else {
        registry.deleteTree(progIdKey);
        registry.deleteTree(classKey);
    }
    return registry.save() ? S_OK : E_FAIL;
}

}  // namespace
}  // namespace quillon

#define QUILLON_EXPORT extern "C" __attribute__((visibility("default")))

QUILLON_EXPORT quillon::HRESULT DllGetClassObject(const quillon::CLSID* clsid,
                                                  const quillon::IID* iid, void** object) {
    if (!clsid || !iid || !object) return quillon::E_POINTER;
    *object = nullptr;
    if (*clsid != quillon::kFakeClsid) return quillon::CLASS_E_CLASSNOTAVAILABLE;
    return quillon::factory.QueryInterface(*iid, object);
}

QUILLON_EXPORT quillon::HRESULT DllCanUnloadNow() {
    return quillon::S_FALSE;
}

QUILLON_EXPORT quillon::HRESULT DllRegisterServer() {
    return quillon::writeRegistration(true);
}

QUILLON_EXPORT quillon::HRESULT DllUnregisterServer() {
    return quillon::writeRegistration(false);
}
