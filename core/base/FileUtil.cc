/*
 * Wraps platform descriptors in heap-allocated FileObject handles and forwards reads, writes and
 * seeks to the descriptor layer after null and range checks. Temporary files come from
 * makeUniqueTempFile, which creates them exclusively in the private folder. A handle records the
 * path to remove when it was made delete-on-close. closeFile closes the descriptor, removes that
 * path and frees the handle, so each handle is passed to closeFile once and not used afterwards.
 */
#include "core/base/FileUtil.h"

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
#include "platform/FileDescriptor.h"
#include "platform/Folders.h"

namespace quillon {

// Owned by its handle; the descriptor belongs to it from wrap until closeFile.
struct FileObject {
    int fd = -1;
    // Set for a delete-on-close temporary file: removed by closeFile.
    std::string deletePath;
};

namespace {

// The only place handles are allocated; closeFile is the only place they are freed.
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
    int fd = createUniqueFile(pattern.data(), 4);
    // The name is copied out only after creation succeeded, so *name is untouched on failure.
    if (fd < 0) return -1;
    *name = pattern;
    return fd;
}

FileHandle createTempFileNamed(std::string* name, bool deleteOnClose) {
    int fd = makeUniqueTempFile(name);
    if (fd < 0) return nullptr;
    // An empty deletePath tells closeFile there is nothing to remove.
    return wrap(fd, deleteOnClose ? *name : std::string());
}

// The name with everything from the last '.' of its last component replaced
// by the extension (appended when there is no '.').
std::string changeExtension(const std::string& name, const std::string& extension) {
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    // Only a dot inside the last component counts: "/t/a.b/abc" with ".htm" has its dot before
    // start and becomes "/t/a.b/abc.htm", while "/t/q/abc.tmp" becomes "/t/q/abc.htm".
    if (dot == std::string::npos || dot < start) return name + extension;
    return name.substr(0, dot) + extension;
}

std::string tempNameWithExtension(const std::string& extension) {
    // The name must stay inside the private folder.
    if (extension.find('/') != std::string::npos) return {};
    std::string name;
    int fd = makeUniqueTempFile(&name);
    if (fd < 0) return {};
    // The empty ".tmp" file stays on disk and keeps its name reserved; a name with another
    // extension is derived from it but not created.
    closeDescriptor(fd);
    if (extension.empty()) return name;
    return changeExtension(name, extension);
}

// Open flags for an fopen mode; false for a mode fopen would refuse.
bool flagsForMode(const char* mode, unsigned* flags) {
    if (!mode) return false;
    // Only the first character and the presence of a '+' matter, so "rb" and "r+b" map like "r"
    // and "r+".
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            *flags = plus ? kOpenReadWrite : kOpenRead;
            return true;
        case 'w':
            *flags = plus ? kOpenReadWrite : kOpenWrite;
            return true;
        case 'a':
            *flags = (plus ? kOpenReadWrite : kOpenWrite) | kOpenAppend;
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- Files ------------------------------------------------------------------

FileHandle openFileForRead(const char* path) {
    if (!path) return nullptr;
    int fd = openRegularFileForRead(path);
    if (fd < 0) return nullptr;
    return wrap(fd);
}

bool isOtherThanRegularFile(const char* path) {
    FileStatus st;
    return path && statusOfPath(path, &st) && st.kind != FileKind::Regular;
}

bool readWholeFile(const std::string& path, size_t maxBytes, std::string* out) {
    out->clear();
    FileHandle file = path.empty() ? nullptr : openFileForRead(path.c_str());
    if (!file) return false;
    // Reads go through a 64 KiB block on the stack.
    char block[1 << 16];
    int64_t got = 0;
    bool ok = true;
    while ((got = readFile(file, block, sizeof block)) > 0) {
        // out->size() never exceeds maxBytes here, so the subtraction cannot wrap. With maxBytes
        // 100000, a first block of 65536 fits, and a second of 65536 exceeds the remaining 34464
        // and fails.
        if (static_cast<size_t>(got) > maxBytes - out->size()) {
            ok = false;
            break;
        }
        out->append(block, static_cast<size_t>(got));
    }
    closeFile(file);
    // A negative read also ends the loop; only got == 0, the end of the file, counts as complete.
    return ok && got == 0;
}

FileHandle openFileForWrite(const char* path) {
    if (!path) return nullptr;
    // Opened for reading and writing, not write-only, with mode 0644 for a new file.
    int fd = openDescriptor(path, kOpenReadWrite | kOpenCreate | kOpenTruncate, 0644);
    if (fd < 0) return nullptr;
    return wrap(fd);
}

FileHandle adoptFileDescriptor(int fd) {
    return fd < 0 ? nullptr : wrap(fd);
}

bool closeFile(FileHandle file) {
    if (!file) return false;
    bool failed = !closeDescriptor(file->fd);
    // A file that is already gone does not count as a failed close.
    if (!file->deletePath.empty() && !removeFile(file->deletePath.c_str()) && errno != ENOENT)
        failed = true;
    delete file;
    return failed;
}

int64_t readFile(FileHandle file, void* buffer, int64_t count) {
    // Invalid arguments give 0, which callers cannot tell apart from the end of the file.
    if (!file || !buffer || count < 1) return 0;
    return readDescriptor(file->fd, buffer, count);
}

int64_t writeFile(FileHandle file, const void* buffer, int64_t count) {
    if (!file || !buffer || count < 1) return 0;
    return writeDescriptor(file->fd, buffer, count);
}

int64_t seekFile(FileHandle file, int64_t distance, int method) {
    if (!file) return -1;
    // Any other method is refused before it reaches the descriptor layer.
    if (method != SEEK_SET && method != SEEK_CUR && method != SEEK_END) return -1;
    return seekDescriptor(file->fd, distance, method);
}

int fileDescriptor(FileHandle file) {
    return file ? file->fd : -1;
}

bool fileExists(const char* path) {
    if (!path) return false;
    FileStatus st;
    return statusOfPath(path, &st) && st.kind != FileKind::Directory;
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
    // Appended, not replaced, unlike the GString overload.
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
    int fd = openUnnamedFile(folder.c_str(), 0600);
    if (fd >= 0) return wrap(fd);
    // A file system without unnamed files: the name goes right away.
    std::string name;
    fd = makeUniqueTempFile(&name);
    if (fd < 0) return nullptr;
    // When the name cannot be removed, the descriptor is closed and removal is tried once more, so
    // no named file outlives a failed call.
    if (!removeFile(name.c_str())) {
        closeDescriptor(fd);
        removeFile(name.c_str());
        return nullptr;
    }
    return wrap(fd);
}

std::string GetTempFileWithExt(const char* extension) {
    return tempNameWithExtension(extension ? extension : "");
}

std::u16string GetTempFileWithExtW(const char16_t* extension) {
    std::string name = tempNameWithExtension(extension ? WideToUtf8(extension) : std::string());
    // A failed or refused name stays empty instead of being converted.
    return name.empty() ? std::u16string() : Utf8ToWide(name);
}

GString* appendToPath(GString* path, const char* name) {
    if (!path) return path;
    std::string joined =
        std::string(path->getCString(), path->getLength()) + "/" + (name ? name : "");
    std::error_code ec;
    // A relative path is resolved against the current directory, and lexically_normal then drops
    // "." and ".." components without consulting the file system.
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
    unsigned flags = 0;
    if (!nameOut || !fileOut || !flagsForMode(mode, &flags)) return false;
    std::string ext = extension ? extension : "";
    if (ext.find('/') != std::string::npos) return false;
    std::string folder = privateTempFolder();
    if (folder.empty()) return false;
    const long long t = static_cast<long long>(std::time(nullptr));
    for (int i = 0; i < 1000; ++i) {
        // With t = 1000, i = 2 and extension ".pdf", the name is "x1002.fon.pdf".
        std::string name = folder + "/x" + std::to_string(t + i) + ".fon" + ext;
        // Exclusive creation: an existing name is skipped, and no one can put a
        // file under the name between our look and our open.
        int fd = openDescriptor(name.c_str(), flags | kOpenCreate | kOpenExclusive, 0600);
        if (fd < 0) {
            // Only an existing name moves on to the next number; any other error ends the attempt.
            if (errno == EEXIST) continue;
            return false;
        }
        // On success the FILE owns the descriptor; on failure the descriptor is closed and the new
        // file removed here.
        FILE* f = fdopen(fd, mode);
        if (!f) {
            closeDescriptor(fd);
            removeFile(name.c_str());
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
    // The first LF, CR or CR LF ends the line.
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
    // length never exceeds got, which is at most size - 1, so the NUL stays inside the buffer.
    buffer[length] = '\0';
    // Unused bytes are given back: with size 10 and "ab\r\ncdefg" read, length is 4 and the file
    // moves back 5.
    if (length < got) seekFile(file, length - got, SEEK_CUR);
    return buffer;
}

}  // namespace quillon
