/*
 * Tests the desktop openers against a fake xdg-open placed first on PATH, which records each run's
 * arguments, so a test can compare what reached the opener with what was passed. A FakeOpener must
 * exist before the call being tested, since it also points XDG_RUNTIME_DIR at its own folder. Runs
 * may finish after the call returns, so runs(n) polls until n records appear. Each passing test
 * then waits for no unreaped children, which fails if the opener's process is left as a zombie.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Folders.h"
#include "platform/UrlOpener.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using quillon::test::ScopedEnv;

// A stand-in desktop opener first on PATH: each run writes its argument
// count and arguments, NUL-separated, into a file of its own.
class FakeOpener {
  public:
    // Members start in declaration order, so dir_ exists before bin_ and out_ are built from it;
    // bin_ goes ahead of the old PATH, and an unset PATH counts as empty.
    FakeOpener()
        : bin_(dir_ / "bin"),
          out_(dir_ / "out"),
          path_("PATH", bin_.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")),
          runtime_("XDG_RUNTIME_DIR", dir_.path().string()) {
        fs::create_directories(bin_);
        fs::create_directories(out_);
        fs::path script = bin_ / "xdg-open";
        // Each run writes to run.<its shell PID>.part and then renames it, so runs() never reads
        // half a record; printf ends the count and every argument with a NUL.
        quillon::test::writeFile(script,
                                 "#!/bin/sh\n"
                                 "out='" +
                                     out_.string() +
                                     "'/run.$$\n"
                                     "printf '%s\\0' \"$#\" \"$@\" > \"$out.part\"\n"
                                     "/bin/mv \"$out.part\" \"$out\"\n");
        // Without the execute bit, a PATH lookup would pass over the script.
        chmod(script.c_str(), 0755);
    }

    // Waits (bounded) for `count` finished runs and returns their argument
    // lists, count first.
    std::multiset<std::vector<std::string>> runs(size_t count) {
        // Every pass rebuilds the result from scratch; on timeout the partial set is returned, so
        // the caller's EXPECT_EQ shows what is missing.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::multiset<std::vector<std::string>> result;
        while (std::chrono::steady_clock::now() < deadline) {
            result.clear();
            for (const auto& entry : fs::directory_iterator(out_)) {
                if (entry.path().extension() == ".part") continue;
                std::string bytes = quillon::test::readFile(entry.path());
                std::vector<std::string> args;
                size_t start = 0;
                // Every field ends in a NUL, so splitting at each NUL leaves no empty field at the
                // end; for one URL, the record "1\0url\0" gives {"1", url}.
                for (size_t end; (end = bytes.find('\0', start)) != std::string::npos;
                     start = end + 1)
                    args.push_back(bytes.substr(start, end - start));
                result.insert(args);
            }
            if (result.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return result;
    }

  private:
    quillon::test::TempDir dir_;
    fs::path bin_;
    fs::path out_;
    ScopedEnv path_;
    ScopedEnv runtime_;
};

// Children of this process that have ended but were not reaped.
int zombieChildren() {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    while (dirent* e = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The command name sits in parentheses and may itself hold ')' or spaces, so the last ')'
        // marks where the state and parent PID begin.
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && state == 'Z' &&
            ppid == getpid())
            ++count;
    }
    closedir(proc);
    return count;
}

// A child that has just exited may not be reaped yet, so the check polls for up to 20 seconds
// before giving up.
int waitForNoZombies() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int zombies = zombieChildren();
    while (zombies > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        zombies = zombieChildren();
    }
    return zombies;
}

TEST(OpenUrlInDesktop, RefusesAnythingButWebAddresses) {
    FakeOpener opener;
    const char* refused[] = {
        "",
        "ftp://example.test/",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "/etc/passwd",
        "--help",
        "-x http://example.test/",
        " http://example.test/",
        "http:/example.test/",
        "httpx://example.test/",
        "http://example.test/\nsecond-line",
        "https://example.test/\r",
        "http://example.test/\x1b[0m",
        "http://example.test/\x7f",
        "mailto:someone@example.test",
    };
    // The opener is installed here, so a false result means the address was refused, not that no
    // opener was found.
    for (const char* url : refused) EXPECT_FALSE(quillon::openUrlInDesktop(url)) << url;
    EXPECT_FALSE(quillon::openUrlInDesktop(std::string("http://a\0b", 10)));
}

TEST(OpenUrlInDesktop, PassesTheAddressAsOneArgumentWithoutAShell) {
    FakeOpener opener;
    const std::vector<std::string> urls = {
        "http://example.test/plain",
        "HTTPS://Example.test/a b;touch pwned;'\"$(id)`id`|&<>*?",
        "hTtP://example.test/?q=1&r=2#frag",
    };
    for (const std::string& url : urls) EXPECT_TRUE(quillon::openUrlInDesktop(url)) << url;
    std::multiset<std::vector<std::string>> expected;
    for (const std::string& url : urls) expected.insert({"1", url});
    // Each record must be exactly {"1", url}: the spaces, quotes and shell characters arrive as
    // one unchanged argument, and no "pwned" file appears in the working folder.
    EXPECT_EQ(opener.runs(urls.size()), expected);
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_EQ(waitForNoZombies(), 0);
}

TEST(OpenUrlInDesktop, FailsWhenNoOpenerIsInstalled) {
    quillon::test::TempDir empty;
    // PATH names only an empty folder, so no xdg-open can be found even for a valid address.
    ScopedEnv path("PATH", empty.path().string());
    EXPECT_FALSE(quillon::openUrlInDesktop("http://example.test/"));
}

TEST(OpenPrivateFileInDesktop, OpensOnlyOurOwnTemporaryFiles) {
    FakeOpener opener;  // also points the private folder into its own folder
    std::string folder = quillon::privateTempFolder();
    ASSERT_FALSE(folder.empty());
    quillon::test::TempDir outside;
    quillon::test::writeFile(outside / "page.htm", "<p>outside</p>");
    quillon::test::writeFile(fs::path(folder) / "page one;x.htm", "<p>ours</p>");
    fs::create_directory(fs::path(folder) / "sub");
    quillon::test::writeFile(fs::path(folder) / "sub" / "deeper.htm", "x");
    fs::create_symlink(outside / "page.htm", fs::path(folder) / "link.htm");

    // Rejected paths include relative ones, paths outside the folder, a ".." escape, a symlink
    // inside the folder, a missing file, a subfolder, a file in a subfolder, the folder itself,
    // and a trailing newline.
    const std::string refused[] = {
        "",
        "relative.htm",
        (outside / "page.htm").string(),
        folder + "/../" + fs::path(outside.path()).filename().string() + "/page.htm",
        folder + "/link.htm",
        folder + "/missing.htm",
        folder + "/sub",
        folder + "/sub/deeper.htm",
        folder,
        folder + "/page one;x.htm\n",
    };
    for (const std::string& path : refused)
        EXPECT_FALSE(quillon::openPrivateFileInDesktop(path)) << path;

    // The space and semicolon in the name must reach the opener unchanged, as the single argument.
    std::string ours = folder + "/page one;x.htm";
    EXPECT_TRUE(quillon::openPrivateFileInDesktop(ours));
    std::multiset<std::vector<std::string>> expected = {{"1", ours}};
    EXPECT_EQ(opener.runs(1), expected);
    EXPECT_EQ(waitForNoZombies(), 0);
}

}  // namespace
