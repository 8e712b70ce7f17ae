#include "platform/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

namespace quillon {

namespace {

// An environment folder counts only when it is set and absolute; a relative
// value would make our files depend on the working directory.
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    std::string path = std::filesystem::path(value).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string homeFolder() {
    std::string home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
        !result->pw_dir || result->pw_dir[0] != '/')
        return {};
    return result->pw_dir;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes path and its missing parents; folders we make are private to us.
bool makeFolders(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    if (isDirectory(path)) return true;
    size_t pos = 1;
    while (true) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return isDirectory(path);
}

std::string userFolder(const char* envName, const char* fallbackBelowHome) {
    std::string base = absoluteEnv(envName);
    if (base.empty()) {
        std::string home = homeFolder();
        if (home.empty()) return {};
        base = (home == "/" ? std::string() : home) + fallbackBelowHome;
    }
    std::string folder = base + "/quillon";
    return makeFolders(folder) ? folder : std::string();
}

// Makes the folder private or accepts it when it already is.
bool claimPrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) {
        // The umask may have taken bits away; we want exactly 0700.
        if (chmod(path.c_str(), 0700) != 0) return false;
    } else if (errno != EEXIST) {
        return false;
    }
    return isPrivateFolder(path);
}

// Each call looks at the environment again (it may have changed), so the
// answer cannot be made once; the lock keeps two threads from making two
// replacement folders and guards the remembered one. (The engine's own lock
// type lives above this layer.)
std::mutex folderLock;
// The folder made in place of a refused one, by the refused path.
std::string refusedPath;
std::string replacementPath;

}  // namespace

bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 07777) == 0700;
}

std::string privateTempFolder() {
    std::lock_guard<std::mutex> guard(folderLock);
    std::vector<std::string> bases;
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        std::string base = absoluteEnv(name);
        if (!base.empty()) bases.push_back(base);
    }
    bases.push_back("/tmp");
    const std::string leaf = "quillon-" + std::to_string(geteuid());
    for (const std::string& base : bases) {
        std::string preferred = (base == "/" ? std::string() : base) + "/" + leaf;
        if (claimPrivateFolder(preferred)) return preferred;
        if (!isDirectory(base)) continue;
        // Someone else holds the name (or left it open to others): keep away
        // from it and use a folder nobody can have prepared for us.
        if (preferred == refusedPath && isPrivateFolder(replacementPath)) return replacementPath;
        std::string pattern = preferred + "-XXXXXX";
        if (!mkdtemp(pattern.data())) continue;
        if (!isPrivateFolder(pattern)) continue;
        refusedPath = preferred;
        replacementPath = pattern;
        return pattern;
    }
    return {};
}

std::string configFolder() {
    return userFolder("XDG_CONFIG_HOME", "/.config");
}

std::string cacheFolder() {
    std::string folder = userFolder("XDG_CACHE_HOME", "/.cache");
    if (folder.empty()) return {};
    // A folder of ours made open by an older version or by hand is closed;
    // one of someone else's is never used.
    struct stat st {};
    if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 07777) != 0700)
        chmod(folder.c_str(), 0700);
    return isPrivateFolder(folder) ? folder : std::string();
}

std::string dataFolder() {
    return userFolder("XDG_DATA_HOME", "/.local/share");
}

}  // namespace quillon
