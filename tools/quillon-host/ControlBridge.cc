/*
 * Carries a script's property reads, property writes and calls on the control to IDispatch::Invoke
 * by name, and carries the control's events back to script functions. attach finds the control's
 * connection point for its events and advises an EventSink whose callback is onEvent. release
 * drops the point and the control, then detaches the sink. memberId resolves each member's DISPID
 * and caches it before get, put or call invokes it. Each invoke is bracketed by beginScriptCall
 * and endScriptCall, so an error thrown by an event function during the invoke is parked in
 * pending_ and then thrown in place of the call's own outcome.
 */
#include "tools/quillon-host/ControlBridge.h"

#include <utility>
#include <vector>

#include "control/Quillon_tlb.h"
#include "tools/quillon-host/VariantValue.h"

namespace quillon::host {

namespace {

// The texts an EXCEPINFO may carry, freed with it.
struct OwnedExcepInfo : EXCEPINFO {
    OwnedExcepInfo() = default;
    ~OwnedExcepInfo() {
        SysFreeString(bstrSource);
        SysFreeString(bstrDescription);
    }
    // Copying is deleted so that each of the two strings is freed by exactly one owner.
    OwnedExcepInfo(const OwnedExcepInfo&) = delete;
    OwnedExcepInfo& operator=(const OwnedExcepInfo&) = delete;
};

// The cast to an unsigned 32-bit value makes a failure code print as eight hex digits rather than
// as a negative number: E_NOTIMPL gives 0x80004001.
QString hexCode(HRESULT hr) {
    return QStringLiteral("0x") +
           QString::number(static_cast<std::uint32_t>(hr), 16).rightJustified(8, u'0').toUpper();
}

// What the common failures of a dispatch call mean, for a control that
// gives no description of its own.
QString meaningOf(HRESULT hr) {
    // Any code not listed gives an empty text, and throwFailure then adds no parenthesis to its
    // message.
    switch (hr) {
        case E_NOTIMPL:
            return QStringLiteral("not available in this version of the control");
        case DISP_E_MEMBERNOTFOUND:
            return QStringLiteral("the member cannot be used that way");
        case DISP_E_TYPEMISMATCH:
            return QStringLiteral("an argument has the wrong type");
        case DISP_E_BADPARAMCOUNT:
            return QStringLiteral("wrong number of arguments");
        case DISP_E_PARAMNOTFOUND:
            return QStringLiteral("a required argument is missing");
        case DISP_E_OVERFLOW:
            return QStringLiteral("a number is out of range");
        case RPC_E_WRONG_THREAD:
            return QStringLiteral("called from another thread");
        default:
            return {};
    }
}

}  // namespace

ControlBridge::ControlBridge(QJSEngine* engine, std::function<void(const QString&)> writeLine,
                             std::function<void(const QJSValue&)> lateError)
    : engine_(engine), writeLine_(std::move(writeLine)), lateError_(std::move(lateError)) {}

// The sink's callback captures this, so release must detach it before the bridge goes.
ControlBridge::~ControlBridge() {
    release();
}

bool ControlBridge::attach(ComPtr<IDispatch> control, QString* why) {
    ComPtr<IConnectionPointContainer> container;
    HRESULT hr = control->QueryInterface(IID_IConnectionPointContainer,
                                         reinterpret_cast<void**>(container.put()));
    // FindConnectionPoint is tried only when the container query succeeded; a success that leaves
    // point_ empty is also treated as failure, and the message then shows 0x00000000.
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(DIID_IPDFReaderEvents, point_.put());
    if (FAILED(hr) || !point_) {
        *why = QStringLiteral("the control has no point for its events (%1)").arg(hexCode(hr));
        // Reset so that a failed attach leaves no point behind for release to find.
        point_.reset();
        return false;
    }
    sink_ = ComPtr<EventSink>::adopt(
        new EventSink([this](DISPID id, const DISPPARAMS& params) { onEvent(id, params); }));
    std::uint32_t cookie = 0;
    hr = point_->Advise(sink_.get(), &cookie);
    if (FAILED(hr)) {
        *why = QStringLiteral("the control refuses the event sink (%1)").arg(hexCode(hr));
        point_.reset();
        sink_.reset();
        return false;
    }
    // control_ is set only once the sink is accepted, so after a failed attach memberId reports
    // that the control is gone.
    control_ = std::move(control);
    return true;
}

void ControlBridge::release() {
    // The point and the control go before the sink is detached, so events the control raises while
    // it is released still reach onEvent.
    point_.reset();
    control_.reset();
    if (sink_) {
        sink_->detach();
        sink_.reset();
    }
}

bool ControlBridge::endScriptCall() {
    --calls_;
    // Only one error waits at a time; clearing the flag and emptying pending_ with exchange keeps
    // it from being thrown twice.
    if (!hasPending_) return false;
    hasPending_ = false;
    engine_->throwError(std::exchange(pending_, QJSValue()));
    return true;
}

void ControlBridge::onEvent(DISPID id, const DISPPARAMS& params) {
    const QString name = eventName(id);
    QJSValueList args;
    QString line = QStringLiteral("event ") + name;
    // The arguments come last first.
    for (std::uint32_t i = params.cArgs; i-- > 0;) {
        QJSValue value;
        // An argument that has no script value becomes undefined instead of being dropped, so the
        // later arguments keep their positions.
        if (!fromVariant(params.rgvarg[i], &value)) value = QJSValue(QJSValue::UndefinedValue);
        line += QLatin1Char(' ') + value.toString();
        args.push_back(value);
    }
    // The line is written for every event, whether or not the script has a function for it.
    writeLine_(line);
    const auto it = handlers_.constFind(name);
    if (it == handlers_.constEnd()) return;
    // A copy: the function may replace itself while it runs.
    QJSValue function = it.value();
    // proxy_ is the function's this, so it sees the script's control object.
    const QJSValue result = function.callWithInstance(proxy_, args);
    if (!result.isError()) return;
    // Inside a script call only the first error is kept for endScriptCall and later ones are
    // dropped; outside any call the error goes to the owner at once.
    if (calls_ > 0) {
        if (!hasPending_) {
            pending_ = result;
            hasPending_ = true;
        }
    } else {
        lateError_(result);
    }
}

// A successful lookup is cached by name, but failures are not, so a misspelt name asks the control
// again each time.
bool ControlBridge::memberId(const QString& name, DISPID* id) {
    if (!control_) {
        engine_->throwError(QStringLiteral("control.%1: the control is gone").arg(name));
        return false;
    }
    const auto cached = ids_.constFind(name);
    if (cached != ids_.constEnd()) {
        *id = cached.value();
        return true;
    }
    // GetIDsOfNames takes an array of names; here it holds the one member name, as UTF-16.
    const char16_t* names[] = {reinterpret_cast<const char16_t*>(name.utf16())};
    const HRESULT hr = control_->GetIDsOfNames(IID_NULL, names, 1, 0, id);
    if (FAILED(hr)) {
        OwnedExcepInfo none;
        // Only an unknown name gets a text of its own; every other failure falls back to
        // meaningOf.
        if (hr == DISP_E_UNKNOWNNAME)
            none.bstrDescription = SysAllocString(u"the control has no member of that name");
        throwFailure(name, hr, none);
        return false;
    }
    ids_.insert(name, *id);
    return true;
}

// With DISP_E_TYPEMISMATCH and no description from the control, a member zoom gives "control.zoom:
// HRESULT 0x80020005 (an argument has the wrong type)".
void ControlBridge::throwFailure(const QString& name, HRESULT hr, const EXCEPINFO& exception) {
    QString message = QStringLiteral("control.%1: HRESULT %2").arg(name, hexCode(hr));
    // A description from the control wins over meaningOf; SysStringLen gives 0 for a null string.
    const std::uint32_t length = SysStringLen(exception.bstrDescription);
    const QString meaning =
        length > 0 ? QString::fromUtf16(exception.bstrDescription, static_cast<qsizetype>(length))
                   : meaningOf(hr);
    if (!meaning.isEmpty()) message += QStringLiteral(" (%1)").arg(meaning);
    engine_->throwError(message);
}

void ControlBridge::throwTypeError(const QString& name, const QString& what) {
    engine_->throwError(QJSValue::TypeError, QStringLiteral("control.%1: %2").arg(name, what));
}

QJSValue ControlBridge::get(const QString& name) {
    DISPID id = DISPID_UNKNOWN;
    if (!memberId(name, &id)) return {};
    beginScriptCall();
    Variant result;
    OwnedExcepInfo exception;
    DISPPARAMS none;
    std::uint32_t argError = 0;
    const HRESULT hr = control_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                                        &exception, &argError);
    // An event function's error came first.
    if (endScriptCall()) return {};
    QJSValue answer = engine_->newObject();
    // DISP_E_MEMBERNOTFOUND on a property read is how a method shows itself, so it is answered as
    // {property: false} rather than thrown.
    if (hr == DISP_E_MEMBERNOTFOUND) {
        answer.setProperty(QStringLiteral("property"), false);
    } else if (FAILED(hr)) {
        throwFailure(name, hr, exception);
    } else {
        QJSValue value;
        if (fromVariant(result, &value)) {
            answer.setProperty(QStringLiteral("property"), true);
            answer.setProperty(QStringLiteral("value"), value);
        } else {
            throwTypeError(
                name,
                QStringLiteral("the value's variant type %1 has no script value").arg(result.vt));
        }
    }
    // The object is returned even after a throw in the branches above.
    return answer;
}

void ControlBridge::put(const QString& name, const QJSValue& value) {
    DISPID id = DISPID_UNKNOWN;
    if (!memberId(name, &id)) return;
    Variant argument;
    // The value is converted before beginScriptCall, so a value that cannot cross throws a
    // TypeError without the control being invoked.
    if (!toVariant(value, &argument)) {
        throwTypeError(name, QStringLiteral("a %1 cannot be passed to the control")
                                 .arg(value.isCallable() ? QStringLiteral("function")
                                                         : QStringLiteral("object")));
        return;
    }
    beginScriptCall();
    // A property write must name its single argument DISPID_PROPERTYPUT in the named-argument
    // list.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&argument, &named, 1, 1};
    OwnedExcepInfo exception;
    std::uint32_t argError = 0;
    const HRESULT hr = control_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                                        &exception, &argError);
    // When endScriptCall throws an event function's error, the write's own failure is not thrown
    // as well.
    if (!endScriptCall() && FAILED(hr)) throwFailure(name, hr, exception);
}

QJSValue ControlBridge::call(const QString& name, const QJSValue& args) {
    DISPID id = DISPID_UNKNOWN;
    if (!memberId(name, &id)) return {};
    // A value without a length property gives 0, so the method is called with no arguments.
    const int count = args.property(QStringLiteral("length")).toInt();
    // Dispatch takes the arguments last first.
    std::vector<Variant> arguments(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QJSValue value = args.property(static_cast<quint32>(i));
        // Script argument i goes to slot count-1-i: with arguments a, b, c, rgvarg holds c, b, a.
        if (!toVariant(value, &arguments[static_cast<size_t>(count - 1 - i)])) {
            throwTypeError(
                name, QStringLiteral("argument %1 cannot be passed to the control").arg(i + 1));
            return {};
        }
    }
    beginScriptCall();
    DISPPARAMS params{arguments.data(), nullptr, static_cast<std::uint32_t>(count), 0};
    Variant result;
    OwnedExcepInfo exception;
    std::uint32_t argError = 0;
    const HRESULT hr =
        control_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &exception, &argError);
    QJSValue answer;
    // An event function's error replaces both the call's own failure and its result.
    if (endScriptCall()) {
        return {};
    } else if (FAILED(hr)) {
        throwFailure(name, hr, exception);
    } else if (!fromVariant(result, &answer)) {
        throwTypeError(
            name,
            QStringLiteral("the result's variant type %1 has no script value").arg(result.vt));
    }
    return answer;
}

QJSValue ControlBridge::handler(const QString& event) const {
    // An event with no function answers null, the same value setHandler takes to remove one.
    return handlers_.value(event, QJSValue(QJSValue::NullValue));
}

void ControlBridge::setHandler(const QString& event, const QJSValue& function) {
    // Null or undefined removes the function; any other value that cannot be called throws and
    // leaves the current function in place.
    if (function.isNull() || function.isUndefined()) {
        handlers_.remove(event);
    } else if (function.isCallable()) {
        handlers_.insert(event, function);
    } else {
        throwTypeError(event, QStringLiteral("an event takes a function (or null)"));
    }
}

}  // namespace quillon::host
