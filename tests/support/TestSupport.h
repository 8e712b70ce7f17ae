#pragma once
// Small helpers shared by the test suites: temporary folders, running the
// command-line tool and outside oracles, reading whole files.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon {
class GString;
}

namespace quillon::test {

// A fresh folder removed again when the object goes out of scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with an argument vector (no shell), feeding `input` to its
// standard input, and collects both output streams.
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = {});

// The path of the built `quillon` tool (set by CTest through QUILLON_TOOL).
std::string toolPath();
// The root of the source tree (QUILLON_SOURCE_DIR).
std::filesystem::path sourceDir();

// Sets (or, with nullopt, unsets) an environment variable for one scope and
// restores the earlier value afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The sample document of the source tree (resources/samples/sample.pdf).
std::filesystem::path samplePdf();

// The generated PDF fixtures (tests/fixtures/make_fixtures.py), made once per
// test binary into a temporary folder that lives until the binary exits.
const std::filesystem::path& fixtures();

// The folder of real-world PDF files that tests/realworld/fetch.sh fills
// ($QUILLON_REALWORLD_DIR, by default build/realworld, then pdf/).
std::filesystem::path realWorldDir();
// Its files of one variant: "" the originals, else the qpdf transformation
// whose name fetch.sh puts before ".pdf" ("objstm", "linearized",
// "encrypted", "encrypted-rc4"); sorted, empty when nothing was fetched.
std::vector<std::filesystem::path> realWorldFiles(const std::string& variant);

// The box around the pixels that differ between two pictures of packed
// 8-bit RGB rows `width` pixels wide; empty when none does.
struct PixelBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};
PixelBox differingPixels(const std::string& a, const std::string& b, int width);

// A whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The bytes deflated by zlib itself (a zlib stream, as a Flate filter reads
// it), at the given level; for data the engine's own compressor must not make.
std::string zlibDeflated(const std::string& bytes, int level = -1);
// What zlib inflates of zlib data (its header skipped, its checksum
// unchecked) before the data ends, is cut short or found damaged.
std::string zlibInflatedBeforeDamage(const std::string& bytes);

// True when `text` is `count` runs of digits joined by `separator`, each run
// `minDigits` to `maxDigits` long; with `hex` the digits are 0-9 and A-F.
// ("192.168.0.1" is 4 runs of 1 to 3 digits joined by '.'.)
bool isDigitGroups(const std::string& text, char separator, int count, int minDigits, int maxDigits,
                   bool hex = false);

// The blank-separated words of a text, in order (text compared with what an
// outside program extracted, whose line breaks differ from ours).
std::vector<std::string> wordsOf(const std::string& text);

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Texts in one line, each in brackets: a verdict's reasons in a failed
// expectation's message.
inline std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += "[" + t + "] ";
    return out;
}

// Bytes of a literal, NULs included.
template <std::size_t N>
std::string B(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// The bytes of an engine string, NULs included; empty for null.
std::string bytesOf(const GString* s);
inline std::string bytesOf(const GString& s) {
    return bytesOf(&s);
}

}  // namespace quillon::test
