/*
 * Vets an address or a path, then spawns the desktop opener on it with its own argument vector and
 * reaps the child from a detached thread. A file path is resolved together with the private
 * temporary folder, and it must name a regular file of the effective user that sits directly
 * inside that folder. True means only that the child started.
 */
#include "platform/UrlOpener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/Folders.h"

extern char** environ;

namespace quillon {

namespace {

// Bytes below 0x20 and DEL count; bytes from 0x80 up pass, as c is unsigned.
bool hasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Starts the opener with exactly one argument and reaps it in the background
// so it leaves no zombie behind.
bool spawnOpener(const std::string& argument) {
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;
    try {
        std::thread([pid] {
            int status = 0;
            // waitpid is retried only after a signal interrupts it; any other error ends the
            // thread.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child is reaped by nobody until we exit; the
        // browser has still been started.
    }
    return true;
}

}  // namespace

bool openUrlInDesktop(const std::string& url) {
    if (hasControlCharacter(url)) return false;
    bool web = startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
    if (!web) return false;
    return spawnOpener(url);
}

bool openPrivateFileInDesktop(const std::string& path) {
    if (path.empty() || path[0] != '/' || hasControlCharacter(path)) return false;
    std::string folder = privateTempFolder();
    if (folder.empty()) return false;
    char resolvedFolder[PATH_MAX];
    char resolvedFile[PATH_MAX];
    // realpath follows every link and fails for a missing path, so the checks below see where the
    // file really is.
    if (!realpath(folder.c_str(), resolvedFolder) || !realpath(path.c_str(), resolvedFile))
        return false;
    std::string file = resolvedFile;
    std::string parent = resolvedFolder;
    // Needs parent, '/', then a name with no further '/': with folder /t, /t/a passes while /t,
    // /t/x/a and /tt/a fail.
    if (file.size() <= parent.size() + 1 || file.compare(0, parent.size(), parent) != 0 ||
        file[parent.size()] != '/' || file.find('/', parent.size() + 1) != std::string::npos)
        return false;
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return false;
    return spawnOpener(file);
}

}  // namespace quillon
