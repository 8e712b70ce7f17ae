// quillon-host: the sample host of the control. It creates the control by
// its ProgID through the per-user registry file, shows the control's widget
// in a window and runs a JavaScript host script against it, the way web
// pages script the control; tests and examples drive the whole component
// through it. It also registers and unregisters the control's module.
// `quillon-host --help` tells how.

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/Quillon_tlb.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ControlWidget.h"
#include "platform/com/Dispatch.h"
#include "platform/com/InprocServer.h"
#include "tools/quillon-host/EventSink.h"
#include "tools/quillon-host/HostScript.h"

namespace {

using quillon::ComPtr;
using quillon::HRESULT;

// The exit statuses.
constexpr int kScriptFailed = 1;
// Also the status when the script file cannot be read.
constexpr int kBadOptions = 2;
// Covers creating, showing, addressing and attaching any control, as well as a failed
// (un)registration.
constexpr int kNoControl = 3;

// Printed in full by --help and after every bad-options message.
constexpr char kUsage[] =
    "usage: quillon-host [--offscreen | --show] [--page URL] [--controls N] SCRIPT.js [ARG...]\n"
    "       quillon-host --register [--module PATH]\n"
    "       quillon-host --unregister [--module PATH]\n"
    "       quillon-host --help\n";

void printHelp() {
    std::printf("%s", kUsage);
    std::printf(
        "\n"
        "Creates the control by its ProgID, Quillon.PDFReader, through the per-user\n"
        "registry file ($XDG_CONFIG_HOME/quillon/registry.xml, else\n"
        "~/.config/quillon/registry.xml), shows its widget in a window and runs\n"
        "SCRIPT.js, a JavaScript file, which sees:\n"
        "  control          the control. control.NAME reads a property, control.NAME = V\n"
        "                   writes one, control.NAME(ARG...) calls a method and answers\n"
        "                   its result. Members are found by name (in any letter case)\n"
        "                   through the control's dispatch interface. Numbers, booleans,\n"
        "                   texts, undefined and null travel. A member that fails throws\n"
        "                   an Error naming it, with its HRESULT in hexadecimal and the\n"
        "                   control's description.\n"
        "  control.EVENT = function (ARG...) { ... }\n"
        "                   calls the function when the control raises the event (null\n"
        "                   stops it); the events:\n");
    // Wraps the event names at 80 columns under an 18-blank indent, each name preceded by one
    // blank. With "OnStatus", for example, the line grows to 18 + 1 + 8 = 27 characters. A name
    // that would push the line past 80 starts a new indented line.
    std::string line = "                  ";
    for (const auto& event : quillon::host::controlEvents()) {
        if (line.size() + 1 + std::strlen(event.name) > 80) {
            std::printf("%s\n", line.c_str());
            line = "                  ";
        }
        line += std::string(" ") + event.name;
    }
    // The last, partly filled line. The list is never empty, so the line always has at least one
    // name.
    std::printf("%s\n", line.c_str());
    std::printf(
        "  controls         the controls, an array (see --controls)\n"
        "  dialogs.onNext(function (d) { ... })\n"
        "                   calls the function with a handle on the next modal dialog\n"
        "                   or popup menu once it shows (give it before the call that\n"
        "                   opens it; functions given one after another take them in\n"
        "                   turn; a progress window is passed over, it asks nothing).\n"
        "                   The handle works the dialog's widgets (a menu's items, its\n"
        "                   submenus' too) by object name: d.set(NAME, TEXT),\n"
        "                   d.check(NAME[, ON]),\n"
        "                   d.checkRow(NAME, ROW[, ON]), d.select(NAME, INDEX or TEXT),\n"
        "                   d.click(NAME), d.stroke(NAME, [[X, Y], ...][, PEN[, PRESSURE]])\n"
        "                   (drawn with the mouse, or a tablet pen when PEN), d.text(NAME)\n"
        "                   (\"\" for the title), d.state(NAME), d.children(), d.name(),\n"
        "                   d.close([ACCEPT]); each answers false (text: null) when the\n"
        "                   widget is not there or cannot take it. The control asks\n"
        "                   with real dialogs, modal to its own window; their names:\n"
        "                   the password box and the PIN box frmInputBox (edtValue,\n"
        "                   btnOk, btnCancel); a message box MessageBox (lblMessage,\n"
        "                   btnOk, btnCancel, btnYes, btnNo); the file dialogs\n"
        "                   OpenFileDialog and SaveFileDialog (fileNameEdit, btnOk,\n"
        "                   btnCancel), the latter also naming a printout's file; the\n"
        "                   print dialog frmPrinter (cbbPrint, udnCopies,\n"
        "                   chkDoubleFace, chkZoom, rbAllPage, rbPages, edtStartPage,\n"
        "                   edtEndPage, btnOK, btnNo); a seal's menu pmSeal (a right\n"
        "                   click on the seal; items actSignCheck, actSignDelete,\n"
        "                   actSignDoff, actSignCert ...) and the page's pmPage\n"
        "  dialogs.active([NAME])\n"
        "                   a handle on the modal dialog open now (or the shown window\n"
        "                   named NAME); null without one\n"
        "  dialogs.pending()\n"
        "                   how many onNext functions still wait for their dialog\n"
        "  dialogs.click(NAME, X, Y[, BUTTON[, MODIFIERS]])\n"
        "                   clicks the control's widget NAME (the page canvas is\n"
        "                   ViewCanvas) at X, Y with BUTTON \"left\" or \"right\" and\n"
        "                   MODIFIERS such as \"ctrl+shift\"; false when it cannot\n"
        "  print(V...)      writes the values, separated by blanks, as one line to\n"
        "                   standard output\n"
        "  wait(MS)         runs the event loop for MS milliseconds; events that\n"
        "                   arrive meanwhile are handled\n"
        "  args             the ARGs after SCRIPT.js, an array of texts\n"
        "Every event is also written to standard output as one line, \"event NAME\n"
        "ARG...\" (texts as they are, numbers in decimal), before the script's\n"
        "function runs. An event function that throws does so at the script's call\n"
        "during which the event arrived; a dialog function that throws fails the\n"
        "run.\n"
        "\n"
        "  --offscreen      no window on the screen (as with QT_QPA_PLATFORM=offscreen)\n"
        "  --show           after the script, keep the window open until it is closed\n"
        "  --page URL       the address of the page that hosts the control, which\n"
        "                   resolves relative server addresses (WebUrl) against it\n"
        "  --controls N     makes N controls (1 to 8, one unless given), one below\n"
        "                   the other in the window: controls[0] (also control),\n"
        "                   controls[1] ...; the event lines of controls[1] on start\n"
        "                   with [2], [3] ...\n"
        "  --register       loads the module and lets it register itself\n"
        "  --unregister     loads the module and lets it remove its registration\n"
        "  --module PATH    the module to (un)register; by default the one this build\n"
        "                   makes, %s\n"
        "\n"
        "Exit status: 0 when the script ran to its end; 1 when it threw, or an event\n"
        "function threw after it, with the file and line on standard error; 2 for bad\n"
        "options or a script that cannot be read; 3 when the control cannot be\n"
        "created, heard or shown, or the module cannot be (un)registered.\n",
        QUILLON_HOST_DEFAULT_MODULE);
}

int badOptions(const char* message) {
    // Returns the status, so a caller can pass it straight on as the exit status.
    std::fprintf(stderr, "quillon-host: %s\n%s", message, kUsage);
    return kBadOptions;
}

enum class Mode { Run, Register, Unregister, Help };

struct Options {
    Mode mode = Mode::Run;
    bool offscreen = false;
    bool show = false;
    const char* page = nullptr;
    const char* module = nullptr;
    const char* script = nullptr;
    // The register modes refuse any value but 1 here, so the default doubles as "not given".
    int controls = 1;
    QStringList args;
};

// The most controls one run makes.
constexpr int kMaxControls = 8;

// Options come before the script; whatever follows the script is its own.
// Answers 0, or the exit status of bad options (reported).
int parseOptions(int argc, char** argv, Options* options) {
    bool modeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Once the script is named, every later argument belongs to it, options included. For
        // example, "quillon-host a.js --show" gives the script args ["--show"] and leaves show
        // false.
        if (options->script) {
            options->args.push_back(QString::fromLocal8Bit(arg));
        } else if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            options->mode = Mode::Help;
            // Returns at once, so the rest of the line is ignored and the later checks never run.
            return 0;
        } else if (!std::strcmp(arg, "--register") || !std::strcmp(arg, "--unregister")) {
            if (modeGiven) return badOptions("--register and --unregister are given once");
            modeGiven = true;
            // The third character tells them apart: 'r' for --register, 'u' for --unregister.
            options->mode = arg[2] == 'r' ? Mode::Register : Mode::Unregister;
        } else if (!std::strcmp(arg, "--module") || !std::strcmp(arg, "--page")) {
            // The third character picks the field ('m' for module, otherwise page). Giving either
            // option twice keeps the last value.
            if (i + 1 >= argc) return badOptions("--module and --page take a value");
            (arg[2] == 'm' ? options->module : options->page) = argv[++i];
        } else if (!std::strcmp(arg, "--controls")) {
            char* end = nullptr;
            // Without a value, n is 0 and end stays null, so it is refused. "3x" leaves end at
            // 'x', an empty value leaves n at 0, and "9" is out of range; each of these is refused
            // too.
            const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (!end || *end != '\0' || n < 1 || n > kMaxControls)
                return badOptions("--controls takes a number from 1 to 8");
            options->controls = static_cast<int>(n);
            // Skips the value just read.
            ++i;
        } else if (!std::strcmp(arg, "--offscreen")) {
            options->offscreen = true;
        } else if (!std::strcmp(arg, "--show")) {
            options->show = true;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            std::fprintf(stderr, "quillon-host: unknown option %s\n", arg);
            return badOptions("see quillon-host --help");
        } else {
            options->script = arg;
        }
    }
    // Combinations are checked only after the loop, because options may come in any order before
    // the script.
    if (options->mode != Mode::Run) {
        if (options->script || options->offscreen || options->show || options->page ||
            options->controls != 1)
            return badOptions("--register and --unregister take only --module");
        return 0;
    }
    if (options->module) return badOptions("--module goes with --register or --unregister");
    if (options->offscreen && options->show) return badOptions("--offscreen or --show, not both");
    if (!options->script) return badOptions("no script given");
    return 0;
}

int registration(const Options& options) {
    // Without --module, the path built into this program is used.
    const std::string module = options.module ? options.module : QUILLON_HOST_DEFAULT_MODULE;
    quillon::InprocServer loader;
    const bool add = options.mode == Mode::Register;
    const HRESULT hr = add ? loader.registerModule(module) : loader.unregisterModule(module);
    if (quillon::FAILED(hr)) {
        std::fprintf(stderr, "quillon-host: cannot %s %s: %s\n", add ? "register" : "unregister",
                     module.c_str(), loader.errorText().c_str());
        return kNoControl;
    }
    std::printf("%s %s\n", add ? "registered" : "unregistered", module.c_str());
    return 0;
}

// The control's widget, which it keeps owning; null with *why set when it
// shows none.
QWidget* controlWidget(quillon::IDispatch* control, QString* why) {
    // The widget is reached through the control's widget interface rather than its dispatch
    // interface.
    ComPtr<quillon::IControlWidget> widgets;
    HRESULT hr = control->QueryInterface(quillon::IID_IControlWidget,
                                         reinterpret_cast<void**>(widgets.put()));
    void* widget = nullptr;
    // GetWidget is called only when the query succeeded, so hr holds whichever step failed.
    if (quillon::SUCCEEDED(hr)) hr = widgets->GetWidget(&widget);
    // The code is printed as eight uppercase hex digits, so 0x80004002 prints as 80004002 and 1 as
    // 00000001. A success with a null widget prints its success code.
    if (quillon::FAILED(hr) || !widget) {
        *why = QStringLiteral("the control shows no widget (0x%1)")
                   .arg(QString::number(static_cast<std::uint32_t>(hr), 16)
                            .rightJustified(8, u'0')
                            .toUpper());
        return nullptr;
    }
    return static_cast<QWidget*>(widget);
}

// A web page tells the control its own address through the page's
// document; here the host says it through the control's widget interface, so
// that relative server addresses resolve as they would on that page.
bool tellPageAddress(quillon::IDispatch* control, const char* page, QString* why) {
    ComPtr<quillon::IControlWidget> widgets;
    HRESULT hr = control->QueryInterface(quillon::IID_IControlWidget,
                                         reinterpret_cast<void**>(widgets.put()));
    if (quillon::SUCCEEDED(hr)) {
        // The command-line text is converted from the local 8-bit encoding to UTF-16. The string
        // outlives the call that reads it.
        const std::u16string address = QString::fromLocal8Bit(page).toStdU16String();
        hr = widgets->SetPageAddress(address.c_str());
    }
    if (quillon::FAILED(hr)) {
        *why = QStringLiteral("the control cannot be told the address of its page (0x%1)")
                   .arg(QString::number(static_cast<std::uint32_t>(hr), 16)
                            .rightJustified(8, u'0')
                            .toUpper());
        return false;
    }
    return true;
}

// The offscreen platform says of every window it shows that it cannot do
// what a desktop would (raise it, size it to its hints): true, and no news
// to anyone running a script. Everything else Qt says is passed on.
QtMessageHandler qtDefaultHandler = nullptr;

void quietOffscreenNotes(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    // Only warnings with this prefix are dropped.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    // Everything else goes to the handler that was installed before this one, when there was one.
    if (qtDefaultHandler) qtDefaultHandler(type, context, message);
}

int runScript(const Options& options, char* program) {
    // The script is read before the application starts, so an unreadable file exits with 2 without
    // any window system being opened.
    QFile file(QString::fromLocal8Bit(options.script));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quillon-host: cannot read %s\n", options.script);
        return kBadOptions;
    }
    const QString text = QString::fromUtf8(file.readAll());
    // Must be set before QApplication is constructed, since the platform is chosen then.
    if (options.offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees no option of ours: the program's name alone.
    int qtArgc = 1;
    // QApplication keeps references to argc and argv, so both live on the stack for the whole run.
    char* qtArgv[] = {program, nullptr};
    // Installed before the application, so warnings from setting up the platform are filtered too.
    qtDefaultHandler = qInstallMessageHandler(quietOffscreenNotes);
    QApplication app(qtArgc, qtArgv);

    // Declared before the script and the window, so it is destroyed after both.
    quillon::InprocServer loader;
    ComPtr<quillon::IDispatch> control;
    const HRESULT hr = loader.createInstance(quillon::kProgIdPDFReader, quillon::IID_IDispatch,
                                             reinterpret_cast<void**>(control.put()));
    if (quillon::FAILED(hr)) {
        std::fprintf(stderr, "quillon-host: cannot create the control Quillon.PDFReader: %s\n",
                     loader.errorText().c_str());
        return kNoControl;
    }
    QString why;
    // QPointer becomes null if the widget is deleted elsewhere. The loops below check for that.
    const QPointer<QWidget> widget = controlWidget(control.get(), &why);
    // Short-circuit: the page address is told only when --page was given, and only once a widget
    // was found.
    if (!widget || (options.page && !tellPageAddress(control.get(), options.page, &why))) {
        std::fprintf(stderr, "quillon-host: %s\n", why.toUtf8().constData());
        return kNoControl;
    }
    quillon::host::HostScript script(QString::fromLocal8Bit(options.script), options.args);
    // The control moves into the script, and the local pointer is empty after this.
    if (!script.attach(std::move(control), &why)) {
        std::fprintf(stderr, "quillon-host: %s\n", why.toUtf8().constData());
        return kNoControl;
    }
    script.setControlWidget(widget);
    // Further controls, each made by the host as the first and each with
    // its own widget, below the first in the window.
    std::vector<QPointer<QWidget>> widgets{widget};
    // Control k becomes controls[k]. Its messages and event lines are numbered k + 1.
    for (int k = 1; k < options.controls; ++k) {
        ComPtr<quillon::IDispatch> another;
        const HRESULT made = loader.createInstance(quillon::kProgIdPDFReader,
                                                   quillon::IID_IDispatch,
                                                   reinterpret_cast<void**>(another.put()));
        // Creation failure and a missing widget are both told apart here, and only the second sets
        // why itself.
        QWidget* shown = quillon::FAILED(made) ? nullptr : controlWidget(another.get(), &why);
        if (quillon::FAILED(made)) why = QString::fromStdString(loader.errorText());
        if (!shown || (options.page && !tellPageAddress(another.get(), options.page, &why)) ||
            !script.attachAnother(std::move(another), &why)) {
            std::fprintf(stderr, "quillon-host: control %d: %s\n", k + 1,
                         why.toUtf8().constData());
            // Lets go of the controls already attached before the early return.
            script.release();
            return kNoControl;
        }
        widgets.emplace_back(shown);
    }

    QWidget window;
    // Parented to the window, which owns and deletes it.
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding a widget reparents it into the window. This is why the widgets are taken out again
    // before the end.
    for (const auto& shown : widgets) layout->addWidget(shown);
    window.setWindowTitle(QStringLiteral("quillon-host: %1").arg(options.script));
    window.resize(1000, 800);
    window.show();
    // Events are handled during the script's wait calls, while the window is shown.
    const bool ran = script.run(text);
    // The window stays open only after a script that ran to its end.
    if (ran && options.show) QApplication::exec();
    // The control keeps its widget: it leaves the window before the control
    // goes, so that the window's end does not delete it.
    for (const auto& shown : widgets) {
        // A widget already deleted, for example by its control, is skipped.
        if (!shown) continue;
        layout->removeWidget(shown);
        shown->setParent(nullptr);
    }
    // Releases the controls while the script, with its event functions, still exists.
    script.release();
    // A script that ran to its end still fails with 1 if an event or dialog function threw later.
    return ran && !script.eventFunctionFailed() ? 0 : kScriptFailed;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // A nonzero result is already the exit status, and the message has already been printed.
    if (const int bad = parseOptions(argc, argv, &options)) return bad;
    switch (options.mode) {
        case Mode::Help:
            printHelp();
            return 0;
        case Mode::Register:
        case Mode::Unregister:
            return registration(options);
        case Mode::Run:
            break;
    }
    // argv[0] is the only argument Qt sees.
    return runScript(options, argv[0]);
}
