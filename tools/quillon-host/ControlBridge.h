#pragma once
// The native object behind a host script's `control`. A proxy in the script
// (HostScript) hands it every property read, property write and call; it
// turns each into a dispatch call by name: the member's number comes from
// the control's GetIDsOfNames, never from a list of the host's own, so the
// host knows nothing of the members ahead. A read that the control answers
// with DISP_E_MEMBERNOTFOUND names a method, which the proxy then offers as
// a function. The bridge also holds the script's event functions and calls
// them when the control's events arrive.
//
// A failing dispatch call throws a JavaScript Error naming the member, the
// HRESULT in hexadecimal and the control's description of the failure.
// An event function that throws does so at the script's call during which
// the event arrived (a member call or wait()); with no such call running,
// the error goes to the bridge's owner.

#include <QHash>
#include <QJSEngine>
#include <QObject>
#include <QString>
#include <functional>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/IConnectionPoint.h"
#include "tools/quillon-host/EventSink.h"

namespace quillon::host {

class ControlBridge final : public QObject {
    Q_OBJECT

  public:
    // writeLine: where the event lines go; lateError: an event function's
    // error that no script call was running to throw from.
    ControlBridge(QJSEngine* engine, std::function<void(const QString&)> writeLine,
                  std::function<void(const QJSValue&)> lateError);
    ~ControlBridge() override;
    ControlBridge(const ControlBridge&) = delete;
    ControlBridge& operator=(const ControlBridge&) = delete;

    // Takes the control and connects a sink to its events; false, with *why
    // set, when it has no point for them or refuses the sink.
    bool attach(ComPtr<IDispatch> control, QString* why);
    // Lets the control go. The sink stays connected until then, so the
    // control's last release may still raise OnDestroy, which is logged and
    // handled like any event; events after that go nowhere.
    void release();
    // `this` of the event functions.
    void setProxy(const QJSValue& proxy) { proxy_ = proxy; }

    // A script call that events may arrive during: an event function's error
    // is thrown into the script when that call ends (endScriptCall answers
    // whether it threw one).
    void beginScriptCall() { ++calls_; }
    bool endScriptCall();

    // For the proxy. get answers {property: true, value} for a property and
    // {property: false} for a method.
    Q_INVOKABLE QJSValue get(const QString& name);
    Q_INVOKABLE void put(const QString& name, const QJSValue& value);
    Q_INVOKABLE QJSValue call(const QString& name, const QJSValue& args);
    Q_INVOKABLE QJSValue handler(const QString& event) const;
    Q_INVOKABLE void setHandler(const QString& event, const QJSValue& function);

  private:
    void onEvent(DISPID id, const DISPPARAMS& params);
    bool memberId(const QString& name, DISPID* id);
    void throwFailure(const QString& name, HRESULT hr, const EXCEPINFO& exception);
    void throwTypeError(const QString& name, const QString& what);

    QJSEngine* engine_;
    std::function<void(const QString&)> writeLine_;
    std::function<void(const QJSValue&)> lateError_;
    ComPtr<IDispatch> control_;
    ComPtr<IConnectionPoint> point_;
    ComPtr<EventSink> sink_;
    QHash<QString, DISPID> ids_;
    QHash<QString, QJSValue> handlers_;
    QJSValue proxy_;
    // An event function's error, waiting for the end of the script call.
    QJSValue pending_;
    bool hasPending_ = false;
    int calls_ = 0;
};

}  // namespace quillon::host
