#pragma once
// The one way the control asks the person in front of it something: message
// boxes, file dialogs and the password box. The window installs the real one
// (over the toolkit's dialogs); a test installs a scripted one that answers
// from a list, so that nothing modal ever waits for a person.

#include <string>
#include <string_view>

class QObject;

namespace quillon {

class UiSeam {
  public:
    // The buttons of a message box and its icon, as the host knows them.
    static constexpr int kButtonsOk = 0;
    static constexpr int kButtonsOkCancel = 1;
    static constexpr int kButtonsYesNoCancel = 3;
    static constexpr int kButtonsYesNo = 4;
    static constexpr int kIconError = 0x10;
    static constexpr int kIconQuestion = 0x20;
    static constexpr int kIconWarning = 0x30;
    static constexpr int kIconInformation = 0x40;
    // The answers of a message box.
    static constexpr int kAnswerOk = 1;
    static constexpr int kAnswerCancel = 2;
    static constexpr int kAnswerYes = 6;
    static constexpr int kAnswerNo = 7;

    virtual ~UiSeam() = default;

    // A modal box on top of everything; the answer of the button pressed
    // (kAnswerCancel when the box was closed otherwise).
    virtual int messageBox(std::u16string_view text, std::u16string_view caption, int buttons,
                           int icon) = 0;
    // The file chosen to open, or the name to save under; filter in the form
    // "PDF (*.pdf)". False, and *path untouched, when the person cancelled.
    virtual bool openFileName(std::u16string_view caption, std::u16string_view filter,
                              std::u16string* path) = 0;
    virtual bool saveFileName(std::u16string_view caption, std::u16string_view filter,
                              std::u16string_view suggested, std::u16string* path) = 0;
    // The password box: true with the typed text (UTF-8) when confirmed, with
    // the OK button or Enter; false, and *password emptied, when cancelled.
    virtual bool passwordBox(std::u16string_view caption, std::u16string_view prompt,
                             std::string* password) = 0;

  protected:
    UiSeam() = default;
    UiSeam(const UiSeam&) = default;
    UiSeam& operator=(const UiSeam&) = default;
};

// The process's seam (not owned): what answers for a window that has none
// of its own (a test's scripted seam); null until one is installed, and then
// every question answers as cancelled.
UiSeam* currentUiSeam();
// Installs seam (may be null) and answers the one it replaces.
UiSeam* setUiSeam(UiSeam* seam);

// A window's own seam (not owned; null takes it off): what asks for that
// window and everything in it, whatever seam another window or the process
// has. Two controls in one process thus never answer each other's boxes.
void setUiSeamOf(QObject* window, UiSeam* seam);
// The seam that asks for object: the nearest one installed on it or on an
// object it belongs to (its parents), else the process's. Null object: the
// process's.
UiSeam* uiSeamOf(const QObject* object);

}  // namespace quillon
