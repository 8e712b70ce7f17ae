// The tool under hostile input and a hostile environment: an output that is
// one of the inputs, encrypted documents opened without the right password,
// a file-size limit that stops a write half-way, pages that ask for far more
// work than their size says (tests/fixtures/make_hostile_fixtures.py).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::runCommand;
using test::toolPath;

// `argv` with every "IN" replaced by in and every "OUT" by out.
std::vector<std::string> filled(std::vector<std::string> argv, const fs::path& in,
                                const fs::path& out) {
    for (std::string& a : argv) {
        if (a == "IN") a = in.string();
        if (a == "OUT") a = out.string();
    }
    return argv;
}

TEST(HostileInputTool, AnOutputThatIsTheInputIsRefused) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    fs::copy_file(test::samplePdf(), in);
    const std::string original = test::readFile(in);
    fs::create_symlink(in, dir / "link.pdf");
    fs::create_hard_link(in, dir / "hard.pdf");
    fs::create_directory(dir / "sub");
    struct Case {
        const char* what;
        fs::path out;
    } cases[] = {
        {"the same path", in},
        {"a symbolic link to it", dir / "link.pdf"},
        {"another path through a folder", dir / "sub" / ".." / "in.pdf"},
        {"a hard link to it", dir / "hard.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r =
            runCommand(filled({toolPath(), "render", "IN", "1", "50", "OUT"}, in, c.out));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
        EXPECT_EQ(test::readFile(in), original);
        EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    }
    // A new file, and an existing file that is not the input, are written.
    for (const fs::path& out : {dir / "new.png", dir / "new.png"}) {
        const auto r = runCommand(filled({toolPath(), "render", "IN", "1", "50", "OUT"}, in, out));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(test::readFile(out).substr(1, 3), "PNG");
    }
}

// Every command that opens a document takes --password; no password and a
// wrong one fail with the same clear words (standard input is closed, so a
// prompt is cancelled), the right one works.
TEST(HostileInputTool, EveryCommandTakesAPasswordAndSaysWhenItIsWrong) {
    test::TempDir dir;
    const struct {
        const char* what;
        std::vector<std::string> encryption;
    } methods[] = {
        {"RC4", {"user", "owner", "128", "--use-aes=n"}},
        {"AES", {"user", "owner", "128", "--use-aes=y"}},
        {"AES with object streams", {"user", "owner", "128", "--use-aes=y"}},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"info", "IN"},
        {"render", "IN", "1", "50", "OUT"},
        {"text", "IN"},
        {"save", "IN", "OUT"},
        {"set-info", "IN", "OUT", "Title", "x"},
        {"show", "IN", "1"},
        {"pages", "IN", "OUT", "--insert-blank", "1"},
        {"watermark", "IN", "OUT", "Draft"},
    };
    for (const auto& method : methods) {
        const fs::path in = dir / "in.pdf";
        const std::vector<std::string> write =
            std::string(method.what).find("object streams") != std::string::npos
                ? std::vector<std::string>{"--object-streams=generate"}
                : std::vector<std::string>{};
        const auto made = test::qpdfEncrypt(test::samplePdf(), in, method.encryption, write);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        for (const auto& command : commands) {
            for (const char* password : {"", "wrong", "user"}) {
                SCOPED_TRACE(std::string(method.what) + ", " + command[0] + ", password '" +
                             password + "'");
                const fs::path out = dir / (command[0] == "render" ? "out.png" : "out.pdf");
                std::vector<std::string> argv = {toolPath()};
                const auto words = filled(command, in, out);
                argv.insert(argv.end(), words.begin(), words.end());
                if (*password) argv.insert(argv.end(), {"--password", password});
                const auto r = runCommand(argv);
                if (std::string(password) == "user") {
                    EXPECT_EQ(r.exitCode, 0) << r.err;
                } else {
                    EXPECT_EQ(r.exitCode, 1) << r.err;
                    EXPECT_NE(r.err.find("wrong or missing password"), std::string::npos) << r.err;
                    EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
                    EXPECT_FALSE(fs::exists(out));
                }
                fs::remove(out);
            }
        }
    }
}

// Under a file-size limit a write fails like any other: a message and an
// exit code, no signal, and nothing half-written left behind. The tool is
// started with the signal's default action, as from a shell.
TEST(HostileInputTool, AFileSizeLimitFailsTheWriteCleanly) {
    test::TempDir dir;
    const struct {
        const char* what;
        std::vector<std::string> argv;
        fs::path out;
        rlim_t limit;  // render copies the input to a temporary file first
        bool saysWhy;  // the document saves name the system's reason
    } cases[] = {
        {"render", {"render", "IN", "1", "100", "OUT"}, dir / "page.png", 2000, false},
        {"save --full", {"save", "IN", "OUT", "--full"}, dir / "copy.pdf", 300, true},
        {"set-info", {"set-info", "IN", "OUT", "Title", "x"}, dir / "titled.pdf", 300, true},
        // Edits read a copy of the input first: room for it, not for the update.
        {"pages",
         {"pages", "IN", "OUT", "--insert-blank", "1"},
         dir / "paged.pdf",
         static_cast<rlim_t>(fs::file_size(test::samplePdf())) + 20,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = {toolPath()};
        const auto words = filled(c.argv, test::samplePdf(), c.out);
        argv.insert(argv.end(), words.begin(), words.end());
        // The child answers the tool's exit code, or 99 when the tool said
        // nothing about the failed write.
        const int code = test::inSizeLimitedChild(c.limit, [&](test::FileSizeLimit&) {
            signal(SIGXFSZ, SIG_DFL);
            const auto r = runCommand(argv);
            const bool said = r.err.find(c.out.string()) != std::string::npos &&
                              (!c.saysWhy || r.err.find(std::strerror(EFBIG)) != std::string::npos);
            return said ? r.exitCode : 99;
        });
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(fs::exists(c.out));
    }
}

// The largest resident set of any child this process has waited for, in
// bytes.
int64_t childrensPeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// Without bounds these pages kept render and text busy for minutes while
// they grew past two gigabytes; now they fail with the reason, in bounded
// memory.
TEST(HostileInputTool, PagesThatAskForTooMuchWorkFailInBoundedMemory) {
    test::TempDir dir;
    const auto made = runCommand(
        {"python3", (test::sourceDir() / "tests/fixtures/make_hostile_fixtures.py").string(),
         dir.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // Far below what the unbounded pages reached, far above what the tool
    // needs for a page (sanitizer builds included).
    constexpr int64_t kPeakMemory = int64_t{1} << 30;
    ASSERT_LT(childrensPeakMemory(), kPeakMemory);
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"bomb-flate-content.pdf", "a stream (object 4) decodes to more than"},
        {"bomb-flate-font.pdf", "a stream (object 6) decodes to more than"},
        {"widgets-sharing-one-field.pdf", "drawing operations"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"render", "IN", "1", "100", "OUT"},
              std::vector<std::string>{"text", "IN"}}) {
            SCOPED_TRACE(std::string(c.file) + ", " + command[0] + " " + command.back());
            std::vector<std::string> argv = {toolPath()};
            const auto words = filled(command, dir / c.file, dir / "page.png");
            argv.insert(argv.end(), words.begin(), words.end());
            const auto r = runCommand(argv);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find("was stopped: "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty());
            EXPECT_FALSE(fs::exists(dir / "page.png"));
            EXPECT_LT(childrensPeakMemory(), kPeakMemory);
        }
    }
}

}  // namespace
}  // namespace quillon
