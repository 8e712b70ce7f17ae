#pragma once
// Keeping the Print key from the desktop on an X11 display: while a
// PrintKeyBlock lives, it tries to grab the key on every root window of the
// display with each modifier a screenshot shortcut uses (none, Alt, Control,
// Shift, Super), each also with Caps Lock, Num Lock and both on, and
// swallows the presses. What it cannot do: stop a program that reads the
// screen by other means, or take the key from a desktop that grabbed it
// first; and a display without X11 key grabs (Wayland) allows neither.
//
// Only one block of a display holds the key at a time: they hand it over
// through an exclusive lock file (one per display, in the user's private
// folder). A block that finds the lock taken waits for it and grabs the key
// as soon as it has it, whether the holder let it go or its process ended
// (the kernel frees the lock of a dead process). A block that holds the lock
// but finds the key grabbed by another program keeps the lock and tries again
// every few seconds.
//
// All of this runs on a thread of the block's own, with a connection of its
// own to the display; the listener hears each change of state on that
// thread. Destruction lets the key and the lock go and ends the thread
// before it returns; the listener is never called once it has begun.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace quillon {

class PrintKeyBlock {
  public:
    enum class State {
        // Started, nothing known yet.
        Starting,
        // Another block of this display holds the key; waiting for the lock.
        Waiting,
        // This block holds the key: a press reaches nobody.
        Holding,
        // This block holds the lock, but another program holds the key;
        // tried again every retry interval.
        TakenElsewhere,
        // The key cannot be held here: no display, the display went away,
        // the lock file cannot be made, or the keyboard has no Print key
        // (looked for again every retry interval while the display lasts).
        Unavailable,
    };

    struct Options {
        // The X display, as in $DISPLAY; empty: $DISPLAY itself.
        std::string display;
        // The hand-over lock; empty: lockPathFor(the display).
        std::string lockPath;
        // How often a block that holds the lock tries the key again.
        std::chrono::milliseconds retryInterval{3000};
        // How often a waiting block tries the lock (a lock cannot be waited
        // on and woken from at once, so it is tried again at this pace).
        std::chrono::milliseconds lockPollInterval{100};
    };

    // Called on the block's thread; must not destroy the block.
    using Listener = std::function<void(State)>;

    // Starts at once: state() is Starting until the thread has looked.
    PrintKeyBlock(Listener listener, Options options);
    ~PrintKeyBlock();
    PrintKeyBlock(const PrintKeyBlock&) = delete;
    PrintKeyBlock& operator=(const PrintKeyBlock&) = delete;

    State state() const;

    // The lock file of a display name ("host:display.screen"; the screen
    // does not count, so ":0" and ":0.0" share it) in the user's private
    // temporary folder; empty when the name is no display name or the
    // folder cannot be had.
    static std::string lockPathFor(const std::string& display);

  private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace quillon
