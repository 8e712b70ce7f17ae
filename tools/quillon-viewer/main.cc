// quillon-viewer [FILE...]: each file in a top-level window of its own holding
// the control's main window, so that a person can read, scroll, zoom, select
// and search on a desktop, open other files, save (also with a password),
// close and look at a document's properties from the File menu; without a
// file, one empty window. Boxes, file dialogs and the password box are the
// toolkit's; texts and settings come from the settings store, which is
// written back when the program ends. A window with unsaved edits asks
// before it closes.

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/poppler/EngineStartup.h"
#include "ui/dialogs/QtUiSeam.h"
#include "ui/seam/UiSeam.h"
#include "ui/window/ScreenFit.h"
#include "ui/window/fMainWnd.h"

namespace {

// Lets a window close only once the person saved or let go of its edits.
class AskBeforeClosing final : public QObject {
  public:
    explicit AskBeforeClosing(quillon::TfrmMain* window) : QObject(window), window_(window) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Close && !window_->QuerySaveEdits()) {
            event->ignore();
            return true;
        }
        return false;
    }

  private:
    quillon::TfrmMain* window_;
};

// A window, not shown yet.
std::unique_ptr<quillon::TfrmMain> makeWindow() {
    auto window = std::make_unique<quillon::TfrmMain>();
    window->UseDesktopDialogs();
    window->setAttribute(Qt::WA_QuitOnClose);
    window->installEventFilter(new AskBeforeClosing(window.get()));
    window->resize(1117, 900);
    return window;
}

void showWindow(quillon::TfrmMain* window) {
    window->show();
    // Within the screen's available area, frame and all: on a small screen
    // the status bar and the page area's bottom stay in sight. Once more
    // when the window manager has framed it.
    quillon::fitWithinScreen(window);
    QTimer::singleShot(100, window, [window] { quillon::fitWithinScreen(window); });
}

// Opens the file a window starts with, before the window is shown: the
// first page renders on its own thread while the window shows and paints
// itself, which takes about as long. Opened after showing, the page would
// begin to render only once the window had been shown. No progress window
// either: it would have the window paint itself disabled while the file is
// read.
bool openFirst(quillon::TfrmMain* window, const QString& file) {
    const int schedule = window->host().ShowSchedule;
    window->host().ShowSchedule = 0;
    const bool opened = window->OpenFile(file.toStdU16String(), std::u16string());
    window->host().ShowSchedule = schedule;
    return opened;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h")) {
        std::fprintf(stderr, "usage: quillon-viewer [FILE...]\n");
        return 0;
    }
    quillon::ResAddRef();
    quillon::startEngine();
    // Each window asks through boxes of its own; this one answers for what
    // belongs to no window.
    quillon::QtUiSeam seam;
    quillon::setUiSeam(&seam);
    int rc = 0;
    {
        std::vector<std::unique_ptr<quillon::TfrmMain>> windows;
        std::unique_ptr<quillon::TfrmMain> empty;
        for (qsizetype k = 1; k < args.size(); ++k) {
            auto window = makeWindow();
            // A file that cannot be opened (or whose password was not given)
            // has been reported in a box; its window is never shown, unless
            // it would be the last, which shows empty to open another file
            // from.
            if (openFirst(window.get(), args[k])) {
                showWindow(window.get());
                windows.push_back(std::move(window));
            } else {
                empty = std::move(window);
            }
        }
        // Nothing named, or nothing opened: one empty window.
        if (windows.empty()) {
            windows.push_back(empty ? std::move(empty) : makeWindow());
            showWindow(windows.back().get());
        }
        empty.reset();
        rc = QApplication::exec();
    }
    quillon::setUiSeam(nullptr);
    quillon::ResRelease();
    return rc;
}
