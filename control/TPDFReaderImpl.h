#pragma once
// TPDFReaderImpl: the control object a host creates by name, one per
// control. It is the host's IPDFReader (dispatch by the member table), the
// container of its two connection points (the events, five sinks at most,
// and property-change notices), its object-safety answer, its error-object
// support and the widget a host shows; it owns the active form, which holds
// the main window.
//
// Apartment-threaded: every entry but reference counting answers
// RPC_E_WRONG_THREAD on any thread but the one that created the control.
//
// Its lifetime: the last Release destroys the form (which tells the sinks
// still connected, OnDestroy) and then the object. When that last Release
// comes while the control is itself in a call (a sink that lets go of the
// control inside an event, a host inside a member), the window whose work
// raised the event is still on the stack: the form then goes when control
// returns to the event loop, and the object with it.

#include <QPointer>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "control/TEvents_PDFReader.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ControlWidget.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/ObjectSafety.h"

class QWindow;

namespace quillon {

class TPDFReader;
class TfrmMain;

class TPDFReaderImpl final : public IDispatch,
                             public IConnectionPointContainer,
                             public IObjectSafety,
                             public ISupportErrorInfo,
                             public IControlWidget {
  public:
    // The class factory's maker: a new control (form, main window, events
    // wired) answering iid in *object. A failure while it is built (an
    // exception of the window) answers DISP_E_EXCEPTION with the thread's
    // error object set, and no object.
    static HRESULT Create(REFIID iid, void** object);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, const char16_t* const* names, std::uint32_t count,
                          LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID locale, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError) override;

    // The events (DIID_IPDFReaderEvents) and IPropertyNotifySink.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // Untrusted callers is the one option supported; it is only reported.
    HRESULT GetInterfaceSafetyOptions(REFIID iid, std::uint32_t* supported,
                                      std::uint32_t* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID iid, std::uint32_t mask,
                                      std::uint32_t enabled) override;

    // S_OK for every interface the control answers.
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    HRESULT GetWidget(void** widget) override;
    HRESULT SetParentWindow(std::uintptr_t nativeWindow) override;
    HRESULT SetPageAddress(const char16_t* address) override;

    // ---- For the members --------------------------------------------------
    // The active form and the main window; null once they are gone (a host
    // whose widget tree deleted the form).
    TPDFReader* form() const;
    TfrmMain* mainWindow() const;
    // Asks every property-notify sink whether the property may change: S_OK,
    // or S_FALSE as soon as one refuses.
    HRESULT RequestEdit(DISPID id);
    // The address the host gave for its page; none without one.
    const std::optional<std::u16string>& pageAddress() const { return pageAddress_; }
    // The event firer the main window raises the host's events through.
    TEvents_PDFReader& events() { return events_; }

    // Holds the control for one call of its own (a member, an event): a
    // last Release inside it waits until the call is over, and then for the
    // event loop.
    class CallHold {
      public:
        explicit CallHold(TPDFReaderImpl& control);
        ~CallHold();
        CallHold(const CallHold&) = delete;
        CallHold& operator=(const CallHold&) = delete;

      private:
        TPDFReaderImpl& control_;
    };

  private:
    TPDFReaderImpl();
    ~TPDFReaderImpl();
    TPDFReaderImpl(const TPDFReaderImpl&) = delete;
    TPDFReaderImpl& operator=(const TPDFReaderImpl&) = delete;

    // Wires the form, the main window and the firer once the form exists.
    void InitializeControl();
    bool wrongThread() const { return std::this_thread::get_id() != thread_; }
    // The last reference went: now, or (later) once the event loop runs.
    void destroy(bool later);

    std::atomic<std::uint32_t> refs_{1};
    bool destroying_ = false;
    bool finishWithForm_ = false;
    const std::thread::id thread_;
    QPointer<TPDFReader> form_;
    QPointer<TfrmMain> frmMain_;
    TEvents_PDFReader events_;
    ConnectionPoint propertyNotify_;
    ObjectSafety safety_;
    std::optional<std::u16string> pageAddress_;
    std::unique_ptr<QWindow> foreignParent_;
};

}  // namespace quillon
