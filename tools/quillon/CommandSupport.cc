/*
 * Helpers that the quillon commands share for reaching a PDF file and reporting on it. They open
 * the input as a stream or through the viewer's engine, answer password prompts from standard
 * input, and turn document and save error codes into one line on standard error under the
 * command's name. They also guard output paths and parse numbers and UTF-8 from the command line.
 * Each report function writes a whole "quillon COMMAND: ..." line and returns nothing, so the
 * caller picks the exit code. reportSaveFailure only sends a save error code on to the matching
 * report function.
 */
#include "tools/quillon/CommandSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileStamp.h"

namespace quillon::tool {

Retained<BaseStream> openInputFile(const char* command, const std::string& path, FileStamp* stamp) {
    // Refused before any open, so a device, FIFO or folder is never opened for reading here.
    if (isOtherThanRegularFile(path.c_str())) {
        std::fprintf(stderr, "quillon %s: %s is not a regular file\n", command, path.c_str());
        return {};
    }
    FileHandle file = openFileForRead(path.c_str());
    if (!file) {
        std::fprintf(stderr, "quillon %s: cannot open %s\n", command, path.c_str());
        return {};
    }
    // Before the mapping reads a byte: a file written meanwhile differs.
    if (stamp && !stampOfDescriptor(fileDescriptor(file), stamp)) {
        // Only this failure closes the handle itself; the later failure returns after the handle
        // was given to FileStream.
        closeFile(file);
        std::fprintf(stderr, "quillon %s: cannot open %s\n", command, path.c_str());
        return {};
    }
    Retained<BaseStream> stream(new FileStream(file, nullptr, nullptr));
    // A stream that is not ok is reported as an empty file; the handle was given to FileStream
    // above, so this path does not close it.
    if (!stream->isOk()) {
        std::fprintf(stderr, "quillon %s: %s is empty\n", command, path.c_str());
        return {};
    }
    return stream;
}

void reportChangedInput(const char* command, const std::string& path) {
    std::fprintf(stderr,
                 "quillon %s: %s changed since it was opened (another program or save wrote, "
                 "replaced or moved it); nothing was written\n",
                 command, path.c_str());
}

void reportWriteFailure(const char* command, const std::string& out) {
    // Zero means no system error was recorded, so the line ends at "failed" with no reason; ENOSPC
    // instead adds ": No space left on device".
    const int why = lastSaveSystemError();
    std::fprintf(stderr, "quillon %s: writing %s failed%s%s; nothing was changed\n", command,
                 out.c_str(), why ? ": " : "", why ? std::strerror(why) : "");
}

void reportNotReadBack(const char* command, const std::string& out) {
    std::fprintf(stderr,
                 "quillon %s: the file written for %s does not read back as the document (its "
                 "cross-reference data, catalog or pages); it was not kept, nothing was changed\n",
                 command, out.c_str());
}

void reportNoRandom(const char* command, const std::string& out) {
    std::fprintf(stderr,
                 "quillon %s: %s cannot be written encrypted: the system's random source gives "
                 "no bytes for the ciphers' initialisation vectors; nothing was changed\n",
                 command, out.c_str());
}

void reportUnsavable(const char* command, const std::string& in, bool full) {
    if (full)
        std::fprintf(stderr,
                     "quillon %s: %s cannot be rewritten: its catalog, its page tree or an object "
                     "it refers to cannot be read; nothing was written\n",
                     command, in.c_str());
    else
        std::fprintf(stderr, "quillon %s: %s has no readable catalog; nothing was written\n",
                     command, in.c_str());
}

void reportSaveFailure(const char* command, const std::string& in, const std::string& out,
                       int saveError, bool full) {
    // The input's name goes with the changed and unreadable cases, the output's with the rest; any
    // code other than the four named ones, unknown values included, is reported as a write
    // failure.
    switch (saveError) {
        case saveErrorChanged:
            reportChangedInput(command, in);
            break;
        case saveErrorUnreadable:
            reportUnsavable(command, in, full);
            break;
        case saveErrorNotReadBack:
            reportNotReadBack(command, out);
            break;
        case saveErrorNoRandom:
            reportNoRandom(command, out);
            break;
        default:
            reportWriteFailure(command, out);
            break;
    }
}

void appendLowerHex(std::string& out, const unsigned char* bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        // High nibble first: the byte 0xA5 appends "a5", so n bytes add 2n characters.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0f];
    }
}

bool checkOutputTarget(const char* command, const std::string& path) {
    if (!isOtherThanRegularFile(path.c_str())) return true;
    std::fprintf(stderr,
                 "quillon %s: %s exists and is not a regular file; it is never replaced, "
                 "nothing was written\n",
                 command, path.c_str());
    return false;
}

void moveToHeader(BaseStream* file, std::string* version) {
    const unsigned char* buf = file->getStartPointer();
    // Only the first 1024 bytes are searched, fewer in a shorter file; a null start pointer skips
    // the search and leaves the start unchanged.
    const int64_t n = std::min<int64_t>(file->getLength(), 1024);
    for (int64_t i = 0; buf && i + 5 <= n; ++i) {
        // The first match wins: three bytes of junk before "%PDF-1.7" give i = 3.
        if (std::memcmp(buf + i, "%PDF-", 5) != 0) continue;
        // Appends to whatever *version already holds, and stops at the first byte that is neither
        // digit nor dot, at the end of the searched bytes, or once the string has 8 characters:
        // "%PDF-1.7\n" adds "1.7".
        for (int64_t k = i + 5; version && k < n && version->size() < 8; ++k) {
            const char c = static_cast<char>(buf[k]);
            if (!((c >= '0' && c <= '9') || c == '.')) break;
            *version += c;
        }
        // Offsets in the stream now count from the '%' of the header.
        file->moveStart(i);
        return;
    }
}

double versionNumber(const std::string& version) {
    // strtod reads the longest numeric prefix, so "1.7" and "1.7.2" both give 1.7.
    return version.empty() ? 0.0 : std::strtod(version.c_str(), nullptr);
}

StandardAuthData* promptOnStdin(const char* prompt) {
    // On standard error, so that a pipe reading the output never gets it,
    // and in the tool's own language rather than the document layer's.
    const bool owner = prompt && std::strcmp(prompt, SecurityHandler::kOwnerPasswordPrompt) == 0;
    std::fprintf(stderr, "%s\n", owner ? "Owner password:" : "Password:");
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
    // End of input before any byte cancels with null; a bare newline gives an empty answer
    // instead, and a last line without a newline is still used.
    if (c == EOF && line.empty()) return nullptr;
    // Drops the carriage return of a CRLF line, so "abc\r\n" gives "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const GString typed(line.data(), static_cast<int>(line.size()), 0);
    // The local buffer is overwritten with zero bytes once typed has been built from it.
    std::fill(line.begin(), line.end(), '\0');
    // The one typed line is passed as both of StandardAuthData's password arguments.
    return new StandardAuthData(&typed, &typed);
}

std::unique_ptr<PdfDocEngine> openEngine(const char* command, const std::string& path,
                                         const GString* password) {
    auto engine = std::make_unique<PdfDocEngine>(nullptr, startEngine(), promptOnStdin);
    // The engine takes the path as UTF-16 and the password as a C string, or null when none was
    // given.
    const std::u16string name = Utf8ToWide(path);
    if (engine->load(name.c_str(), nullptr, password ? password->getCString() : nullptr))
        return engine;
    // After a failed load the engine may have no document; then the error is reported as
    // errOpenFile, otherwise as the document's own code with its cross-reference table, so an
    // unsupported encryption gets its own text.
    const PDFDoc* doc = engine->getDoc();
    std::fprintf(stderr, "quillon %s: %s %s\n", command, path.c_str(),
                 doc ? documentErrorText(doc->getErrorCode(), doc->getXRef())
                     : documentErrorText(PDFDoc::errOpenFile));
    return nullptr;
}

const char* documentErrorText(int code, const XRef* xref) {
    // No password opens a document encrypted by a method we cannot decrypt;
    // asking for another would send the person looking for one.
    if (code == PDFDoc::errPassword && xref && xref->isEncryptionUnsupported())
        return "cannot be opened: it is encrypted by a method that is not supported (only RC4 and "
               "128-bit AES are)";
    static const struct {
        int code;
        const char* text;
    } kTexts[] = {
        {PDFDoc::errOpenFile, "cannot be opened"},
        {PDFDoc::errCatalog, "has no readable catalog"},
        {PDFDoc::errDamaged, "has damaged cross-reference data"},
        {PDFDoc::errPassword, "cannot be opened: wrong or missing password"},
        {PDFDoc::errEmptyFile, "is empty"},
        {PDFDoc::errTempCopy, "cannot be copied to the temporary folder"},
    };
    for (const auto& t : kTexts)
        if (t.code == code) return t.text;
    // Codes not in the table fall back to this text, so every code yields a sentence end.
    return "cannot be read";
}

void reportUnreadable(const char* command, const std::string& path, const XRef& xref) {
    // A table read without its password has no trailer either: the
    // password is what to report then, not damage.
    std::fprintf(
        stderr, "quillon %s: %s %s\n", command, path.c_str(),
        documentErrorText(xref.getErrorCode() ? xref.getErrorCode() : XRef::kErrorDamaged, &xref));
}

std::unique_ptr<GString> passwordOption(const CommandLine& line) {
    if (!line.has("--password")) return nullptr;
    return std::make_unique<GString>(line.value("--password").c_str());
}

bool outputIsAnInput(const char* command, const std::string& output,
                     const std::vector<std::string>& inputs) {
    struct stat out;
    // An output that cannot be stat'ed, such as one that does not exist yet, cannot be an input,
    // so the result is false with no message.
    if (::stat(output.c_str(), &out) != 0) return false;
    for (const std::string& input : inputs) {
        struct stat in;
        // Device and inode together identify the file, so a hard link, another path or a symbolic
        // link to an input all match; inputs that cannot be stat'ed are skipped.
        if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            std::fprintf(stderr, "quillon %s: %s is the input %s; nothing was written\n", command,
                         output.c_str(), input.c_str());
            return true;
        }
    }
    return false;
}

bool parseInt(const std::string& text, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // *end must reach the terminator, so "12x" fails; the empty check is needed because "" parses
    // as 0 with *end already at the terminator. Out-of-range text saturates to LONG_MIN or
    // LONG_MAX, which the bounds then reject unless they include those values.
    if (text.empty() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool parseDouble(const std::string& text, double lo, double hi, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The negated conjunction rejects NaN, for which both comparisons are false; other forms
    // strtod accepts, such as "1e3" or "inf", face the same bounds.
    if (text.empty() || *end || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

int finishCommand(int code) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return code;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return code;
#endif
#endif
    // _exit runs no destructors, atexit handlers or stdio flushing, so the iostream and every open
    // C output stream are flushed first.
    std::cout.flush();
    std::fflush(nullptr);
    _exit(code);
}

bool decodeUtf8(const std::string& text, std::u32string& out) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // The lead byte gives the count of continuation bytes and its payload bits: 0xxxxxxx none,
        // 110xxxxx one, 1110xxxx two, 11110xxx three; a stray continuation byte or a byte 0xF8 and
        // above fails.
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails before any continuation byte is read.
        if (i + static_cast<size_t>(extra) >= text.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (d & 0x3F);
        }
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms fail (C0 80 decodes to 0, below the 0x80 a two-byte form must reach), as
        // do values above U+10FFFF and UTF-16 surrogates.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Appends after what out already holds; on failure the code points decoded before it stay
        // in out.
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

}  // namespace quillon::tool
