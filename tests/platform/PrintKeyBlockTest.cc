// Print-screen blocking on a real X server (Xvfb, started for each test on a
// display number it picks itself; the tests skip where Xvfb is not
// installed). The oracle is the server: a client of the test's own tries to
// grab the Print key and hears BadAccess exactly while a block holds it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/PrintKeyBlock.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using State = PrintKeyBlock::State;

// Generous: the tests wait for a state, they do not time it.
constexpr auto kDeadline = 15s;

std::string findOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// An Xvfb of the test's own, ended with the test (or with the test process).
class Xvfb {
  public:
    Xvfb() {
        const std::string program = findOnPath("Xvfb");
        if (program.empty()) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
                    "-screen", "0", "320x240x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number once it listens.
        std::string number;
        pollfd pfd{fds[0], POLLIN, 0};
        char ch = 0;
        while (::poll(&pfd, 1, 20000) > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() { stop(); }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool installed() const { return !findOnPath("Xvfb").empty(); }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// A plain client of the display, as another program would be.
class OtherClient {
  public:
    explicit OtherClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        auto* reply = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr);
        if (!reply) return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(reply); ++i)
            if (syms[i] == 0xff61 && print_ == 0)
                print_ =
                    static_cast<xcb_keycode_t>(setup->min_keycode + i / reply->keysyms_per_keycode);
        std::free(reply);
    }
    ~OtherClient() { xcb_disconnect(c_); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool ready() const { return !xcb_connection_has_error(c_) && print_ != 0; }

    // The error code of grabbing Print with the modifiers (0: it worked;
    // XCB_ACCESS: another client holds it).
    int grab(uint16_t modifiers) {
        xcb_generic_error_t* error =
            xcb_request_check(c_, xcb_grab_key_checked(c_, 0, root_, modifiers, print_,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        const int code = error ? error->error_code : 0;
        std::free(error);
        return code;
    }
    void ungrab(uint16_t modifiers = XCB_MOD_MASK_ANY) {
        xcb_ungrab_key(c_, print_, root_, modifiers);
        xcb_aux_sync();
    }
    // Whether a block holds Print with these modifiers: our grab fails with
    // BadAccess; one that worked is let go at once, and only it (a grab of
    // ours with other modifiers stays).
    bool heldByOther(uint16_t modifiers) {
        const int code = grab(modifiers);
        if (code == 0) ungrab(modifiers);
        return code == XCB_ACCESS;
    }

  private:
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_keycode_t print_ = 0;
};

// What a block's listener heard, from the block's thread.
class Heard {
  public:
    PrintKeyBlock::Listener listener() {
        return [this](State s) {
            std::lock_guard<std::mutex> guard(lock_);
            states_.push_back(s);
        };
    }
    int count(State s) const {
        std::lock_guard<std::mutex> guard(lock_);
        int n = 0;
        for (State t : states_) n += t == s;
        return n;
    }
    // How often s was heard, once it has been heard at all or the deadline
    // has passed: the block takes a state before it tells its listener.
    int countOnceHeard(State s) const {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (count(s) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return count(s);
    }

  private:
    mutable std::mutex lock_;
    std::vector<State> states_;
};

bool reaches(const PrintKeyBlock& block, State wanted) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (block.state() != wanted) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class PrintKeyBlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server_.installed()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start";
        other_ = std::make_unique<OtherClient>(server_.display());
        ASSERT_TRUE(other_->ready());
    }

    std::unique_ptr<PrintKeyBlock> makeBlock(Heard* heard = nullptr) {
        PrintKeyBlock::Options options;
        options.display = server_.display();
        options.lockPath = lockPath();
        options.retryInterval = 50ms;
        options.lockPollInterval = 20ms;
        return std::make_unique<PrintKeyBlock>(heard ? heard->listener() : nullptr, options);
    }
    std::string lockPath() const { return (dir_ / "print-key.lock").string(); }

    Xvfb server_;
    test::TempDir dir_;
    std::unique_ptr<OtherClient> other_;
};

TEST_F(PrintKeyBlockTest, TheHolderKeepsEveryScreenshotShortcutFromOtherClients) {
    auto block = makeBlock();
    ASSERT_TRUE(reaches(*block, State::Holding));
    const uint16_t shortcuts[] = {0, XCB_MOD_MASK_1, XCB_MOD_MASK_CONTROL, XCB_MOD_MASK_SHIFT,
                                  XCB_MOD_MASK_4};
    const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                              XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    for (uint16_t shortcut : shortcuts)
        for (uint16_t lock : locks)
            EXPECT_TRUE(other_->heldByOther(shortcut | lock)) << shortcut << " " << lock;
    // A combination no screenshot tool uses stays free.
    EXPECT_FALSE(other_->heldByOther(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT));

    block.reset();
    for (uint16_t shortcut : shortcuts) EXPECT_FALSE(other_->heldByOther(shortcut)) << shortcut;
}

TEST_F(PrintKeyBlockTest, TwoBlocksOfOneProcessHandOverWhenTheHolderGoes) {
    Heard heardFirst, heardSecond;
    auto first = makeBlock(&heardFirst);
    ASSERT_TRUE(reaches(*first, State::Holding));
    // The lock is per open file: a second block of the same process waits.
    auto second = makeBlock(&heardSecond);
    ASSERT_TRUE(reaches(*second, State::Waiting));
    EXPECT_EQ(first->state(), State::Holding);

    first.reset();
    ASSERT_TRUE(reaches(*second, State::Holding));
    EXPECT_TRUE(other_->heldByOther(0));
    EXPECT_EQ(heardSecond.countOnceHeard(State::Waiting), 1);
    EXPECT_EQ(heardSecond.countOnceHeard(State::Holding), 1);
    EXPECT_EQ(heardFirst.count(State::Waiting), 0);
}

TEST_F(PrintKeyBlockTest, ABlockWaitingForAKilledProcessTakesOver) {
    // The holder runs in a child made before this process starts a thread.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ready[0]);
        auto block = makeBlock();
        const char answer = reaches(*block, State::Holding) ? 'H' : 'x';
        (void)!::write(ready[1], &answer, 1);
        while (true) ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    const bool told = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ASSERT_TRUE(told && answer == 'H');

    auto waiting = makeBlock();
    ASSERT_TRUE(reaches(*waiting, State::Waiting));
    EXPECT_TRUE(other_->heldByOther(0));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(reaches(*waiting, State::Holding));
    EXPECT_TRUE(other_->heldByOther(0));
}

TEST_F(PrintKeyBlockTest, AWaitingBlockEndsWithoutDisturbingTheHolder) {
    Heard heardWaiting;
    auto holder = makeBlock();
    ASSERT_TRUE(reaches(*holder, State::Holding));
    {
        auto waiting = makeBlock(&heardWaiting);
        ASSERT_TRUE(reaches(*waiting, State::Waiting));
    }
    EXPECT_EQ(heardWaiting.count(State::Holding), 0);
    EXPECT_EQ(holder->state(), State::Holding);
    EXPECT_TRUE(other_->heldByOther(0));
}

TEST_F(PrintKeyBlockTest, AKeyAnotherProgramHoldsIsReportedOnceAndTakenWhenFree) {
    ASSERT_EQ(other_->grab(0), 0);
    Heard heard;
    auto block = makeBlock(&heard);
    ASSERT_TRUE(reaches(*block, State::TakenElsewhere));
    // Many retries later: still not in force, and said so once. The other
    // shortcuts are never seen held, not even for the moment of a failed
    // attempt: they are probed all along the retries.
    int seenHeld = 0;
    for (const auto end = std::chrono::steady_clock::now() + 500ms;
         std::chrono::steady_clock::now() < end;)
        seenHeld += other_->heldByOther(XCB_MOD_MASK_1) ? 1 : 0;
    EXPECT_EQ(seenHeld, 0);
    EXPECT_EQ(block->state(), State::TakenElsewhere);
    EXPECT_EQ(heard.countOnceHeard(State::TakenElsewhere), 1);

    other_->ungrab();
    ASSERT_TRUE(reaches(*block, State::Holding));
    EXPECT_TRUE(other_->heldByOther(0));
    EXPECT_EQ(heard.countOnceHeard(State::TakenElsewhere), 1);
}

TEST_F(PrintKeyBlockTest, AHolderWhoseDisplayEndsSaysSoAndLetsTheLockGo) {
    Heard heard;
    auto block = makeBlock(&heard);
    ASSERT_TRUE(reaches(*block, State::Holding));
    other_.reset();
    server_.stop();
    ASSERT_TRUE(reaches(*block, State::Unavailable));
    EXPECT_EQ(heard.countOnceHeard(State::Unavailable), 1);
    // Its thread has ended and closed the lock: anyone may take it now.
    const int fd = ::open(lockPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool taken = false;
    for (auto end = std::chrono::steady_clock::now() + kDeadline;
         !taken && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms))
        taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    EXPECT_TRUE(taken);
}

TEST(PrintKeyBlockWithoutServer, IsUnavailableWhereNoDisplayAnswers) {
    test::TempDir dir;
    PrintKeyBlock::Options options;
    options.lockPath = (dir / "print-key.lock").string();
    for (const char* display : {":59999", "not a display"}) {
        options.display = display;
        Heard heard;
        PrintKeyBlock block(heard.listener(), options);
        EXPECT_TRUE(reaches(block, State::Unavailable)) << display;
        EXPECT_EQ(heard.countOnceHeard(State::Unavailable), 1) << display;
    }
}

TEST(PrintKeyBlockLockPath, IsOnePerServerInThePrivateFolder) {
    test::TempDir runtime;
    test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    const std::string zero = PrintKeyBlock::lockPathFor(":0");
    EXPECT_EQ(std::filesystem::path(zero).parent_path().parent_path(), runtime.path());
    // The screen is no other server; another display or host is.
    EXPECT_EQ(PrintKeyBlock::lockPathFor(":0.1"), zero);
    EXPECT_NE(PrintKeyBlock::lockPathFor(":1"), zero);
    EXPECT_NE(PrintKeyBlock::lockPathFor("other/host:0"), zero);
    EXPECT_EQ(std::filesystem::path(PrintKeyBlock::lockPathFor("other/host:0")).parent_path(),
              std::filesystem::path(zero).parent_path());
    EXPECT_EQ(PrintKeyBlock::lockPathFor(""), "");
    EXPECT_EQ(PrintKeyBlock::lockPathFor("no display"), "");
}

}  // namespace
}  // namespace quillon
