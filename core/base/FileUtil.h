#pragma once
// The engine's file and temporary-file helpers. The engine reads and writes files only through
// these functions, so the rules for temporary files (a private folder, names made exclusively,
// deletion when closed) hold everywhere.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace quillon {

class GString;
class GWideString;

// ---- Files ------------------------------------------------------------------
// An open file; a null handle stands for "no file".
struct FileObject;
using FileHandle = FileObject*;

// Existing regular file (or a symbolic link to one) for reading; null when
// missing, unreadable or anything else (a directory, a FIFO, a device). A
// FIFO is refused at once, never waited on.
FileHandle openFileForRead(const char* path);
// The path names something that exists and is not a regular file (a
// directory, a FIFO, a device), following symbolic links.
bool isOtherThanRegularFile(const char* path);
// Created, or emptied when it exists, for reading and writing.
FileHandle openFileForWrite(const char* path);
// A handle that takes over an open descriptor (closeFile closes it); null
// for a negative descriptor.
FileHandle adoptFileDescriptor(int fd);
// Closes (and deletes a delete-on-close temporary file); null is ignored.
// True only when closing failed.
bool closeFile(FileHandle file);
// Bytes read: fewer than count only at the end of the file or on an error; 0
// for a null file, a null buffer or a count below 1.
int64_t readFile(FileHandle file, void* buffer, int64_t count);
// Bytes written: fewer than count when a write failed part way; 0 for a null
// file or buffer or a count below 1.
int64_t writeFile(FileHandle file, const void* buffer, int64_t count);
// method: SEEK_SET, SEEK_CUR or SEEK_END. The new position, -1 for a null
// file or a failed seek.
int64_t seekFile(FileHandle file, int64_t distance, int method);
// The descriptor under the handle (for mapping), -1 for null.
int fileDescriptor(FileHandle file);
// The path names something that is not a directory.
bool fileExists(const char* path);
// The whole of a regular file of at most maxBytes into *out; false (for a
// missing, unreadable or larger file, or something other than a regular
// file) with *out holding no more than the limit.
bool readWholeFile(const std::string& path, size_t maxBytes, std::string* out);

// The browser sandbox does not exist here: never protected, and there is no
// special writable folder (the buffer is cleared and 0 returned).
bool isProtectedModeProcess();
int getWritableFolder(char* buffer, int size);
int getWritableFolder(char16_t* buffer, int size);

// A new empty file in the private temporary folder, made exclusively and
// open for reading and writing. With deleteOnClose the file is removed by
// closeFile. Only on success the name is stored: it replaces the GString's
// text, and is appended to the GWideString (callers pass an empty one).
// Without a name asked for, a delete-on-close file has none at all: nothing
// of it is left in the folder even when the process is killed.
FileHandle createTempFile(GString* nameOut, bool deleteOnClose);
FileHandle createTempFile(GWideString* nameOut, bool deleteOnClose);
FileHandle createTempFile(std::nullptr_t, bool deleteOnClose);

// A fresh name in the private temporary folder: an empty "<unique>.tmp" file
// is made and stays; with a non-empty extension (such as ".htm") the returned
// name has that extension in place of ".tmp" and no such file is made.
// Empty on failure or for an extension holding a '/'.
std::string GetTempFileWithExt(const char* extension);
std::u16string GetTempFileWithExtW(const char16_t* extension);

// path := the absolute, normalised form of path + "/" + name. A result
// longer than PATH_MAX leaves the path as it was. Returns path.
GString* appendToPath(GString* path, const char* name);

// Makes "x<seconds>.fon<extension>" in the private temporary folder, trying
// the next number while a name exists (at most 1000 names), and opens it with
// the fopen mode ("w", "wb", "w+b", ...). True with name and file set.
bool openTempFile(GString* nameOut, FILE** fileOut, const char* mode, const char* extension);

// Reads the next line, with its CR, LF or CR LF, of at most size - 1 bytes
// into buffer (NUL-terminated) and leaves the file just after it. Null at the
// end of the file.
char* getLine(char* buffer, int size, FileHandle file);

}  // namespace quillon
