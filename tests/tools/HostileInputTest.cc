// Saving and opening hostile files with the tool: a save either writes
// everything it was given or nothing, and what it writes reads without
// errors in qpdf and pdfinfo; inputs and outputs that are not regular files
// are refused at once; a killed process leaves no copy of a document behind.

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

fs::path hostile(const std::string& name) {
    return test::fixtures() / ("hostile-" + name + ".pdf");
}

// The decoded data of one stream object, as qpdf reads it.
std::string qpdfStreamData(const fs::path& file, int num) {
    return test::qpdfShowObject(file, num, {"--filtered-stream-data"}).out;
}

// The value of the last "/Size" in a file (the newest trailer's).
int lastSize(const std::string& bytes) {
    const size_t at = bytes.rfind("/Size");
    return at == std::string::npos ? -1 : std::atoi(bytes.c_str() + at + 5);
}

// "NUM KIND, " for every object qpdf finds in a file (numbers it lists as
// null, which is how it shows free ones, left out).
std::string objectKinds(const fs::path& file) {
    std::istringstream lines(test::qpdfObjectSummary(file));
    std::string line, kinds;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string num, kind;
        words >> num >> kind;
        kinds += num + " " + kind + ", ";
    }
    return kinds;
}

// Every page at a low resolution, as pdftoppm draws them.
std::vector<std::string> pagePixels(const fs::path& file, int pages) {
    std::vector<std::string> out;
    for (int n = 1; n <= pages; ++n) out.push_back(test::pdftoppmPage(file, n, 18).pixels);
    return out;
}

// A rewrite either holds every object the document refers to, or is not
// written at all: the catalog, the page tree and what they lead to must be
// readable. Faults our reader can read past (as qpdf does) are rewritten;
// an object that nothing refers to and that cannot be read is left out.
TEST(HostileInputTest, FullRewriteWritesEveryObjectOrNothing) {
    struct Case {
        const char* name;
        bool rewritten;
        bool opens;  // quillon info reads the document
    };
    const Case cases[] = {
        {"header-bad-version", true, true},
        {"header-missing", true, true},
        {"header-late", true, true},
        {"offsets-from-first-byte", true, true},
        {"catalog-no-type", true, true},
        {"stream-length-long", true, true},
        {"stream-length-short", true, true},
        {"stream-length-missing", true, true},
        {"byte-missing-before-objects", true, true},
        {"orphan-unreadable", true, true},
        // The document opens without pages, but a page tree without kids
        // is no page tree to write.
        {"pages-no-kids", false, true},
        {"pages-no-count", false, false},
        {"byte-missing-in-catalog", false, false},
        // The page tree names a page that cannot be read.
        {"page-unreadable", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = hostile(c.name);
        test::TempDir dir;
        const fs::path out = dir / "full.pdf";
        test::writeFile(out, "old target");
        const auto r = runCommand({toolPath(), "save", "--full", in.string(), out.string()});
        const auto info = runCommand({toolPath(), "info", in.string()});
        EXPECT_EQ(info.exitCode, c.opens ? 0 : 1) << info.err;
        if (!c.opens) {
            EXPECT_NE(info.err.find("has no readable catalog"), std::string::npos) << info.err;
        }
        if (!c.rewritten) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("cannot be rewritten"), std::string::npos) << r.err;
            EXPECT_EQ(readFile(out), "old target");
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                      1)
                << "nothing else was written";
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(test::readsWithoutErrors(out));
        EXPECT_EQ(test::pdfinfoField(out, "Pages"), "1");
        EXPECT_EQ(qpdfStreamData(out, 4), "0 0 m 100 100 l S");
        // Objects 1 to 5 as qpdf finds them, nothing more: no null stands in
        // for an object that could not be read.
        EXPECT_EQ(objectKinds(out), "1 dict, 2 dict, 3 dict, 4 stream, 5 dict, ");
        EXPECT_EQ(readFile(out).find(" obj null"), std::string::npos);
    }
}

// A linearized file is rewritten as a plain one: its old linearization
// dictionary and hint streams would describe a layout that no longer holds.
TEST(HostileInputTest, LinearizedFilesAreRewrittenPlain) {
    const struct {
        const char* name;
        int pages;
    } cases[] = {
        {"xref-linearized.pdf", 1},
        {"xref-linearized-objstm.pdf", 1},
        {"xref-linearized-pages.pdf", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = test::fixtures() / c.name;
        ASSERT_TRUE(test::readsWithoutErrors(in));
        ASSERT_EQ(test::pdfinfoField(in, "Optimized"), "yes");
        test::TempDir dir;
        const fs::path full = dir / "full.pdf";
        const auto r = runCommand({toolPath(), "save", "--full", in.string(), full.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(test::readsWithoutErrors(full));
        EXPECT_EQ(readFile(full).find("/Linearized"), std::string::npos);
        EXPECT_EQ(test::pdfinfoField(full, "Optimized"), "no");
        EXPECT_EQ(test::pdfinfoField(full, "Pages"), std::to_string(c.pages));
        EXPECT_EQ(pagePixels(full, c.pages), pagePixels(in, c.pages));
        // An update appended to the linearized file reads cleanly as well.
        const fs::path updated = dir / "updated.pdf";
        ASSERT_EQ(runCommand({toolPath(), "set-info", in.string(), updated.string(), "Title", "t"})
                      .exitCode,
                  0);
        EXPECT_TRUE(test::readsWithoutErrors(updated));
    }
}

// An object that refers to a number the file never lists must not raise the
// "Size" of an update: it stays one more than the highest number listed.
TEST(HostileInputTest, UpdateSizeCountsTheObjectsTheFileHolds) {
    const fs::path in = hostile("dangling-reference");
    ASSERT_TRUE(test::readsWithoutErrors(in));
    const struct {
        const char* name;
        std::vector<std::string> argv;
        int size;
    } cases[] = {
        {"table", {"set-info", "IN", "OUT", "Title", "changed"}, 6},
        // The new cross-reference stream is object 6.
        {"stream", {"save", "IN", "OUT", "--xref-stream"}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path out = dir / "out.pdf";
        std::vector<std::string> argv = {toolPath()};
        for (const std::string& a : c.argv)
            argv.push_back(a == "IN" ? in.string() : a == "OUT" ? out.string() : a);
        const auto r = runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(test::readsWithoutErrors(out));
        EXPECT_EQ(lastSize(readFile(out)), c.size);
    }
}

// Bytes before the header belong to the file: a copy with an update keeps
// them, so the file as it was stays a prefix of the new one (what a seal
// over the whole file needs), and offsets keep counting from the header.
TEST(HostileInputTest, CopyKeepsTheBytesBeforeTheHeader) {
    const fs::path in = hostile("junk-before-header");
    ASSERT_TRUE(test::readsWithoutErrors(in));
    test::TempDir dir;
    const fs::path copy = dir / "copy.pdf";
    std::string previous = readFile(in);
    ASSERT_NE(previous.compare(0, 5, "%PDF-"), 0) << "the fixture starts with junk";
    const struct {
        fs::path source;
        const char* title;
    } saves[] = {{in, "copied"}, {copy, "in place"}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.title);
        const auto r = runCommand(
            {toolPath(), "set-info", save.source.string(), copy.string(), "Title", save.title});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string now = readFile(copy);
        ASSERT_GT(now.size(), previous.size());
        EXPECT_EQ(now.compare(0, previous.size(), previous), 0) << "the old file is a prefix";
        EXPECT_TRUE(test::readsWithoutErrors(copy));
        EXPECT_EQ(test::pdfinfoField(copy, "Title"), save.title);
        previous = now;
    }
}

// Whether our reader had to repair a file's cross-reference data to read
// every object it lists. Offsets count from the header, as the document
// counts them.
bool neededRepair(const fs::path& file) {
    const std::string bytes = readFile(file);
    const size_t header = bytes.find("%PDF-");
    auto xref = test::openXRef(header < 1024 ? bytes.substr(header) : bytes);
    for (int num = 1; num < xref->getNumEntries(); ++num) xref->fetch(num);
    return xref->wasRepaired();
}

// Whether every object that the file's cross-reference data places in the
// file, as qpdf reads that data, starts right at its offset (counted from
// the header): what a reader that does not repair needs.
::testing::AssertionResult offsetsHold(const fs::path& file) {
    const std::string bytes = readFile(file);
    const size_t found = bytes.find("%PDF-");
    const size_t header = found < 1024 ? found : 0;
    const auto r = runCommand({"qpdf", "--show-xref", file.string()});
    if (r.exitCode != 0) return ::testing::AssertionFailure() << r.err;
    std::istringstream lines(r.out);
    std::string line;
    int placed = 0;
    while (std::getline(lines, line)) {
        int num = 0, gen = 0;
        long long offset = 0;
        if (std::sscanf(line.c_str(), "%d/%d: uncompressed; offset = %lld", &num, &gen, &offset) !=
            3)
            continue;
        ++placed;
        const std::string head = std::to_string(num) + " " + std::to_string(gen) + " obj";
        if (bytes.compare(header + static_cast<size_t>(offset), head.size(), head) != 0)
            return ::testing::AssertionFailure() << line;
    }
    if (placed == 0) return ::testing::AssertionFailure() << "no objects in " << r.out;
    return ::testing::AssertionSuccess();
}

// An update of a file that opened only through repair keeps the file's
// bytes (so seals over them hold) and still reads without repair: its
// section says where every object is. So does a second update, made in
// place over the first.
TEST(HostileInputTest, UpdatesOfRepairedFilesReadWithoutRepair) {
    test::TempDir dir;
    // Object streams and a cross-reference stream, all one byte further
    // than the file says.
    std::string objStm = readFile(test::fixtures() / "xref-objstm.pdf");
    objStm.erase(objStm.find("\n%") + 2, 1);
    test::writeFile(dir / "objstm-shifted.pdf", objStm);
    const std::vector<std::string> setInfo = {"set-info", "IN", "OUT", "Title", "t"};
    const struct {
        const char* what;
        fs::path in;
        std::vector<std::string> argv;  // IN and OUT stand for the files
    } cases[] = {
        {"offsets one too far", hostile("byte-missing-before-objects"), setInfo},
        {"as a stream",
         hostile("byte-missing-before-objects"),
         {"save", "IN", "OUT", "--xref-stream"}},
        {"offsets from the first byte", hostile("offsets-from-first-byte"), setInfo},
        {"offsets before their objects", test::fixtures() / "xref-offsets-before.pdf", setInfo},
        {"startxref off", test::fixtures() / "xref-bad-startxref.pdf", setInfo},
        {"an entry that leads nowhere", hostile("orphan-unreadable"), setInfo},
        {"object streams", dir / "objstm-shifted.pdf", setInfo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(neededRepair(c.in)) << "the input exercises repair";
        const fs::path out = dir / "out.pdf";
        fs::remove(out);
        std::string previous = readFile(c.in);
        for (const fs::path& source : {c.in, out}) {
            SCOPED_TRACE(source == out ? "in place" : "copied");
            std::vector<std::string> argv = {toolPath()};
            for (const std::string& a : c.argv)
                argv.push_back(a == "IN" ? source.string() : a == "OUT" ? out.string() : a);
            const auto r = runCommand(argv);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string now = readFile(out);
            ASSERT_GT(now.size(), previous.size());
            EXPECT_EQ(now.compare(0, previous.size(), previous), 0) << "the old file is a prefix";
            EXPECT_TRUE(test::readsWithoutErrors(out));
            EXPECT_TRUE(offsetsHold(out));
            EXPECT_EQ(test::pdfinfoField(out, "Pages"), "1");
            previous = now;
        }
    }
}

// A stream whose Length is wrong or missing is written anew by an update,
// with the length it was read with: the original bytes stay as they were,
// and readers that trust a Length (qpdf warns otherwise) read the update as
// we do. A second update over the first has nothing left to mend.
TEST(HostileInputTest, UpdatesWriteStreamsWithWrongLengthsAnew) {
    test::TempDir dir;
    for (const char* name : {"stream-length-long", "stream-length-short", "stream-length-missing"}) {
        SCOPED_TRACE(name);
        const fs::path in = hostile(name);
        const std::string original = readFile(in);
        const fs::path once = dir / "once.pdf", twice = dir / "twice.pdf";
        for (const auto& [from, to] : {std::pair{in, once}, std::pair{once, twice}}) {
            const auto r = runCommand(
                {toolPath(), "set-info", from.string(), to.string(), "Title", to.stem().string()});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(test::readsWithoutErrors(to));
        }
        const std::string written = readFile(twice);
        EXPECT_EQ(written.compare(0, original.size(), original), 0) << "the old file is a prefix";
        // The end of line before "endstream" is the one byte readers take
        // differently when they must look for the end.
        auto data = [](const fs::path& file) {
            std::string d = qpdfStreamData(file, 4);
            while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
            return d;
        };
        EXPECT_EQ(data(twice), data(in));
        EXPECT_FALSE(data(in).empty());
    }
}

// A file whose cross-reference stream is not where "startxref" says (a few
// bytes off either way, or nowhere near) reads in full: its pages draw and
// give their text as the file read right does, though the library that draws
// them cannot find that stream itself.
TEST(HostileInputTest, PagesOfAMisplacedCrossReferenceStreamDrawAsTheyRead) {
    test::TempDir dir;
    const fs::path right = test::fixtures() / "xref-objstm-flate.pdf";
    const std::string bytes = readFile(right);
    const size_t keyword = bytes.rfind("startxref");
    ASSERT_NE(keyword, std::string::npos);
    const size_t digits = bytes.find_first_of("0123456789", keyword);
    const size_t digitsEnd = bytes.find_first_not_of("0123456789", digits);
    const long long offset = std::stoll(bytes.substr(digits, digitsEnd - digits));
    auto drawn = [&](const fs::path& file) {
        const fs::path png = dir / "page.png";
        fs::remove(png);
        const auto r = runCommand({toolPath(), "render", file.string(), "1", "50", png.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readFile(png);
    };
    auto text = [&](const fs::path& file) {
        const auto r = runCommand({toolPath(), "text", file.string(), "1"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    const std::string rightText = text(right);
    const std::string rightPixels = drawn(right);
    ASSERT_FALSE(rightText.empty());
    for (const long long shift : {1LL, 2LL, -2LL, 7LL, 100000LL}) {
        SCOPED_TRACE(shift);
        const fs::path off = dir / "off.pdf";
        test::writeFile(off, bytes.substr(0, digits) + std::to_string(offset + shift) +
                                 bytes.substr(digitsEnd));
        ASSERT_TRUE(neededRepair(off));
        EXPECT_EQ(text(off), rightText);
        EXPECT_EQ(drawn(off), rightPixels);
    }
}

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
        {{"info", "IN"}, true},          {{"show", "IN", "1"}, true},
        {{"save", "IN", out}, true},     {{"set-info", "IN", out, "Title", "t"}, true},
        {{"digest", "md5", "IN"}, true}, {{"base64", "encode", "IN"}, true},
        {{"text", "IN"}, false},         {{"render", "IN", "1", "100", out + ".png"}, false},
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
