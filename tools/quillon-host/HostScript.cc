#include "tools/quillon-host/HostScript.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "tools/quillon-host/EventSink.h"

namespace quillon::host {

namespace {

// What the script sees besides `args`: print, wait, and `control`, a proxy
// that hands every member it is asked for to the bridge by name. Symbols
// (asked for by the engine's own conversions) are no members.
constexpr char kSetup[] = R"((function (host, bridge, events) {
    const globals = {};
    globals.print = function (...values) {
        host.print(values.map(String).join(" "));
    };
    globals.wait = function (milliseconds) {
        host.wait(Number(milliseconds));
    };
    globals.makeProxy = (bridge) => new Proxy({}, {
        get(target, name) {
            if (typeof name !== "string") return undefined;
            if (events.includes(name)) return bridge.handler(name);
            const member = bridge.get(name);
            if (member.property) return member.value;
            return function (...args) { return bridge.call(name, args); };
        },
        set(target, name, value) {
            if (typeof name !== "string") return false;
            if (events.includes(name)) bridge.setHandler(name, value);
            else bridge.put(name, value);
            return true;
        },
    });
    globals.control = globals.makeProxy(bridge);
    return globals;
}))";

// Print and the event lines share standard output, a line at a time, so
// that they keep the order they happened in whoever reads them.
void writeLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

HostScript::HostScript(const QString& path, const QStringList& args)
    : path_(path),
      absolutePath_(QFileInfo(path).absoluteFilePath()),
      bridge_(&engine_, writeLine, [this](const QJSValue& error) { failLate(error); }),
      dialogs_(&engine_, [this](const QJSValue& error) { failLate(error); }) {
    // All three live as long as the run; the engine must not collect them.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&bridge_, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&dialogs_, QJSEngine::CppOwnership);
    QJSValue global = engine_.globalObject();
    QJSValue scriptArgs = engine_.newArray(static_cast<quint32>(args.size()));
    for (qsizetype i = 0; i < args.size(); ++i)
        scriptArgs.setProperty(static_cast<quint32>(i), args[i]);
    global.setProperty(QStringLiteral("args"), scriptArgs);
    const auto events = controlEvents();
    QJSValue names = engine_.newArray(static_cast<quint32>(events.size()));
    for (size_t i = 0; i < events.size(); ++i)
        names.setProperty(static_cast<quint32>(i), QString::fromLatin1(events[i].name));
    const QJSValue setup = engine_.evaluate(QString::fromLatin1(kSetup));
    const QJSValue globals =
        setup.call({engine_.newQObject(this), engine_.newQObject(&bridge_), names});
    for (const char* name : {"print", "wait", "control"})
        global.setProperty(QLatin1String(name), globals.property(QLatin1String(name)));
    bridge_.setProxy(globals.property(QStringLiteral("control")));
    makeProxy_ = globals.property(QStringLiteral("makeProxy"));
    controls_ = engine_.newArray(1);
    controls_.setProperty(0, globals.property(QStringLiteral("control")));
    global.setProperty(QStringLiteral("controls"), controls_);
    global.setProperty(QStringLiteral("dialogs"), engine_.newQObject(&dialogs_));
}

HostScript::~HostScript() {
    release();
}

void HostScript::release() {
    bridge_.release();
    for (const auto& bridge : more_) bridge->release();
}

bool HostScript::attachAnother(ComPtr<IDispatch> control, QString* why) {
    const QString mark = QStringLiteral("[%1] ").arg(more_.size() + 2);
    auto bridge = std::make_unique<ControlBridge>(
        &engine_, [mark](const QString& line) { writeLine(mark + line); },
        [this](const QJSValue& error) { failLate(error); });
    QJSEngine::setObjectOwnership(bridge.get(), QJSEngine::CppOwnership);
    if (!bridge->attach(std::move(control), why)) return false;
    const QJSValue proxy = makeProxy_.call({engine_.newQObject(bridge.get())});
    bridge->setProxy(proxy);
    controls_.setProperty(static_cast<quint32>(more_.size() + 1), proxy);
    more_.push_back(std::move(bridge));
    return true;
}

bool HostScript::attach(ComPtr<IDispatch> control, QString* why) {
    return bridge_.attach(std::move(control), why);
}

bool HostScript::run(const QString& text) {
    QStringList trace;
    const QJSValue result = engine_.evaluate(text, absolutePath_, 1, &trace);
    // A thrown value that is no error object shows only in the trace.
    if (trace.isEmpty() && !result.isError()) return true;
    report(result, trace);
    return false;
}

void HostScript::print(const QString& line) {
    writeLine(line);
}

void HostScript::wait(int milliseconds) {
    bridge_.beginScriptCall();
    for (const auto& bridge : more_) bridge->beginScriptCall();
    QEventLoop loop;
    QTimer::singleShot(std::max(milliseconds, 0), &loop, &QEventLoop::quit);
    loop.exec();
    bridge_.endScriptCall();
    for (const auto& bridge : more_) bridge->endScriptCall();
}

void HostScript::failLate(const QJSValue& error) {
    eventFunctionFailed_ = true;
    report(error);
}

void HostScript::report(const QJSValue& error, const QStringList& trace) {
    const int line = scriptLine(error, trace);
    const QString where = line > 0 ? path_ + QLatin1Char(':') + QString::number(line) : path_;
    const QString what =
        error.isError() ? error.toString() : QStringLiteral("uncaught ") + error.toString();
    std::fprintf(stderr, "%s: %s\n", where.toUtf8().constData(), what.toUtf8().constData());
}

int HostScript::scriptLine(const QJSValue& error, const QStringList& trace) const {
    // The error's own stack first, a frame a line ("function@file:line"): it
    // names where an event function threw even when the error was thrown
    // again at the script's call. The script's frames are those in its file
    // (the proxy's are not).
    const QStringList frames =
        error.property(QStringLiteral("stack")).toString().split(u'\n', Qt::SkipEmptyParts);
    for (const QString& frame : frames) {
        const qsizetype colon = frame.lastIndexOf(u':');
        if (colon > 0 && frame.left(colon).endsWith(absolutePath_))
            return frame.mid(colon + 1).toInt();
    }
    // The engine's trace of a thrown value, "function:line:column:file" an entry.
    for (const QString& entry : trace) {
        const QStringList parts = entry.split(u':');
        if (parts.size() >= 4 && entry.endsWith(absolutePath_)) return parts[1].toInt();
    }
    if (error.property(QStringLiteral("fileName")).toString().endsWith(absolutePath_))
        return error.property(QStringLiteral("lineNumber")).toInt();
    return 0;
}

}  // namespace quillon::host
