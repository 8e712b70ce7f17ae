#pragma once
// TfrmBasic: the empty base of the control's dialogs. It fixes the look they
// share (the font, the colours of a dialog) and adds nothing else; each
// dialog loads its captions from the language texts when it is built. Until
// it does, a dialog is captioned with the product's name, never with a name
// meant for the code.

#include <QDialog>
#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace quillon {

// Where the dialog's action is its default button, no other push button
// takes its place when the person clicks or tabs to it (a dialog's push
// buttons otherwise become the default while they have the focus): Enter
// runs the action. Space still presses the button that has the focus.
void keepDefaultButton(QDialog* dialog);

class TfrmBasic : public QDialog {
    Q_OBJECT

  public:
    // The language text of the product's caption.
    static constexpr int kTextProduct = 164;

    explicit TfrmBasic(QWidget* parent = nullptr);

    // The product's caption in the current language.
    static QString productCaption();

  protected:
    // Keeps the default button (keepDefaultButton).
    void showEvent(QShowEvent* event) override;
    // A dialog of a single border with the system menu alone, its client
    // area width x height at the least.
    void setFixedDialog(int width, int height);
    // Grows the dialog to what its layout asks for with the texts it shows
    // now (a language of longer words, a larger font), never below width x
    // height: every caption shows whole and no row is squashed. Called once
    // the captions are loaded.
    void fitToTexts(int width, int height);
    // The header band across the top of a dialog: the picture
    // "FORMHEADBMP", 22 pixels high.
    QLabel* headerBand(const char* name);
    // A button row at the right; its buttons' captions are loaded later.
    QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);
    // A button named name that, clicked, accepts the dialog (result
    // Accepted) or rejects it (Rejected).
    QPushButton* closingButton(const char* name, int result);
};

}  // namespace quillon
