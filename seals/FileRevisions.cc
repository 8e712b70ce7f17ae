/*
 * Finds revision ends by scanning the raw bytes: find looks for each "startxref", reads the
 * decimal offset after it, and keeps it only when isSection confirms that the offset starts an
 * xref table or an object whose dictionary has /Type /XRef. Each kept marker records the keyword's
 * position, that offset and where the revision stops. onlyBlank lets a caller test whether the
 * bytes between two such points hold only white space and comments.
 */
#include "seals/FileRevisions.h"

#include <algorithm>
#include <cstring>

#include "seals/StrictObject.h"

namespace quillon {

namespace {

// PDF white space, NUL included.
bool isWhite(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

constexpr std::string_view kStartXRef = "startxref";
constexpr std::string_view kEof = "%%EOF";
// An offset has at most this many digits.
constexpr int kMaxDigits = 15;

}  // namespace

bool FileRevisions::isSection(std::string_view bytes, int64_t offset) {
    const auto size = static_cast<int64_t>(bytes.size());
    if (offset < 0 || offset >= size) return false;
    // "xref" must be followed by a white-space byte, so "xrefs", or "xref" as the last bytes of
    // the file, is no table.
    if (bytes.substr(static_cast<size_t>(offset), 4) == "xref") {
        const int64_t after = offset + 4;
        return after < size &&
               isWhite(static_cast<unsigned char>(bytes[static_cast<size_t>(after)]));
    }
    // "num gen obj << /Type /XRef ... >>": the header read strictly, the
    // dictionary's names kept whatever follows it.
    int64_t p = offset;
    // Reads at most 10 digits, which keeps the value far from int64 overflow, and is false when no
    // digit stands at p.
    auto number = [&](int64_t* value) {
        const int64_t begin = p;
        *value = 0;
        while (p < size && p - begin < 10 && bytes[static_cast<size_t>(p)] >= '0' &&
               bytes[static_cast<size_t>(p)] <= '9')
            *value = *value * 10 + (bytes[static_cast<size_t>(p++)] - '0');
        return p > begin;
    };
    int64_t num = 0, gen = 0;
    if (!number(&num)) return false;
    while (p < size && isWhite(static_cast<unsigned char>(bytes[static_cast<size_t>(p)]))) ++p;
    // Numbers beyond an int object number or the 65535 generation limit are refused before the
    // casts to int.
    if (!number(&gen) || num > INT32_MAX || gen > 65535) return false;
    // The object is read from offset with the two numbers just parsed, and it counts only when its
    // /Type name is XRef.
    const StrictObject object =
        StrictObject::read(bytes, offset, static_cast<int>(num), static_cast<int>(gen), nullptr);
    return object.hasName("Type", "XRef");
}

std::vector<FileRevisions::Marker> FileRevisions::find(std::string_view bytes) {
    std::vector<Marker> out;
    const auto size = static_cast<int64_t>(bytes.size());
    size_t from = 0;
    for (;;) {
        const size_t at = bytes.find(kStartXRef, from);
        if (at == std::string_view::npos) break;
        // The next search starts after this keyword, so a marker rejected by the continue below is
        // not found again and the loop always advances.
        from = at + kStartXRef.size();
        auto p = static_cast<int64_t>(from);
        while (p < size && isWhite(static_cast<unsigned char>(bytes[static_cast<size_t>(p)]))) ++p;
        const int64_t digits = p;
        int64_t section = 0;
        // At most 15 digits, which keeps section under 10^15 and within int64.
        while (p < size && p - digits < kMaxDigits && bytes[static_cast<size_t>(p)] >= '0' &&
               bytes[static_cast<size_t>(p)] <= '9')
            section = section * 10 + (bytes[static_cast<size_t>(p++)] - '0');
        // No digits, or an offset that names no section: a "startxref" inside data, not a
        // revision's end.
        if (p == digits || !isSection(bytes, section)) continue;
        // The "%%EOF" that ends it, after white space, and one line end.
        int64_t end = p;
        int64_t q = p;
        while (q < size && isWhite(static_cast<unsigned char>(bytes[static_cast<size_t>(q)]))) ++q;
        // Without a %%EOF the revision ends just past the number. For example,
        // "startxref\n1234\n%%EOF\r\n" gives section 1234 and an end just past the final \n,
        // because the CR and the LF are each taken once, so "\r\n" counts as one line end.
        if (bytes.substr(static_cast<size_t>(q), kEof.size()) == kEof) {
            end = q + static_cast<int64_t>(kEof.size());
            if (end < size && bytes[static_cast<size_t>(end)] == '\r') ++end;
            if (end < size && bytes[static_cast<size_t>(end)] == '\n') ++end;
        }
        Marker m;
        m.at = static_cast<int64_t>(at);
        m.section = section;
        m.end = end;
        out.push_back(m);
        // The next search resumes past the %%EOF just consumed, and since end is never before from
        // this only moves forward.
        from = static_cast<size_t>(std::max<int64_t>(end, static_cast<int64_t>(from)));
    }
    return out;
}

bool FileRevisions::onlyBlank(std::string_view bytes, int64_t from, int64_t to, int64_t* stray) {
    // The range is clamped to the bytes and a negative from to 0, so an empty range counts as
    // blank.
    to = std::min<int64_t>(to, static_cast<int64_t>(bytes.size()));
    for (int64_t p = std::max<int64_t>(from, 0); p < to; ++p) {
        const auto c = static_cast<unsigned char>(bytes[static_cast<size_t>(p)]);
        if (isWhite(c)) continue;
        // A comment runs to the next CR or LF, which the loop then passes over as white space.
        if (c == '%') {
            while (p < to && bytes[static_cast<size_t>(p)] != '\r' &&
                   bytes[static_cast<size_t>(p)] != '\n')
                ++p;
            continue;
        }
        // *stray gets the offset of the first byte that is neither blank nor comment, when the
        // caller asks for it.
        if (stray) *stray = p;
        return false;
    }
    return true;
}

}  // namespace quillon
