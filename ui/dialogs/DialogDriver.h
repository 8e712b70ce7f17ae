#pragma once
// DialogDriver: works an open dialog the way a person at the screen would,
// for tests and host scripts: it finds the dialog (the application's
// active modal one, or a shown top-level window by object name) and, by the
// object names of its widgets, types into edits, checks boxes, picks combo,
// list and tab entries, clicks buttons, reads what the widgets show and
// closes the dialog. A modal dialog runs its own event loop, so a caller
// arranges its answers before the call that opens it (whenModal); a popup
// menu run the same way (a context menu) is worked as such a dialog, its
// items by their object names; and a widget can be clicked at a point with
// a synthetic press and release (a waiting seal is placed by a click on the
// page canvas), and a stroke drawn on it with the mouse or a pen (the pen
// windows' pads).
//
// User-interface thread only.

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

namespace quillon {

class DialogDriver {
  public:
    // What a widget shows besides its text.
    struct State {
        bool found = false;
        bool enabled = false;
        bool visible = false;
        // Buttons and check boxes.
        bool checkable = false;
        bool checked = false;
        // The current entry of a combo box, list, tree or tab widget; -1
        // for none or for other widgets.
        int index = -1;
    };

    // The application's active modal dialog; null when none is open.
    static QWidget* activeModal();
    // A shown top-level window by object name; null when none is.
    static QWidget* topLevel(const QString& objectName);
    // A driver over the active modal dialog, or the named top-level window
    // when objectName is given; empty (valid() false) when there is none.
    static DialogDriver find(const QString& objectName = {});

    // Runs act on the next modal dialog or popup menu that opens, once it
    // is shown; acts queued one after another each take the next such
    // window in turn (a window an act left open is not given to the next
    // one). A progress window is no such dialog: it asks nothing. The queue
    // is polled by a timer of the application's, which stops once it is
    // empty.
    static void whenModal(std::function<void(DialogDriver&)> act);
    // How many acts still wait for their dialog.
    static int pendingModal();
    // Forgets the acts still waiting.
    static void clearModal();

    // A synthetic click on widget at point (its own coordinates): a move
    // there, then the button's press and release with modifiers held. False
    // when the widget is gone or the button is none.
    static bool clickAt(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    explicit DialogDriver(QWidget* dialog = nullptr) : dialog_(dialog) {}

    bool valid() const { return dialog_ != nullptr; }
    QWidget* dialog() const { return dialog_; }
    // The dialog's widget of that object name (at any depth); null when it
    // has none. An empty name is the dialog itself.
    QWidget* widget(const QString& name) const;

    // Each answers false when there is no such widget, it cannot take what
    // is asked (a disabled or unfit widget, an entry not there) or the
    // dialog is gone.
    //
    // Replaces an edit's text (line and text edits, editable combo boxes,
    // spin boxes), as typing would: the edit's signals of a changed text
    // fire.
    bool setText(const QString& name, const QString& text);
    // Sets a check box, radio button or checkable button on or off by
    // clicking it when it is not already so.
    bool check(const QString& name, bool on = true);
    // Sets the check box of a row of a list, table or tree view (its first
    // column; a top-level row by position from 0) on or off, as a click on
    // it would.
    bool checkRow(const QString& name, int row, bool on = true);
    // Makes an entry current: of a combo box, a list, table or tree view (a
    // top-level row) or a tab widget, by position from 0 or by its text.
    bool select(const QString& name, int index);
    bool select(const QString& name, const QString& text);
    // Clicks a button, or any other widget in its middle; in a menu, the
    // item of that object name where it shows, which runs it.
    bool click(const QString& name);
    // Draws a stroke on the widget of that name through points (its own
    // coordinates): a press at the first, a move to each one after, a
    // release at the last; with the mouse's left button, or with a tablet
    // pen at that pressure (0..1) when pen. False when there is no such
    // widget, it is disabled, there are no points, or the stroke took the
    // widget away.
    bool stroke(const QString& name, const QList<QPointF>& points, bool pen = false,
                double pressure = 0.5);
    // What the widget shows as text: an edit's text, a button's, label's or
    // group box's caption, the current entry of a combo box, view or tab
    // widget, a menu item's caption, the dialog's title for an empty name.
    // Empty for a widget without text; nullopt when there is no such widget.
    std::optional<QString> text(const QString& name) const;
    State state(const QString& name) const;
    // The object names of the dialog's named widgets, at any depth (depth
    // first, each widget's own in the order they were made; the toolkit's
    // inner widgets, named "qt_...", left out with what they hold); a
    // menu's named items first, in their order.
    QStringList children() const;
    // Closes the dialog: a dialog's accept with accept, else its reject
    // (as Escape would); other windows close. False when it is gone.
    bool close(bool accept = false);

  private:
    QPointer<QWidget> dialog_;
};

}  // namespace quillon
