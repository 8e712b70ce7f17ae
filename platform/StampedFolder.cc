#include "platform/StampedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"

namespace quillon {

namespace {

// Version 1 stamps held digests only, so every process read every file to
// check them; such a stamp is not valid any more and the folder is filled
// once again.
constexpr std::string_view kStampHeader = "quillon-data-stamp 2";
static_assert(kStampFormat == 2, "the header names the form");
// A stamp is a few lines a file; anything much larger is not ours.
constexpr off_t kMaxStampSize = 1 << 20;
constexpr off_t kMaxFileSize = 64 << 20;
// How long filling waits at most for the clock to pass the files' change
// times (see waitPastChangeTimes).
constexpr int kMaxClockWaitMs = 1000;

// The whole of a regular file (not a link), at most limit bytes, and its
// status as it was while it was read; nullopt otherwise.
std::optional<std::string> readRegularFile(const std::string& path, off_t limit,
                                           struct stat* status = nullptr) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
        std::string text(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = read(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // A file that grew, shrank or was written while it was read is not
        // what the stamp describes either way.
        char extra;
        struct stat after {};
        if (done == text.size() && read(fd, &extra, 1) == 0 && fstat(fd, &after) == 0 &&
            after.st_mtim.tv_sec == st.st_mtim.tv_sec &&
            after.st_mtim.tv_nsec == st.st_mtim.tv_nsec &&
            after.st_ctim.tv_sec == st.st_ctim.tv_sec &&
            after.st_ctim.tv_nsec == st.st_ctim.tv_nsec)
            bytes = std::move(text);
    }
    close(fd);
    if (bytes && status) *status = st;
    return bytes;
}

// What a stamp records of one file besides its digest: the name, the size,
// the inode and the modification and change times to the nanosecond. A file
// rewritten in place changes its times, one replaced changes its inode; a
// file whose modification time was put back afterwards still has a new
// change time, which nobody can set. So while a file's status matches its
// line, its bytes are the ones digested when the line was written, and a
// later process checks the folder without reading it.
std::string statusPart(const std::string& name, const struct stat& st) {
    char tail[160];
    std::snprintf(tail, sizeof tail, " %lld %llu %lld.%09ld %lld.%09ld",
                  static_cast<long long>(st.st_size), static_cast<unsigned long long>(st.st_ino),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
    return name + tail;
}

std::string digestText(uint64_t digest) {
    char text[24];
    std::snprintf(text, sizeof text, " %016llx\n", static_cast<unsigned long long>(digest));
    return text;
}

std::string stampPath(const std::string& folder) {
    return folder + "/" + std::string(kStampFileName);
}

std::string stampStart(std::string_view version) {
    return std::string(kStampHeader) + " " + std::string(version) + "\n";
}

bool isLowerHex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool timeAfter(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A file's change time comes from the kernel's coarse clock, which moves a
// few milliseconds at a time: a file rewritten within the same tick as it
// was recorded could keep its change time. Filling therefore waits, before
// it writes the stamp, until that clock has moved past every recorded
// change time, so that any later change shows in the file's status. A clock
// that does not get there (set back, or a file dated ahead) is not waited
// for beyond a second.
void waitPastChangeTimes(const timespec& newest) {
    for (int waited = 0; waited < kMaxClockWaitMs; ++waited) {
        timespec now{};
        if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || timeAfter(now, newest)) return;
        const timespec step{0, 1000000};
        nanosleep(&step, nullptr);
    }
}

}  // namespace

uint64_t contentDigest(std::string_view bytes, uint64_t seed) {
    // Eight bytes a step: the digest of the carried data is taken at every
    // start of the engine.
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = seed ^ (bytes.size() * kMul);
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = ((h ^ w) * kMul);
        h ^= h >> 29;
    }
    uint64_t last = 0;
    if (i < bytes.size()) std::memcpy(&last, bytes.data() + i, bytes.size() - i);
    h = (h ^ last) * kMul;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

bool stampedFolderIsValid(const std::string& folder, std::string_view version,
                          const std::vector<StampedFile>& files) {
    std::optional<std::string> stamp = readRegularFile(stampPath(folder), kMaxStampSize);
    if (!stamp) return false;
    const std::string start = stampStart(version);
    if (stamp->compare(0, start.size(), start) != 0) return false;
    std::string_view rest = std::string_view(*stamp).substr(start.size());
    // One line a file, in order: its status as it is now, then the digest
    // the filling process took of its bytes.
    const size_t digestSize = digestText(0).size();
    for (const StampedFile& f : files) {
        struct stat st {};
        const std::string path = folder + "/" + f.name;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        const std::string status = statusPart(f.name, st);
        if (rest.size() < status.size() + digestSize || rest.compare(0, status.size(), status) != 0)
            return false;
        const std::string_view digest = rest.substr(status.size(), digestSize);
        if (digest.front() != ' ' || digest.back() != '\n' ||
            !isLowerHex(digest.substr(1, digestSize - 2)))
            return false;
        rest.remove_prefix(status.size() + digestSize);
    }
    return rest.empty();
}

bool fillStampedFolder(const std::string& folder, std::string_view version,
                       const std::vector<StampedFile>& files) {
    if (stampedFolderIsValid(folder, version, files)) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Without its stamp the folder is known to be incomplete, whatever
    // happens to this process while it fills it.
    fs::remove(stampPath(folder), ec);
    std::vector<uint64_t> digests;
    for (const StampedFile& f : files) {
        const fs::path path = fs::path(folder) / f.name;
        fs::create_directories(path.parent_path(), ec);
        std::optional<std::string> bytes = f.make ? f.make() : std::nullopt;
        if (!bytes) return false;
        // Anything but a regular file in its place (a folder would refuse
        // the file for ever, a link would send the bytes elsewhere) goes.
        const fs::file_status st = fs::symlink_status(path, ec);
        if (fs::exists(st) && !fs::is_regular_file(st)) fs::remove_all(path, ec);
        if (!writeFileAtomically(path.string(), *bytes, 0600)) return false;
        digests.push_back(contentDigest(*bytes));
    }
    // Each file's status is taken once every file is in place (renaming a
    // file changes its change time), from the file read back: the stamp
    // records the status of bytes known to be the ones made, even when
    // another process was filling the folder at the same time.
    std::string stamp = stampStart(version);
    timespec newest{};
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        std::optional<std::string> bytes =
            readRegularFile(folder + "/" + files[i].name, kMaxFileSize, &st);
        if (!bytes || contentDigest(*bytes) != digests[i]) return false;
        stamp += statusPart(files[i].name, st) + digestText(digests[i]);
        if (timeAfter(st.st_ctim, newest)) newest = st.st_ctim;
    }
    waitPastChangeTimes(newest);
    return writeFileAtomically(stampPath(folder), stamp, 0600);
}

}  // namespace quillon
