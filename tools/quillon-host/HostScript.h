#pragma once
// One run of a host script: the JavaScript engine with what the script
// sees (`control`, `controls`, `dialogs`, `print`, `wait`, `args`), the script run, and its errors
// reported on standard error with the script's file and line.

#include <QJSEngine>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "tools/quillon-host/ControlBridge.h"
#include "tools/quillon-host/DialogBridge.h"

namespace quillon::host {

class HostScript final : public QObject {
    Q_OBJECT

  public:
    // path: the script file as the person named it (for messages); args:
    // what follows it on the command line.
    HostScript(const QString& path, const QStringList& args);
    ~HostScript() override;
    HostScript(const HostScript&) = delete;
    HostScript& operator=(const HostScript&) = delete;

    // Gives the script the control; false, with *why set, when its events
    // cannot be heard.
    bool attach(ComPtr<IDispatch> control, QString* why);
    // Gives the script one more control, controls[1], controls[2] and so on
    // (`control` is controls[0], the one attach gave); its event lines
    // start with its number in brackets ("[2] event OnOpen").
    bool attachAnother(ComPtr<IDispatch> control, QString* why);
    // The control's widget, whose parts `dialogs.click` clicks.
    void setControlWidget(QWidget* widget) { dialogs_.setControlWidget(widget); }
    // Runs the script's text; false when it threw (reported).
    bool run(const QString& text);
    // Lets the control go, while the script's event functions still run.
    void release();
    // Whether an event or dialog function threw outside the script's calls (after
    // the script's end, say); each was reported.
    bool eventFunctionFailed() const { return eventFunctionFailed_; }

    // For the script.
    Q_INVOKABLE void print(const QString& line);
    Q_INVOKABLE void wait(int milliseconds);

  private:
    // An event function's or a dialog function's error, thrown outside the
    // script's calls: reported, and the run fails.
    void failLate(const QJSValue& error);
    void report(const QJSValue& error, const QStringList& trace = {});
    int scriptLine(const QJSValue& error, const QStringList& trace) const;

    QString path_;
    QString absolutePath_;
    QJSEngine engine_;
    // After the engine: it goes first, with the script values it holds.
    ControlBridge bridge_;
    std::vector<std::unique_ptr<ControlBridge>> more_;
    // Makes the `control` proxy of a bridge; `controls` holds them all.
    QJSValue makeProxy_;
    QJSValue controls_;
    DialogBridge dialogs_;
    bool eventFunctionFailed_ = false;
};

}  // namespace quillon::host
