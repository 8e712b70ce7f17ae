// Print-screen blocking of the main window: the requested state, the key
// block that holds the Print key on an X11 display (platform/PrintKeyBlock,
// which also hands the key over between controls), and what the host hears
// when the block is not in force.
//
// What it does not do: a program that reads the screen itself is not
// stopped; a desktop that owns the key already keeps it (the block then
// says it is not in force and keeps trying); Wayland and the offscreen
// platform let no program hold a key, so there the request is only kept.

#include <QGuiApplication>

#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

constexpr char16_t kNoKeyGrabs[] =
    u"Print Screen is not blocked: this display lets no program hold the key";
constexpr char16_t kHeldElsewhere[] = u"Print Screen is not blocked: another program holds the key";
constexpr char16_t kCannotHold[] =
    u"Print Screen is not blocked: the key cannot be held on this display";

}  // namespace

void TfrmMain::SetPrintScreenBlocked(bool on) {
    if (on == printScreenBlocked_) return;
    printScreenBlocked_ = on;
    printKeyNotInForceSaid_ = false;
    // Releasing lets the key and the hand-over lock go before this returns,
    // so that a waiting control can take them at once.
    printKeyBlock_.reset();
    const unsigned generation = ++printKeyGeneration_;
    if (!on) return;
    // Only an X11 display lets a program hold a key for the whole desktop.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        sayPrintKeyNotInForce(kNoKeyGrabs);
        return;
    }
    // The block's thread reports; the window hears it on its own thread. The
    // block ends before the window does, and a call still queued then goes
    // with the window.
    printKeyBlock_ = std::make_unique<PrintKeyBlock>(
        [this, generation](PrintKeyBlock::State state) {
            printKeyMailbox_.post(
                [this, generation, state] { printKeyStateChanged(generation, state); });
        },
        PrintKeyBlock::Options{});
}

void TfrmMain::printKeyStateChanged(unsigned generation, PrintKeyBlock::State state) {
    if (generation != printKeyGeneration_ || !printKeyBlock_) return;
    switch (state) {
        case PrintKeyBlock::State::Holding:
            // Should the key be lost again, the host hears of it again.
            printKeyNotInForceSaid_ = false;
            break;
        case PrintKeyBlock::State::TakenElsewhere:
            sayPrintKeyNotInForce(kHeldElsewhere);
            break;
        case PrintKeyBlock::State::Unavailable:
            sayPrintKeyNotInForce(kCannotHold);
            break;
        case PrintKeyBlock::State::Starting:
        case PrintKeyBlock::State::Waiting:
            // Another control holds the key for the desktop meanwhile.
            break;
    }
}

void TfrmMain::sayPrintKeyNotInForce(const char16_t* why) {
    if (printKeyNotInForceSaid_) return;
    printKeyNotInForceSaid_ = true;
    if (ControlEvents* e = listener()) e->OnStatus(why);
}

}  // namespace quillon
