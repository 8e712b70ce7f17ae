#pragma once
// The native object behind a host script's `dialogs`: the dialog driver
// for scripts. A modal dialog runs its own event loop, so a script arranges
// its answers before the member call that opens it (onNext); it can also
// take the dialog open now (active) and click the control's own widgets at
// a point (a waiting seal is placed by a click on the page canvas,
// "ViewCanvas").
//
// A function given to onNext that throws is reported like an event
// function that throws after the script's calls: the run then fails.

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace quillon::host {

class DialogBridge final : public QObject {
    Q_OBJECT

  public:
    // failed: an onNext function's error.
    DialogBridge(QJSEngine* engine, std::function<void(const QJSValue&)> failed);
    ~DialogBridge() override;
    DialogBridge(const DialogBridge&) = delete;
    DialogBridge& operator=(const DialogBridge&) = delete;

    // The control's widget, which click() searches.
    void setControlWidget(QWidget* widget) { control_ = widget; }

    // Calls function with a handle on the next modal dialog once it shows;
    // functions given one after another take the dialogs in turn.
    Q_INVOKABLE void onNext(const QJSValue& function);
    // How many onNext functions still wait for their dialog.
    Q_INVOKABLE int pending() const;
    // A handle on the modal dialog open now, or on the shown window of that
    // object name; null when there is none.
    Q_INVOKABLE QJSValue active(const QString& objectName = {});
    // Clicks the control's widget of that object name ("" for the control's
    // own) at (x, y) in its coordinates with button "left" (the default) or
    // "right" and modifiers such as "ctrl+shift"; false when there is no
    // such widget, button or modifier.
    Q_INVOKABLE bool click(const QString& objectName, int x, int y,
                           const QString& button = QStringLiteral("left"),
                           const QString& modifiers = {});

  private:
    QJSEngine* engine_;
    std::function<void(const QJSValue&)> failed_;
    QPointer<QWidget> control_;
    // Cleared when the bridge goes, so that a queued function that finds
    // its dialog late does nothing.
    std::shared_ptr<bool> alive_;
};

}  // namespace quillon::host
