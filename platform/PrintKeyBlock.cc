#include "platform/PrintKeyBlock.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/FileDescriptor.h"
#include "platform/Folders.h"

namespace quillon {

namespace {

// The Print key's symbol (XK_Print).
constexpr uint32_t kPrintKeysym = 0xff61;

// The modifiers a screenshot shortcut is made of, and the lock keys that may
// be on when it is pressed: a grab matches its modifiers exactly, so each
// shortcut is grabbed with each of them. Num Lock is taken to be Mod2, as on
// every keyboard map in common use.
constexpr uint16_t kShortcutModifiers[] = {0, XCB_MOD_MASK_1, XCB_MOD_MASK_CONTROL,
                                           XCB_MOD_MASK_SHIFT, XCB_MOD_MASK_4};
constexpr uint16_t kLockModifiers[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                       XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

enum class Grab { Held, Taken, Refused, NoKey, Lost };
enum class Pause { Elapsed, Stopped, Lost };

std::vector<xcb_window_t> rootWindows(xcb_connection_t* c) {
    std::vector<xcb_window_t> roots;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem;
         xcb_screen_next(&it))
        roots.push_back(it.data->root);
    return roots;
}

// Every key code the keyboard map gives the Print symbol, on any level.
std::vector<xcb_keycode_t> printKeycodes(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    std::vector<xcb_keycode_t> codes;
    if (setup->max_keycode < setup->min_keycode) return codes;
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    if (!reply) return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    const int perCode = reply->keysyms_per_keycode;
    for (int i = 0; perCode > 0 && i < length; ++i) {
        const int code = setup->min_keycode + i / perCode;
        if (syms[i] == kPrintKeysym && code <= setup->max_keycode &&
            (codes.empty() || codes.back() != code))
            codes.push_back(static_cast<xcb_keycode_t>(code));
    }
    std::free(reply);
    return codes;
}

// Lets go of every grab this connection holds on the codes, whatever the
// modifiers; a grab of another client is left alone. A round trip follows,
// so the server has let go before the lock is passed on: the next holder
// would otherwise find the key still taken.
void ungrab(xcb_connection_t* c, const std::vector<xcb_keycode_t>& codes) {
    for (xcb_window_t root : rootWindows(c))
        for (xcb_keycode_t code : codes) xcb_ungrab_key(c, code, root, XCB_MOD_MASK_ANY);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The server serves this connection alone while one lives. An attempt that
// fails takes back the shortcuts it did get; without this, the others would
// see those shortcuts held for a moment on every retry, and a press of one of
// them (a screenshot another program is entitled to) could be swallowed.
class ServerHeld {
  public:
    explicit ServerHeld(xcb_connection_t* c) : c_(c) { xcb_grab_server(c_); }
    ~ServerHeld() {
        xcb_ungrab_server(c_);
        xcb_flush(c_);
    }
    ServerHeld(const ServerHeld&) = delete;
    ServerHeld& operator=(const ServerHeld&) = delete;

  private:
    xcb_connection_t* c_;
};

// All grabs or none: a shortcut left to the desktop would make the block a
// pretence.
Grab grabPrintKey(xcb_connection_t* c, std::vector<xcb_keycode_t>* codes) {
    *codes = printKeycodes(c);
    if (xcb_connection_has_error(c)) return Grab::Lost;
    if (codes->empty()) return Grab::NoKey;
    const ServerHeld alone(c);
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : rootWindows(c))
        for (xcb_keycode_t code : *codes)
            for (uint16_t shortcut : kShortcutModifiers)
                for (uint16_t lock : kLockModifiers)
                    cookies.push_back(xcb_grab_key_checked(c, 0, root, shortcut | lock, code,
                                                           XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            (error->error_code == XCB_ACCESS ? taken : refused) = true;
            std::free(error);
        }
    }
    if (xcb_connection_has_error(c)) return Grab::Lost;
    if (!taken && !refused) return Grab::Held;
    ungrab(c, *codes);
    return taken ? Grab::Taken : Grab::Refused;
}

// The presses of a held key (and anything else the server sends) are read
// and dropped: that is the swallowing.
void drain(xcb_connection_t* c) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) std::free(event);
}

}  // namespace

struct PrintKeyBlock::Worker {
    Listener listener;
    Options options;
    // Written once to stop the thread; never read, so it stays readable.
    int wake = -1;
    std::atomic<State> state{State::Starting};
    // Guards the listener's calls against the destructor: once it has set
    // stopping, no call begins.
    std::mutex listening;
    bool stopping = false;
    std::thread thread;

    void set(State s) {
        if (state.exchange(s) == s) return;
        std::lock_guard<std::mutex> guard(listening);
        if (!stopping && listener) listener(s);
    }

    // Waits for timeout (forever when negative) while dropping what the
    // display sends; ends early when stopped or when the display is lost.
    Pause pause(xcb_connection_t* c, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            int wait = -1;
            if (timeout.count() >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) return Pause::Elapsed;
                wait = static_cast<int>(left.count());
            }
            pollfd fds[2] = {{wake, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
            const int ready = ::poll(fds, 2, wait);
            if (ready < 0 && errno != EINTR) return Pause::Lost;
            if (ready <= 0) continue;
            if (fds[0].revents) return Pause::Stopped;
            if (fds[1].revents) drain(c);
            if (xcb_connection_has_error(c)) return Pause::Lost;
        }
    }

    void run() {
        int screen = 0;
        xcb_connection_t* c =
            xcb_connect(options.display.empty() ? nullptr : options.display.c_str(), &screen);
        int lock = -1;
        if (!xcb_connection_has_error(c) && !options.lockPath.empty())
            lock = openDescriptor(options.lockPath.c_str(), kOpenReadWrite | kOpenCreate, 0600);
        if (xcb_connection_has_error(c) || lock < 0) {
            set(State::Unavailable);
        } else {
            hold(c, lock);
        }
        // Closing the connection would let the grabs go as well; the lock goes
        // with its descriptor, so the next block in line takes over.
        if (lock >= 0) closeDescriptor(lock);
        xcb_disconnect(c);
    }

    // Waits for the lock, then holds the key (or keeps trying to) until
    // stopped or the display is lost.
    void hold(xcb_connection_t* c, int lock) {
        while (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            set(errno == EWOULDBLOCK ? State::Waiting : State::Unavailable);
            if (!carryOn(pause(c, options.lockPollInterval))) return;
        }
        while (true) {
            std::vector<xcb_keycode_t> codes;
            const Grab grab = grabPrintKey(c, &codes);
            if (grab == Grab::Lost) {
                set(State::Unavailable);
                return;
            }
            if (grab == Grab::Held) {
                set(State::Holding);
                const Pause end = pause(c, std::chrono::milliseconds(-1));
                if (end == Pause::Stopped) ungrab(c, codes);
                carryOn(end);
                return;
            }
            set(grab == Grab::Taken ? State::TakenElsewhere : State::Unavailable);
            if (!carryOn(pause(c, options.retryInterval))) return;
        }
    }

    // False when the thread is to end; a lost display is reported (a stop is
    // not: nobody would hear it).
    bool carryOn(Pause end) {
        if (end == Pause::Lost) set(State::Unavailable);
        return end == Pause::Elapsed;
    }
};

PrintKeyBlock::PrintKeyBlock(Listener listener, Options options)
    : worker_(std::make_unique<Worker>()) {
    worker_->listener = std::move(listener);
    worker_->options = std::move(options);
    if (worker_->options.display.empty()) {
        const char* display = std::getenv("DISPLAY");
        worker_->options.display = display ? display : "";
    }
    if (worker_->options.lockPath.empty())
        worker_->options.lockPath = lockPathFor(worker_->options.display);
    worker_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (worker_->wake < 0) {
        worker_->state = State::Unavailable;
        return;
    }
    try {
        worker_->thread = std::thread([w = worker_.get()] { w->run(); });
    } catch (const std::system_error&) {
        worker_->state = State::Unavailable;
    }
}

PrintKeyBlock::~PrintKeyBlock() {
    if (worker_->thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(worker_->listening);
            worker_->stopping = true;
        }
        const uint64_t stop = 1;
        while (::write(worker_->wake, &stop, sizeof stop) < 0 && errno == EINTR) {
        }
        worker_->thread.join();
    }
    if (worker_->wake >= 0) ::close(worker_->wake);
}

PrintKeyBlock::State PrintKeyBlock::state() const {
    return worker_->state.load();
}

std::string PrintKeyBlock::lockPathFor(const std::string& display) {
    char* host = nullptr;
    int number = 0;
    int screen = 0;
    if (display.empty() || !xcb_parse_display(display.c_str(), &host, &number, &screen)) return {};
    std::string name(host ? host : "");
    std::free(host);
    // The name goes into a file name: anything but letters, digits, dots and
    // dashes becomes an underscore.
    for (char& ch : name)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '.' || ch == '-'))
            ch = '_';
    const std::string folder = privateTempFolder();
    if (folder.empty()) return {};
    return folder + "/print-key-" + name + "_" + std::to_string(number) + ".lock";
}

}  // namespace quillon
