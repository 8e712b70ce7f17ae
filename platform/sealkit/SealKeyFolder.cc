/*
 * Gives access to one key folder through a directory descriptor opened once. Reads, checks and
 * removals resolve names relative to it with openat and fstatat, while writes go through the
 * folder's path and an atomic file write. Every name must be a single plain component. findKeys
 * turns a location (a key folder, a file in one, or a folder of key folders) into key-folder
 * paths, a key folder being one whose manifest is a regular file.
 */
#include "platform/sealkit/SealKeyFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

namespace quillon {

namespace {

bool isKeyFolder(const std::string& path) {
    // A folder that cannot be opened as a directory, or whose manifest is missing, a link or not a
    // regular file, is not a key folder.
    SealKeyFolder folder(path);
    return folder.isOpen() && folder.hasFile(SealKeyFolder::kManifestName);
}

}  // namespace

SealKeyFolder::SealKeyFolder(std::string path) : path_(std::move(path)) {
    // O_DIRECTORY makes the open fail when the path is not a directory, and every method checks
    // fd_ before use.
    if (!path_.empty()) fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

SealKeyFolder::~SealKeyFolder() {
    if (fd_ >= 0) close(fd_);
}

bool SealKeyFolder::isPlainName(std::string_view name) {
    // A leading dot excludes "." and "..", and '/' is barred, so each name is one entry of this
    // folder. Example: "seal.gif" passes; ".hidden", "a/b" and a 129-byte name fail.
    if (name.empty() || name.size() > 128 || name[0] == '.') return false;
    for (unsigned char c : name) {
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool SealKeyFolder::readFile(std::string_view name, size_t maxBytes, std::string* out) const {
    out->clear();
    if (fd_ < 0 || !isPlainName(name)) return false;
    const std::string n(name);
    // O_NOFOLLOW refuses a link as the last component, and O_NONBLOCK keeps a FIFO in the folder
    // from blocking the open; fstat then requires a regular file.
    int f = openat(fd_, n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (f < 0) return false;
    struct stat st {};
    // The size limit is checked on the open file before any byte is read.
    bool ok = fstat(f, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<unsigned long long>(st.st_size) <= maxBytes;
    if (ok) {
        out->resize(static_cast<size_t>(st.st_size));
        // Short when the file shrank or failed under us.
        ok = readDescriptor(f, out->data(), st.st_size) == st.st_size;
        // A file that grew past its size since fstat is not what we measured.
        char extra;
        if (ok && read(f, &extra, 1) != 0) ok = false;
    }
    close(f);
    // On any failure out is left empty, never partly filled.
    if (!ok) out->clear();
    return ok;
}

bool SealKeyFolder::writeFile(std::string_view name, std::string_view bytes, unsigned mode) const {
    if (fd_ < 0 || !isPlainName(name)) return false;
    // Unlike the other methods, this goes by path_ rather than the open descriptor.
    return writeFileAtomically(path_ + "/" + std::string(name), bytes, static_cast<mode_t>(mode));
}

bool SealKeyFolder::hasFile(std::string_view name) const {
    if (fd_ < 0 || !isPlainName(name)) return false;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link count as no file, even when it points to a regular one.
    return fstatat(fd_, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode);
}

bool SealKeyFolder::lock() {
    if (fd_ < 0) return false;
    // flock waits until the exclusive lock is granted; an interrupting signal makes it retry, and
    // any other error fails.
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

bool SealKeyFolder::hasEntry(std::string_view name) const {
    if (fd_ < 0 || !isPlainName(name)) return false;
    struct stat st {};
    // Unlike hasFile, any kind of entry counts, links included.
    return fstatat(fd_, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> SealKeyFolder::names(size_t maxEntries) const {
    std::vector<std::string> found;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // handed over and fd_ stays open.
    const int copy = fd_ >= 0 ? dup(fd_) : -1;
    DIR* dir = copy >= 0 ? fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0) close(copy);
        return found;
    }
    size_t looked = 0;
    while (dirent* e = readdir(dir)) {
        // maxEntries bounds the entries read, counting those whose names are refused, such as "."
        // and "..".
        if (++looked > maxEntries) break;
        if (isPlainName(e->d_name)) found.emplace_back(e->d_name);
    }
    closedir(dir);
    // Directory order is not fixed, so the names are sorted.
    std::sort(found.begin(), found.end());
    return found;
}

bool SealKeyFolder::removeFile(std::string_view name) const {
    // unlinkat with flag 0 removes only entries that are not directories.
    return fd_ >= 0 && isPlainName(name) && unlinkat(fd_, std::string(name).c_str(), 0) == 0;
}

std::vector<std::string> SealKeyFolder::findKeys(const std::string& location, size_t maxKeys) {
    std::vector<std::string> keys;
    if (location.empty() || maxKeys == 0) return keys;
    std::string path = location;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return keys;
    if (S_ISREG(st.st_mode)) {
        // A file of a key (the manifest, a picture): its folder is the key.
        size_t slash = path.rfind('/');
        // Example: "/keys/a/manifest" gives "/keys/a", "/manifest" gives "/" (slash at 0), and
        // "manifest" gives ".".
        std::string parent = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
        if (isKeyFolder(parent)) keys.push_back(parent);
        return keys;
    }
    if (!S_ISDIR(st.st_mode)) return keys;
    // A location that is itself a key folder gives just that folder; its subfolders are not
    // searched.
    if (isKeyFolder(path)) {
        keys.push_back(path);
        return keys;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) return keys;
    std::vector<std::string> names;
    int looked = 0;
    while (dirent* e = readdir(dir)) {
        // At most 4096 entries are read, and they are sorted so that keys come back in name order.
        if (++looked > 4096) break;
        if (isPlainName(e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        // At the root the separator would be doubled, so "/" contributes nothing before it.
        std::string candidate = (path == "/" ? "" : path) + "/" + n;
        struct stat cs {};
        // Key folders inside a location are real folders, not links elsewhere.
        if (lstat(candidate.c_str(), &cs) != 0 || !S_ISDIR(cs.st_mode)) continue;
        if (isKeyFolder(candidate)) keys.push_back(candidate);
        // The search stops once maxKeys folders are found; maxKeys 0 was refused at the top,
        // because the loop adds a key before it tests the count.
        if (keys.size() >= maxKeys) break;
    }
    return keys;
}

}  // namespace quillon
