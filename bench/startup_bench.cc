// startup_bench FILE: the viewer's start, timed to the moment its first page
// is on screen. The program starts as quillon-viewer does (settings, engine,
// the toolkit's boxes, one window that opens FILE) and ends as soon as a
// paint of the page area that draws the first page's bitmap leaves no visible
// page waiting for its own; it prints the seconds since main began and leaves
// at once. Timed from outside (process_bench.py) the figure also holds the
// loading of the program and its libraries. The settings store it reads is
// XDG_CONFIG_HOME's. FILE must open without a password (the password box
// would wait for a person).

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/settings/TResManager.h"
#include "document/DisplayModelSplash.h"
#include "document/WindowInfo.h"
#include "document/poppler/EngineStartup.h"
#include "ui/canvas/uCanvas.h"
#include "ui/dialogs/QtUiSeam.h"
#include "ui/seam/UiSeam.h"
#include "ui/window/EventHook.h"
#include "ui/window/fMainWnd.h"

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: startup_bench FILE\n");
        return 2;
    }
    quillon::ResAddRef();
    quillon::startEngine();
    quillon::QtUiSeam seam;
    quillon::setUiSeam(&seam);
    int rc = 1;
    {
        quillon::TfrmMain window;
        window.resize(1117, 900);
        quillon::TViewCanvas* canvas = window.FirstCanvas();
        bool shown = false;
        // Only a paint that draws the first page's bitmap counts: a paint
        // before the document is open, or before its view was first drawn,
        // has nothing of the page to show. Asked once that paint is over,
        // not as it begins: the bitmap may come from the render thread
        // while the paint is under way and still be drawn by it. A page the
        // paint drew without its bitmap leaves the view waiting for it.
        new quillon::EventHook(canvas, [&](QEvent* event) {
            if (event->type() != QEvent::Paint || shown) return false;
            quillon::DisplayModelSplash* painted = canvas->sdm();
            if (!painted) return false;
            QTimer::singleShot(0, &window, [&, painted] {
                quillon::DisplayModelSplash* view = canvas->sdm();
                if (shown || view != painted || view->isWaitingForBitmap() ||
                    !view->getWindowInfo()->isPageCached(1, view->getZoomReal(),
                                                         view->getRotation()))
                    return;
                shown = true;
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                std::printf("%.3f\n", took.count());
                // Ends here: timed from outside, the run holds the start and
                // nothing of the program's ending, which a person does not
                // wait for.
                std::fflush(stdout);
                std::_Exit(0);
            });
            return false;
        });
        // As the viewer opens the file it starts with: before the window is
        // shown, without a progress window (see tools/quillon-viewer/main.cc).
        const int schedule = window.host().ShowSchedule;
        window.host().ShowSchedule = 0;
        const bool opened =
            window.OpenFile(QString::fromLocal8Bit(argv[1]).toStdU16String(), std::u16string());
        window.host().ShowSchedule = schedule;
        window.show();
        if (opened) {
            // A page that never comes ends the run as a failure.
            QTimer::singleShot(60000, &window, [] { QApplication::exit(1); });
            rc = QApplication::exec();
        }
    }
    quillon::setUiSeam(nullptr);
    quillon::ResRelease();
    return rc;
}
