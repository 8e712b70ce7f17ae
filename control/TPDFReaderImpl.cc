#include "control/TPDFReaderImpl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWindow>
#include <exception>

#include "control/MemberCall.h"
#include "control/PDFReaderMembers.h"
#include "control/Quillon_tlb.h"
#include "control/TPDFReader.h"
#include "platform/AnsiCodePage.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ModuleLock.h"
#include "platform/com/PropertyNotifySink.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

TPDFReaderImpl::TPDFReaderImpl()
    : thread_(std::this_thread::get_id()),
      events_(*this),
      propertyNotify_(this, IID_IPropertyNotifySink, ConnectionPoint::kUnbounded,
                      ConnectionPoint::Callers::CreatingThread),
      safety_(INTERFACESAFE_FOR_UNTRUSTED_CALLER) {
    ModuleLockAdd();
}

TPDFReaderImpl::~TPDFReaderImpl() {
    // The points let their sinks go with the control.
    events_.point().UnadviseAll();
    propertyNotify_.UnadviseAll();
    ModuleLockRelease();
}

HRESULT TPDFReaderImpl::Create(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto control = ComPtr<TPDFReaderImpl>::adopt(new TPDFReaderImpl());
    try {
        // The form is parked without a parent until a host places it.
        control->form_ = new TPDFReader();  // owned by the control (deleted in destroy)
        control->InitializeControl();
    } catch (const std::exception& e) {
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(
                CreateErrorInfo(IID_IPDFReader, kProgIdPDFReader, Utf8ToWide(e.what()), &info))) {
            SetErrorInfo(info);
            info->Release();
        }
        return DISP_E_EXCEPTION;
    }
    return control->QueryInterface(iid, object);
}

void TPDFReaderImpl::InitializeControl() {
    TPDFReader* form = form_.data();
    // The form's creation is over: OnCreate has nobody to reach, and is not
    // raised. Its destruction tells the sinks still connected, then the
    // window raises nothing more.
    form->setOnDestroy([this] {
        events_.OnDestroy();
        if (TfrmMain* window = frmMain_.data()) window->SetEvents(nullptr);
    });
    QObject::connect(form, &QObject::destroyed, [this] {
        if (finishWithForm_) delete this;
    });
    frmMain_ = form->mainWindow();
    if (TfrmMain* window = frmMain_.data()) {
        window->SetEvents(&events_);
        // In a widget application the window asks the person in front of it
        // with boxes of its own, as the viewer's window does; each control's
        // boxes are its own, so one never answers for another.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) window->UseDesktopDialogs();
    }
}

TPDFReader* TPDFReaderImpl::form() const {
    return form_.data();
}

TfrmMain* TPDFReaderImpl::mainWindow() const {
    return frmMain_.data();
}

// ---- Lifetime ---------------------------------------------------------------

HRESULT TPDFReaderImpl::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IPDFReader) {
        *object = static_cast<IDispatch*>(this);
    } else if (iid == IID_IConnectionPointContainer) {
        *object = static_cast<IConnectionPointContainer*>(this);
    } else if (iid == IID_IObjectSafety) {
        *object = static_cast<IObjectSafety*>(this);
    } else if (iid == IID_ISupportErrorInfo) {
        *object = static_cast<ISupportErrorInfo*>(this);
    } else if (iid == IID_IControlWidget) {
        *object = static_cast<IControlWidget*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

std::uint32_t TPDFReaderImpl::AddRef() {
    return ++refs_;
}

std::uint32_t TPDFReaderImpl::Release() {
    const std::uint32_t left = --refs_;
    if (left == 0) destroy(false);
    return left;
}

TPDFReaderImpl::CallHold::CallHold(TPDFReaderImpl& control) : control_(control) {
    control_.AddRef();
}

TPDFReaderImpl::CallHold::~CallHold() {
    if (--control_.refs_ == 0) control_.destroy(true);
}

void TPDFReaderImpl::destroy(bool later) {
    // A release while the control is going (a sink letting go of it inside
    // OnDestroy) finds it going already.
    if (destroying_) return;
    destroying_ = true;
    // Holds that come and go while the form goes (OnDestroy is an event)
    // count from here and never reach 0 again.
    refs_ = 1;
    if (later && form_) {
        // The window whose work raised the event is still on the stack: the
        // form goes when control is back in the event loop that ran it, and
        // the control with it.
        finishWithForm_ = true;
        form_->deleteLater();
        return;
    }
    delete form_.data();
    delete this;
}

// ---- IDispatch ---------------------------------------------------------------

HRESULT TPDFReaderImpl::GetTypeInfoCount(std::uint32_t* count) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (!count) return E_POINTER;
    // The member table stands in for type information; none is handed out.
    *count = 0;
    return S_OK;
}

HRESULT TPDFReaderImpl::GetTypeInfo(std::uint32_t, LCID, ITypeInfo** info) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT TPDFReaderImpl::GetIDsOfNames(REFIID iid, const char16_t* const* names, std::uint32_t count,
                                      LCID, DISPID* ids) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    HRESULT result = S_OK;
    // The first name is the member's; the members take no named arguments,
    // so any further name is unknown.
    for (std::uint32_t i = 0; i < count; ++i) {
        ids[i] = (i == 0 && names[0]) ? FindPDFReaderMember(names[0]) : DISPID_UNKNOWN;
        if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT TPDFReaderImpl::Invoke(DISPID id, REFIID iid, LCID, std::uint16_t flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    HRESULT why = S_OK;
    const Member* row = SelectPDFReaderMember(id, flags, &why);
    if (!row) return why;
    // A member may run the event loop (a dialog) or raise events whose
    // sinks let go of the control.
    CallHold hold(*this);
    TfrmMain* window = mainWindow();
    return MemberCall::Run(*row, this, window ? &window->session() : nullptr, window, params,
                           result, exception, argError);
}

// ---- Connection points, safety, error objects ------------------------------------

HRESULT TPDFReaderImpl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (!point) return E_POINTER;
    *point = nullptr;
    if (iid == DIID_IPDFReaderEvents) {
        *point = &events_.point();
    } else if (iid == IID_IPropertyNotifySink) {
        *point = &propertyNotify_;
    } else {
        return CONNECT_E_NOCONNECTION;
    }
    (*point)->AddRef();
    return S_OK;
}

HRESULT TPDFReaderImpl::RequestEdit(DISPID id) {
    HRESULT answer = S_OK;
    propertyNotify_.ForEachSink([&](IUnknown* sink) {
        // A sink that fails is no refusal; only S_FALSE is.
        if (static_cast<IPropertyNotifySink*>(sink)->OnRequestEdit(id) != S_FALSE) return true;
        answer = S_FALSE;
        return false;
    });
    return answer;
}

HRESULT TPDFReaderImpl::GetInterfaceSafetyOptions(REFIID iid, std::uint32_t* supported,
                                                  std::uint32_t* enabled) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    return safety_.get(static_cast<IDispatch*>(this), iid, supported, enabled);
}

HRESULT TPDFReaderImpl::SetInterfaceSafetyOptions(REFIID iid, std::uint32_t mask,
                                                  std::uint32_t enabled) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    return safety_.set(static_cast<IDispatch*>(this), iid, mask, enabled);
}

HRESULT TPDFReaderImpl::InterfaceSupportsErrorInfo(REFIID iid) {
    void* found = nullptr;
    if (FAILED(QueryInterface(iid, &found))) return S_FALSE;
    static_cast<IUnknown*>(found)->Release();
    return S_OK;
}

// ---- The widget ----------------------------------------------------------------

HRESULT TPDFReaderImpl::GetWidget(void** widget) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (!widget) return E_POINTER;
    *widget = static_cast<QWidget*>(form_.data());
    return *widget ? S_OK : E_FAIL;
}

HRESULT TPDFReaderImpl::SetParentWindow(std::uintptr_t nativeWindow) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    TPDFReader* form = form_.data();
    if (!form) return E_FAIL;
    if (nativeWindow == 0) {
        if (QWindow* own = form->windowHandle()) own->setParent(nullptr);
        foreignParent_.reset();
        return S_OK;
    }
    // A window of another toolkit or process, known to us by its id only.
    std::unique_ptr<QWindow> parent(QWindow::fromWinId(static_cast<WId>(nativeWindow)));
    if (!parent) return E_FAIL;
    form->winId();  // the form needs a native window of its own to be placed
    QWindow* own = form->windowHandle();
    if (!own) return E_FAIL;
    own->setParent(parent.get());
    foreignParent_ = std::move(parent);
    form->show();
    return S_OK;
}

HRESULT TPDFReaderImpl::SetPageAddress(const char16_t* address) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    pageAddress_ = address ? std::optional<std::u16string>(address) : std::nullopt;
    return S_OK;
}

}  // namespace quillon
