#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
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
    const std::string prefix = folder + "." + name.substr(0, kMaxBaseInName) + ".";
    for (int i = 0; i < kNameTries && fd_ < 0; ++i) {
        std::string candidate = prefix + randomSuffix();
        fd_ = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (fd_ >= 0) {
            temp_ = std::move(candidate);
        } else if (errno != EEXIST) {
            return;
        }
    }
    if (fd_ >= 0 && exists && fchmod(fd_, mode) != 0) {
        // The new file would end up with other permissions than the old.
        close(fd_);
        fd_ = -1;
        unlink(temp_.c_str());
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
    if (fd_ < 0 || temp_.empty()) return false;
    const bool synced = durability_ == Durability::Synced;
    bool ok = !synced || fsync(fd_) == 0;
    // Closing reports write errors that were still pending.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    ok = ok && rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    if (synced) {
        std::string folder, name;
        splitPath(target_, &folder, &name);
        syncFolder(folder);
    }
    return true;
}

bool writeFileAtomically(const std::string& target, std::string_view bytes, mode_t newFileMode) {
    AtomicFile file(target, newFileMode);
    if (!file.isOpen()) return false;
    const auto size = static_cast<int64_t>(bytes.size());
    if (writeDescriptor(file.descriptor(), bytes.data(), size) != size) return false;
    return file.commit();
}

}  // namespace quillon
