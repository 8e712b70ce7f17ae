#include "core/base/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"

namespace quillon {

struct FileObject {
    int fd = -1;
    // Set for a delete-on-close temporary file: removed by closeFile.
    std::string deletePath;
};

namespace {

FileHandle wrap(int fd, std::string deletePath = {}) {
    FileHandle file = new FileObject;
    file->fd = fd;
    file->deletePath = std::move(deletePath);
    return file;
}

// Makes an empty "<unique>.tmp" file, exclusively, in the private folder.
// Returns its descriptor (or -1) and its name.
int makeUniqueTempFile(std::string* name) {
    std::string folder = privateTempFolder();
    if (folder.empty()) return -1;
    std::string pattern = folder + "/XXXXXX.tmp";
    int fd = mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd < 0) return -1;
    *name = pattern;
    return fd;
}

FileHandle createTempFileNamed(std::string* name, bool deleteOnClose) {
    int fd = makeUniqueTempFile(name);
    if (fd < 0) return nullptr;
    return wrap(fd, deleteOnClose ? *name : std::string());
}

// The name with everything from the last '.' of its last component replaced
// by the extension (appended when there is no '.').
std::string changeExtension(const std::string& name, const std::string& extension) {
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot < start) return name + extension;
    return name.substr(0, dot) + extension;
}

std::string tempNameWithExtension(const std::string& extension) {
    // The name must stay inside the private folder.
    if (extension.find('/') != std::string::npos) return {};
    std::string name;
    int fd = makeUniqueTempFile(&name);
    if (fd < 0) return {};
    close(fd);
    if (extension.empty()) return name;
    return changeExtension(name, extension);
}

// open(2) flags for an fopen mode; false for a mode fopen would refuse.
bool flagsForMode(const char* mode, int* flags) {
    if (!mode) return false;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            *flags = plus ? O_RDWR : O_RDONLY;
            return true;
        case 'w':
            *flags = plus ? O_RDWR : O_WRONLY;
            return true;
        case 'a':
            *flags = (plus ? O_RDWR : O_WRONLY) | O_APPEND;
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- Files ------------------------------------------------------------------

FileHandle openFileForRead(const char* path) {
    if (!path) return nullptr;
    // Opening a FIFO without a writer would wait for one forever; without
    // blocking it opens at once and is refused below like any other thing
    // that is not a regular file (a device has no end, a folder no bytes).
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    return wrap(fd);
}

bool isOtherThanRegularFile(const char* path) {
    struct stat st {};
    return path && stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

FileHandle openFileForWrite(const char* path) {
    if (!path) return nullptr;
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    return wrap(fd);
}

FileHandle adoptFileDescriptor(int fd) {
    return fd < 0 ? nullptr : wrap(fd);
}

bool closeFile(FileHandle file) {
    if (!file) return false;
    bool failed = close(file->fd) != 0;
    if (!file->deletePath.empty() && unlink(file->deletePath.c_str()) != 0 && errno != ENOENT)
        failed = true;
    delete file;
    return failed;
}

int64_t readFile(FileHandle file, void* buffer, int64_t count) {
    if (!file || !buffer || count < 1) return 0;
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        size_t want = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
        ssize_t got = read(file->fd, out + done, want);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

int64_t writeFile(FileHandle file, const void* buffer, int64_t count) {
    if (!file || !buffer || count < 1) return 0;
    const auto* in = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        size_t want = static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30));
        ssize_t put = write(file->fd, in + done, want);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;  // the caller sees the short count
        done += put;
    }
    return done;
}

int64_t seekFile(FileHandle file, int64_t distance, int method) {
    if (!file) return -1;
    if (method != SEEK_SET && method != SEEK_CUR && method != SEEK_END) return -1;
    off_t pos = lseek(file->fd, static_cast<off_t>(distance), method);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int fileDescriptor(FileHandle file) {
    return file ? file->fd : -1;
}

bool fileExists(const char* path) {
    if (!path) return false;
    struct stat st {};
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool isProtectedModeProcess() {
    return false;
}

int getWritableFolder(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}

int getWritableFolder(char16_t* buffer, int size) {
    if (buffer && size > 0) buffer[0] = u'\0';
    return 0;
}

FileHandle createTempFile(GString* nameOut, bool deleteOnClose) {
    std::string name;
    FileHandle file = createTempFileNamed(&name, deleteOnClose);
    if (file && nameOut) {
        nameOut->clear();
        nameOut->append(name.c_str());
    }
    return file;
}

FileHandle createTempFile(GWideString* nameOut, bool deleteOnClose) {
    std::string name;
    FileHandle file = createTempFileNamed(&name, deleteOnClose);
    if (file && nameOut) nameOut->append(Utf8ToWide(name).c_str());
    return file;
}

FileHandle createTempFile(std::nullptr_t, bool deleteOnClose) {
    if (!deleteOnClose) {
        std::string name;
        return createTempFileNamed(&name, false);
    }
    std::string folder = privateTempFolder();
    if (folder.empty()) return nullptr;
    // Nobody will open it by name, so it never gets one: whatever ends the
    // process, its bytes go with the last descriptor.
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return wrap(fd);
    // A file system without unnamed files: the name goes right away.
    std::string name;
    fd = makeUniqueTempFile(&name);
    if (fd < 0) return nullptr;
    if (unlink(name.c_str()) != 0) {
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    return wrap(fd);
}

std::string GetTempFileWithExt(const char* extension) {
    return tempNameWithExtension(extension ? extension : "");
}

std::u16string GetTempFileWithExtW(const char16_t* extension) {
    std::string name = tempNameWithExtension(extension ? WideToUtf8(extension) : std::string());
    return name.empty() ? std::u16string() : Utf8ToWide(name);
}

GString* appendToPath(GString* path, const char* name) {
    if (!path) return path;
    std::string joined =
        std::string(path->getCString(), path->getLength()) + "/" + (name ? name : "");
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(joined, ec);
    if (ec) return path;
    std::string text = full.lexically_normal().string();
    // A name that does not fit a path is an error, not something to cut short.
    if (text.size() >= PATH_MAX) return path;
    path->clear();
    path->append(text.c_str());
    return path;
}

bool openTempFile(GString* nameOut, FILE** fileOut, const char* mode, const char* extension) {
    int flags = 0;
    if (!nameOut || !fileOut || !flagsForMode(mode, &flags)) return false;
    std::string ext = extension ? extension : "";
    if (ext.find('/') != std::string::npos) return false;
    std::string folder = privateTempFolder();
    if (folder.empty()) return false;
    const long long t = static_cast<long long>(std::time(nullptr));
    for (int i = 0; i < 1000; ++i) {
        std::string name = folder + "/x" + std::to_string(t + i) + ".fon" + ext;
        // Exclusive creation: an existing name is skipped, and no one can put a
        // file under the name between our look and our open.
        int fd = open(name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        FILE* f = fdopen(fd, mode);
        if (!f) {
            close(fd);
            unlink(name.c_str());
            return false;
        }
        nameOut->clear();
        nameOut->append(name.c_str());
        *fileOut = f;
        return true;
    }
    return false;
}

char* getLine(char* buffer, int size, FileHandle file) {
    if (!buffer || !file || size < 2) return nullptr;
    // One byte of the buffer is kept for the NUL.
    int64_t got = readFile(file, buffer, size - 1);
    if (got <= 0) return nullptr;
    int64_t length = got;
    for (int64_t i = 0; i < got; ++i) {
        if (buffer[i] == '\n') {
            length = i + 1;
            break;
        }
        if (buffer[i] == '\r') {
            length = (i + 1 < got && buffer[i + 1] == '\n') ? i + 2 : i + 1;
            break;
        }
    }
    buffer[length] = '\0';
    if (length < got) seekFile(file, length - got, SEEK_CUR);
    return buffer;
}

}  // namespace quillon
