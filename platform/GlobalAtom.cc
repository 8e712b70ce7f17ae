/*
 * Keeps each named mark as an empty file "atom-<name>" in privateTempFolder. atomPath checks the
 * name and builds the path that adding, testing and deleting all use.
 */
#include "platform/GlobalAtom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"

namespace quillon {

namespace {

// The mark's file; empty for a refused name or without a private folder.
std::string atomPath(std::string_view name) {
    // Only the listed characters pass, so no name can hold '/' or '.' and reach outside the
    // folder.
    if (name.empty() || name.size() > 64) return {};
    for (char c : name) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  c == '{' || c == '}' || c == '-';
        if (!ok) return {};
    }
    std::string folder = privateTempFolder();
    if (folder.empty()) return {};
    return folder + "/atom-" + std::string(name);
}

}  // namespace

bool addGlobalAtom(std::string_view name) {
    std::string path = atomPath(name);
    if (path.empty()) return false;
    // O_EXCL makes the add fail when any entry of that name already exists, a symbolic link
    // included.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool globalAtomExists(std::string_view name) {
    std::string path = atomPath(name);
    struct stat st {};
    // lstat keeps a symbolic link or directory of that name from counting as a mark.
    return !path.empty() && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool deleteGlobalAtom(std::string_view name) {
    std::string path = atomPath(name);
    return !path.empty() && unlink(path.c_str()) == 0;
}

}  // namespace quillon
