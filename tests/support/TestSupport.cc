/*
 * Implements the helpers that the test suites share. runCommand starts a program directly, with
 * its three standard streams on pipes, and gathers its output without stalling the child. The
 * Python scripts that make the fixtures run through runCommand into a TempDir. That folder is a
 * function-local static, so it is made on first use and removed when the process exits. The
 * remaining helpers read and write whole files, call zlib directly, and compare text and RGB
 * pixels.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/base/GString.h"

extern char** environ;

namespace quillon::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer must be writable.
    // A failure throws, so no test is ever handed an empty path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The child closes every original pipe end once it has duplicated them. If it kept its own
    // copy of inPipe[1], its standard input would never reach end of file.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks args[0] up on PATH. A nonzero rc means nothing was started.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends of the pipes, so the output pipes report end of file once
    // the child has exited.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    CommandResult result;
    // exitCode stays -1 here, and err names the program that could not start.
    if (rc != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = "cannot start " + argv[0];
        return result;
    }
    // Feed standard input and drain both outputs together so that no pipe
    // fills up and stalls the child.
    size_t written = 0;
    int inFd = inPipe[1];
    // A nonblocking write hands over only what fits in the pipe, so the loop keeps draining the
    // outputs instead of blocking on a large input.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
    // With no input, the pipe is closed at once, so the child reads end of file straight away.
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    char buf[65536];
    while (outOpen || errOpen || inFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        // A timeout of -1 waits without limit. EINTR leads to another poll. Any other error ends
        // the loop and keeps what was collected.
        if (poll(fds, n, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == inFd) {
                ssize_t w = write(inFd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // A failed write, for example when the child has closed its standard input, gives
                // up the rest of the input.
                if (w < 0 || written == input.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            ssize_t r = read(fds[i].fd, buf, sizeof buf);
            bool isOut = fds[i].fd == outPipe[0];
            // End of file or a read error closes that output for the loop.
            if (r <= 0) {
                (isOut ? outOpen : errOpen) = false;
            } else {
                (isOut ? result.out : result.err).append(buf, static_cast<size_t>(r));
            }
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports 128 plus the signal number, as shells do: SIGKILL (9)
    // gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer returned by getenv may not
    // outlive that change.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    // Only the name pointer is stored, so the string passed to the constructor must outlive this
    // object.
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

std::string toolPath() {
    const char* p = std::getenv("QUILLON_TOOL");
    // The environment variable overrides the path that was compiled in.
    return p ? p : QUILLON_TOOL_PATH;
}

std::filesystem::path sourceDir() {
    const char* p = std::getenv("QUILLON_SOURCE_DIR");
    return p ? p : QUILLON_SOURCE_DIR_PATH;
}

std::filesystem::path samplePdf() {
    return sourceDir() / "resources/samples/sample.pdf";
}

const std::filesystem::path& fixtures() {
    static TempDir dir;
    // If the script fails, the throw leaves `made` uninitialised, and the next call runs the
    // script again. The folder itself is made only once.
    static const bool made = [] {
        CommandResult r =
            runCommand({"python3", (sourceDir() / "tests/fixtures/make_fixtures.py").string(),
                        dir.path().string(), samplePdf().string()});
        if (r.exitCode != 0) throw std::runtime_error("making the fixtures failed: " + r.err);
        return true;
    }();
    (void)made;
    return dir.path();
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // For an unreadable file, nothing is copied, so the result is an empty string.
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool isDigitGroups(const std::string& text, char separator, int count, int minDigits, int maxDigits,
                   bool hex) {
    // Only uppercase A to F count as hex digits.
    auto isDigit = [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && c >= 'A' && c <= 'F');
    };
    int groups = 0;
    size_t at = 0;
    // Example: "1.22.3" with '.', count 3, and 1 to 2 digits gives runs of 1, 2 and 1. After the
    // third run the end of the text is reached with groups == 3, so the result is true. "1.2."
    // ends on an empty run, which fails whenever minDigits is 1 or more.
    for (;;) {
        const size_t start = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        const size_t run = at - start;
        if (run < static_cast<size_t>(minDigits) || run > static_cast<size_t>(maxDigits))
            return false;
        ++groups;
        if (at == text.size()) return groups == count;
        // Any other character, or a separator after the count-th group, rejects the text.
        if (text[at] != separator || groups == count) return false;
        ++at;
    }
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    // operator>> splits on any whitespace, so runs of blanks and line breaks both act as one
    // separator.
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string zlibDeflated(const std::string& bytes, int level) {
    // compressBound gives the worst-case size. compress2 then writes a zlib header and an Adler-32
    // trailer and sets size to the real length.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    // A failure is a nonfatal test failure, and the output is still returned.
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

std::string zlibInflatedBeforeDamage(const std::string& bytes) {
    if (bytes.size() < 2) return {};
    z_stream z{};
    // Negative window bits select raw inflate. The 2-byte zlib header is skipped first, and the
    // Adler-32 trailer is never checked.
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    std::string body = bytes.substr(2), out;
    z.next_in = reinterpret_cast<Bytef*>(body.data());
    z.avail_in = static_cast<uInt>(body.size());
    char block[4096];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Each block is kept even when inflate then reports an error. The loop ends at the
        // stream's end, on an error, or when a call produced nothing.
        out.append(block, sizeof block - z.avail_out);
        if (rc != Z_OK || z.avail_out == sizeof block) break;
    }
    inflateEnd(&z);
    return out;
}

std::string bytesOf(const GString* s) {
    // Taking the length from getLength keeps embedded NULs.
    return s ? std::string(s->getCString(), static_cast<size_t>(s->getLength())) : std::string();
}

std::filesystem::path realWorldDir() {
    const char* env = std::getenv("QUILLON_REALWORLD_DIR");
    // An empty variable counts as unset.
    std::filesystem::path dir = env && *env ? std::filesystem::path(env) : "build/realworld";
    if (dir.is_relative()) dir = sourceDir() / dir;
    return dir / "pdf";
}

std::vector<std::filesystem::path> realWorldFiles(const std::string& variant) {
    static const std::vector<std::string> kVariants = {"objstm", "linearized", "encrypted",
                                                       "encrypted-rc4"};
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(realWorldDir(), ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
        const std::string stem = e.path().stem().string();
        std::string found;
        for (const auto& v : kVariants)
            if (stem.size() > v.size() &&
                stem.compare(stem.size() - v.size() - 1, std::string::npos, "." + v) == 0)
                found = v;
        if (found == variant) files.push_back(e.path());
    }
    // Directory order is unspecified, so sorting keeps the results stable. A missing folder sets
    // ec and yields no files.
    std::sort(files.begin(), files.end());
    return files;
}

PixelBox differingPixels(const std::string& a, const std::string& b, int width) {
    PixelBox box;
    if (width <= 0) return box;
    // Only whole pixels present in both pictures are compared. Extra bytes in the longer picture
    // are ignored.
    const size_t size = std::min(a.size(), b.size()) / 3 * 3;
    for (size_t i = 0; i < size; i += 3) {
        if (a.compare(i, 3, b, i, 3) == 0) continue;
        // Example: with width 10, i = 69 is pixel 23, which gives x = 3 and y = 2. PixelBox's
        // starting values let the first differing pixel set both corners.
        const int x = static_cast<int>(i / 3 % static_cast<size_t>(width));
        const int y = static_cast<int>(i / 3 / static_cast<size_t>(width));
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
    }
    return box;
}

}  // namespace quillon::test
