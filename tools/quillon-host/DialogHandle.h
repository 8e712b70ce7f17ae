#pragma once
// The script's handle on one open dialog (what `dialogs.onNext` hands its
// function and `dialogs.active()` answers): the dialog driver's work by the
// object names of the dialog's widgets. Each call answers false (text:
// null) when the widget is not there or cannot take what is asked, and once
// the dialog is gone.

#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <utility>

#include "ui/dialogs/DialogDriver.h"

namespace quillon::host {

class DialogHandle final : public QObject {
    Q_OBJECT

  public:
    DialogHandle(QJSEngine* engine, DialogDriver driver)
        : engine_(engine), driver_(std::move(driver)) {}

    // The dialog's object name ("" for one without).
    Q_INVOKABLE QString name() const;
    Q_INVOKABLE bool set(const QString& widget, const QString& text);
    Q_INVOKABLE bool check(const QString& widget, bool on = true);
    // The check box of row (from 0) of a list or tree.
    Q_INVOKABLE bool checkRow(const QString& widget, int row, bool on = true);
    // An entry by its position (a number) or its text (anything else).
    Q_INVOKABLE bool select(const QString& widget, const QJSValue& entry);
    Q_INVOKABLE bool click(const QString& widget);
    // A stroke through points, an array of [x, y] pairs in the widget's own
    // pixels: drawn with the mouse, or with a tablet pen at pressure (0..1,
    // a half unless given) when pen is true. False for fewer than one
    // point or a point that is not a pair of numbers.
    Q_INVOKABLE bool stroke(const QString& widget, const QJSValue& points, bool pen = false,
                            double pressure = 0.5);
    // "" names the dialog itself (its title).
    Q_INVOKABLE QJSValue text(const QString& widget) const;
    // {found, enabled, visible, checkable, checked, index}.
    Q_INVOKABLE QJSValue state(const QString& widget) const;
    Q_INVOKABLE QStringList children() const;
    Q_INVOKABLE bool close(bool accept = false);

  private:
    QJSEngine* engine_;
    DialogDriver driver_;
};

}  // namespace quillon::host
