#include "platform/StampedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFile.h"

namespace quillon {

namespace {

constexpr std::string_view kStampHeader = "quillon-data-stamp 1";
// A stamp is a few lines a file; anything much larger is not ours.
constexpr off_t kMaxStampSize = 1 << 20;
constexpr off_t kMaxFileSize = 64 << 20;

// The whole of a regular file (not a link), at most limit bytes; nullopt
// otherwise.
std::optional<std::string> readRegularFile(const std::string& path, off_t limit) {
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
        // A file that grew or shrank while it was read is not what the
        // stamp describes either way.
        char extra;
        if (done == text.size() && read(fd, &extra, 1) == 0) bytes = std::move(text);
    }
    close(fd);
    return bytes;
}

std::string stampLine(const std::string& name, size_t size, uint64_t digest) {
    char tail[64];
    std::snprintf(tail, sizeof tail, " %zu %016llx\n", size,
                  static_cast<unsigned long long>(digest));
    return name + tail;
}

std::string stampPath(const std::string& folder) {
    return folder + "/" + std::string(kStampFileName);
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
    std::string expectedStart = std::string(kStampHeader) + " " + std::string(version) + "\n";
    if (stamp->compare(0, expectedStart.size(), expectedStart) != 0) return false;
    std::string rest = stamp->substr(expectedStart.size());
    std::string expected;
    for (const StampedFile& f : files) {
        std::optional<std::string> bytes = readRegularFile(folder + "/" + f.name, kMaxFileSize);
        if (!bytes) return false;
        expected += stampLine(f.name, bytes->size(), contentDigest(*bytes));
    }
    return rest == expected;
}

bool fillStampedFolder(const std::string& folder, std::string_view version,
                       const std::vector<StampedFile>& files) {
    if (stampedFolderIsValid(folder, version, files)) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Without its stamp the folder is known to be incomplete, whatever
    // happens to this process while it fills it.
    fs::remove(stampPath(folder), ec);
    std::string stamp = std::string(kStampHeader) + " " + std::string(version) + "\n";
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
        stamp += stampLine(f.name, bytes->size(), contentDigest(*bytes));
    }
    return writeFileAtomically(stampPath(folder), stamp, 0600);
}

}  // namespace quillon
