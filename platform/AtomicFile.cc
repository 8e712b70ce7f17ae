#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/FileDescriptor.h"
#include "platform/RandomBytes.h"

namespace quillon {

namespace {

// How often a fresh name is tried when the one drawn is taken.
constexpr int kNameTries = 100;
// The target's name is cut in the temporary name so that it stays within
// the longest name a folder holds.
constexpr std::size_t kMaxBaseInName = 200;

// The file that is finally replaced: a symbolic link is followed, so the
// link stays and its destination gets the new bytes. A link that leads
// nowhere is replaced itself.
std::string resolveTarget(const std::string& target) {
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved)) return resolved;
    }
    return target;
}

// The folder part with its slash ("" for a bare name) and the name.
void splitPath(const std::string& path, std::string* folder, std::string* name) {
    const std::size_t slash = path.rfind('/');
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Sixteen hex digits nobody can predict; when the kernel's generator fails,
// the clock and a counter still make names that differ within the process
// (O_EXCL keeps any clash harmless).
std::string randomSuffix() {
    uint64_t value = 0;
    if (!randomBytes(&value, sizeof value)) {
        static std::atomic<uint64_t> counter{0};
        value = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<uint64_t>(getpid()) << 40) ^
                (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The end of a temporary name, after ".NAME.": the random digits and the
// process that makes the name.
std::string nameEnd() {
    return randomSuffix() + "-" + std::to_string(getpid());
}

// The writer's process id in a name that is namePrefix, sixteen lowercase hex
// digits, '-' and a process id in decimal, exactly; 0 for any other name, so
// that no file of another making is ever taken for a leftover.
pid_t writerOf(std::string_view name, std::string_view namePrefix) {
    constexpr std::size_t kDigits = 16;
    constexpr std::size_t kMaxPidDigits = 10;
    if (name.substr(0, namePrefix.size()) != namePrefix) return 0;
    const std::string_view end = name.substr(namePrefix.size());
    if (end.size() < kDigits + 2 || end.size() > kDigits + 1 + kMaxPidDigits) return 0;
    for (std::size_t i = 0; i < kDigits; ++i) {
        const char c = end[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    }
    if (end[kDigits] != '-' || end[kDigits + 1] == '0') return 0;
    int64_t pid = 0;
    for (const char c : end.substr(kDigits + 1)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');  // at most ten digits: no overflow
    }
    return pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Removes what killed writers left for a target: the files of our naming in
// folder whose process is gone and which nobody holds a lock on. A live
// process keeps its file even when the lock cannot tell (a filesystem
// without locks), and the lock keeps it even when the process id cannot (a
// reused id, a process of another namespace that shares the folder).
void removeLeftovers(const std::string& folder, const std::string& namePrefix) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const pid_t writer = writerOf(entry->d_name, namePrefix);
        // Asking with no signal tells whether the process exists; one of
        // another user answers EPERM and is alive as well.
        if (writer <= 0 || kill(writer, 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + entry->d_name;
        const int fd =
            open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        // Only a regular file whose lock is free, and only while the name
        // still leads to the file locked here.
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}

// Takes the writer's lock, held until the file's last descriptor is closed
// (so also when the process is killed). On a filesystem without locks the
// file goes unlocked: no leftover is removed there either.
void lockAsWriter(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::atomic<bool> unnamedAllowed{true};

// A file in folder that has no name yet, open for reading and writing; -1
// where the filesystem cannot make one, or where it could not be given a
// name later (no /proc to name it through).
int openUnnamed(const std::string& folder, mode_t mode) {
    if (!unnamedAllowed.load()) return -1;
    const int fd =
        open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat own {};
    struct stat viaProc {};
    if (fstat(fd, &own) != 0 || stat(procPath(fd).c_str(), &viaProc) != 0 ||
        own.st_dev != viaProc.st_dev || own.st_ino != viaProc.st_ino) {
        close(fd);
        return -1;
    }
    return fd;
}

// Gives the unnamed file behind fd a fresh temporary name (prefix, then the
// end of the name); empty when that failed.
std::string nameUnnamed(int fd, const std::string& prefix) {
    const std::string from = procPath(fd);
    for (int i = 0; i < kNameTries; ++i) {
        std::string candidate = prefix + nameEnd();
        if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return candidate;
        if (errno != EEXIST) break;
    }
    return {};
}

void syncFolder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target, mode_t newFileMode, Durability durability)
    : target_(resolveTarget(target)), durability_(durability) {
    std::string folder, name;
    splitPath(target_, &folder, &name);
    if (name.empty()) return;
    // The temporary file never has more permission bits than the file it
    // becomes, not even for a moment: it is created with the target's bits
    // (the umask may take some away, they are put back below).
    struct stat st {};
    const bool exists = stat(target_.c_str(), &st) == 0;
    // Only a regular file is ever replaced: a device, a FIFO or a folder
    // renamed over would be gone for whatever uses it.
    if (exists && !S_ISREG(st.st_mode)) return;
    const mode_t mode = exists ? (st.st_mode & 07777) : (newFileMode & 07777);
    // Appended piece by piece: GCC 12 at -O3 takes "." + string for an
    // overlapping copy and fails the Release build.
    std::string namePrefix = ".";
    namePrefix.append(name, 0, kMaxBaseInName);
    namePrefix += '.';
    prefix_ = folder + namePrefix;
    removeLeftovers(folder, namePrefix);
    fd_ = openUnnamed(folder, mode & 0777);
    if (fd_ >= 0) lockAsWriter(fd_);
    for (int i = 0; i < kNameTries && fd_ < 0; ++i) {
        std::string candidate = prefix_ + nameEnd();
        fd_ = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (fd_ >= 0) {
            lockAsWriter(fd_);
            // Another process may have taken the file for a leftover before
            // the lock was ours; then it has no name any more.
            struct stat st {};
            if (fstat(fd_, &st) == 0 && st.st_nlink > 0) {
                temp_ = std::move(candidate);
            } else {
                close(fd_);
                fd_ = -1;
            }
        } else if (errno != EEXIST) {
            return;
        }
    }
    if (fd_ >= 0 && exists && fchmod(fd_, mode) != 0) {
        // The new file would end up with other permissions than the old.
        close(fd_);
        fd_ = -1;
        if (!temp_.empty()) unlink(temp_.c_str());
        temp_.clear();
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
}

int AtomicFile::duplicateDescriptor() const {
    return fd_ < 0 ? -1 : fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

bool AtomicFile::commit() {
    if (fd_ < 0) return false;
    const bool synced = durability_ == Durability::Synced;
    bool ok = !synced || fsync(fd_) == 0;
    // A second descriptor keeps the file, and the writer's lock on it, until
    // it is in place; closing the first reports write errors that were
    // still pending.
    const int kept = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    ok = close(fd_) == 0 && ok && kept >= 0;
    fd_ = -1;
    // An unnamed file is named beside the target only now that it is
    // whole, since rename is what replaces a file in one step.
    if (ok && temp_.empty()) {
        temp_ = nameUnnamed(kept, prefix_);
        ok = !temp_.empty();
    }
    ok = ok && rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok && !temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    if (kept >= 0) close(kept);
    if (!ok) return false;
    if (synced) {
        std::string folder, name;
        splitPath(target_, &folder, &name);
        syncFolder(folder);
    }
    return true;
}

void AtomicFile::allowUnnamedTemporaryFiles(bool allow) {
    unnamedAllowed.store(allow);
}

bool writeFileAtomically(const std::string& target, std::string_view bytes, mode_t newFileMode) {
    AtomicFile file(target, newFileMode);
    if (!file.isOpen()) return false;
    const auto size = static_cast<int64_t>(bytes.size());
    if (writeDescriptor(file.descriptor(), bytes.data(), size) != size) return false;
    return file.commit();
}

}  // namespace quillon
