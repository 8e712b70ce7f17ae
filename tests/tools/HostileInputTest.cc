// Hostile conditions around the tool: inputs and outputs that are not
// regular files are refused at once; a killed process leaves no copy of a
// document behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

extern char** environ;

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::runCommand;
using test::toolPath;

// A save never turns a device, a FIFO or a folder into a regular file.
TEST(HostileInputTest, OutputsThatAreNotRegularFilesAreNeverReplaced) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir / "link-to-fifo");
    fs::create_directory(dir / "folder");
    const std::string sample = test::samplePdf().string();
    const std::vector<std::vector<std::string>> commands = {
        {"save", sample, "OUT"},
        {"save", sample, "OUT", "--full"},
        {"set-info", sample, "OUT", "Title", "t"},
    };
    for (const char* name : {"fifo", "link-to-fifo", "folder"}) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(name) + " " + command[0] + " " + command.back());
            std::vector<std::string> argv = {"timeout", "60", toolPath()};
            for (const std::string& a : command)
                argv.push_back(a == "OUT" ? (dir / name).string() : a);
            const auto r = runCommand(argv);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-fifo"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));

    // A symbolic link to a regular file is written through and stays.
    test::writeFile(dir / "real.pdf", "old");
    fs::create_symlink("real.pdf", dir / "link.pdf");
    ASSERT_EQ(runCommand({toolPath(), "save", sample, (dir / "link.pdf").string()}).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));
    EXPECT_TRUE(test::readsWithoutErrors(dir / "real.pdf"));
}

// Every command refuses an input that is not a regular file at once: a FIFO
// without a writer is not waited on, a device is not read without end.
TEST(HostileInputTest, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const std::string out = (dir / "out").string();
    const struct {
        std::vector<std::string> argv;  // IN stands for the input
        bool saysWhy;                   // "IN is not a regular file"
    } commands[] = {
        {{"info", "IN"}, true},           {{"show", "IN", "1"}, true},
        {{"save", "IN", out}, true},      {{"set-info", "IN", out, "Title", "t"}, true},
        {{"digest", "md5", "IN"}, false}, {{"base64", "encode", "IN"}, false},
        {{"text", "IN"}, false},          {{"render", "IN", "1", "100", out + ".png"}, false},
    };
    for (const std::string& input :
         {(dir / "fifo").string(), std::string("/dev/zero"), (dir / "folder").string()}) {
        for (const auto& c : commands) {
            SCOPED_TRACE(c.argv[0] + " " + input);
            // A hang shows as the exit code of timeout (124), not as a test
            // that never ends.
            std::vector<std::string> argv = {"timeout", "60", toolPath()};
            for (const std::string& a : c.argv) argv.push_back(a == "IN" ? input : a);
            const auto r = runCommand(argv);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            if (c.saysWhy) {
                EXPECT_NE(r.err.find(input + " is not a regular file"), std::string::npos) << r.err;
            }
        }
    }
    EXPECT_FALSE(fs::exists(out));
}

// A document of many pages whose description fills any pipe.
std::string manyPages(int pages) {
    std::map<int, std::string> objects;
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        objects[3 + i] = "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]>>";
        kids += std::to_string(3 + i) + " 0 R ";
    }
    objects[1] = "<</Type /Catalog /Pages 2 0 R>>";
    objects[2] = "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + ">>";
    return test::makeNumberedPdf(objects);
}

// The regular files anywhere below a folder.
std::vector<fs::path> filesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory()) files.push_back(entry.path());
    return files;
}

// The private copy of an open document has no name, so a process killed
// while it works leaves nothing of a (possibly confidential) document in the
// temporary folder.
TEST(HostileInputTest, AKilledInfoLeavesNoCopyBehind) {
    test::TempDir dir;
    const fs::path big = dir / "big.pdf";
    test::writeFile(big, manyPages(5000));
    fs::create_directory(dir / "runtime");
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "runtime").string());

    // Standard output is a pipe that is read only until the page count
    // shows: the document is open then, and the tool stays blocked writing
    // its pages (far more than a pipe holds) until it is killed.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const std::string tool = toolPath();
    const std::string file = big.string();
    std::vector<char*> args = {const_cast<char*>(tool.c_str()), const_cast<char*>("info"),
                               const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ASSERT_EQ(spawned, 0);
    std::string seen;
    char buf[4096];
    while (seen.find("\npages: ") == std::string::npos) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    const bool stillWorking = waitpid(pid, &status, WNOHANG) == 0;
    if (stillWorking) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(out[0]);
    ASSERT_NE(seen.find("\npages: 5000\n"), std::string::npos) << seen.substr(0, 400);
    ASSERT_TRUE(stillWorking) << "the tool ended before it could be killed";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(filesBelow(dir / "runtime"), std::vector<fs::path>{});
}

}  // namespace
}  // namespace quillon
