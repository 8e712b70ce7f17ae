/*
 * Converts between Unicode characters and the bytes of one encoding, either through an encoder
 * function or through sorted ranges plus extra entries. Encoding goes through mapUnicode, which
 * tries the function first, then the per-ASCII byte cache filled in the constructor, then a binary
 * search of the ranges and a scan of the extras. Decoding builds flat tables for one- and two-byte
 * codes on first use, under a once flag, then reads the input greedily, shortest code first.
 * utf8Encode and ucs2Encode have the EncodeFn signature.
 */
#include "document/poppler/UnicodeMap.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/base/GString.h"

namespace quillon {

// Converts the vector into Ranges and delegates, so both forms get the same bounds and ASCII cache
// set-up.
UnicodeMap::UnicodeMap(std::string name, std::vector<Range> ranges, std::vector<Extra> extras)
    : UnicodeMap(std::move(name), Ranges(std::move(ranges)), std::move(extras)) {}

UnicodeMap::UnicodeMap(std::string name, Ranges ranges, std::vector<Extra> extras)
    : name_(std::move(name)), ranges_(std::move(ranges)), extras_(std::move(extras)) {
    // Finds the widest code and the span of two-byte codes the decode table must cover. For
    // example, a two-byte range with code 0x8140 over start 0x4E02 to end 0x4E05 stretches the
    // span to cover 0x8140..0x8143. Spans are clipped at 0xFFFF. With no usable two-byte range,
    // first stays 0xFFFF above last 0, which later means no table.
    for (const Range r : ranges_) {
        maxBytes_ = std::max(maxBytes_, r.nBytes);
        if (r.nBytes != 2 || r.end < r.start || r.code > 0xFFFF) continue;
        twoBytesFirst_ = std::min(twoBytesFirst_, r.code);
        twoBytesLast_ = std::max<uint32_t>(
            twoBytesLast_, std::min<uint64_t>(uint64_t{r.code} + (r.end - r.start), 0xFFFF));
    }
    // An ASCII character with an extra entry longer than the table holds is
    // searched each time.
    bool longExtra[128] = {};
    // A 4-byte search of such a character could fail and cache 0, and mapUnicode would then refuse
    // it even when given a larger buffer.
    for (const Extra& e : extras_)
        if (e.u < 128 && e.bytes.size() > sizeof(AsciiBytes::bytes)) longExtra[e.u] = true;
    for (uint32_t u = 0; u < 128; ++u) {
        if (longExtra[u]) continue;
        AsciiBytes& a = ascii_[u];
        // A count of 0 is cached too; it records that the character has no encoding here.
        a.count = static_cast<uint8_t>(searchUnicode(u, a.bytes, sizeof a.bytes));
    }
}

// A function map has no ranges or extras, so decoding through it copies every byte as the
// character of its own value. Its ascii_ stays kUncached, which mapUnicode never reaches because
// fn_ is tried first.
UnicodeMap::UnicodeMap(std::string name, EncodeFn fn) : name_(std::move(name)), fn_(fn) {}

int UnicodeMap::mapUnicode(uint32_t u, char* buf, int size) const {
    if (!buf || size <= 0) return 0;
    if (fn_) return fn_(u, buf, size);
    // A cached count above size gives 0 rather than a partial write. A cached 0 returns 0 with
    // nothing copied.
    if (u < 128 && ascii_[u].count != kUncached) {
        const AsciiBytes& a = ascii_[u];
        if (a.count > size) return 0;
        std::memcpy(buf, a.bytes, a.count);
        return a.count;
    }
    return searchUnicode(u, buf, size);
}

int UnicodeMap::searchUnicode(uint32_t u, char* buf, int size) const {
    if (!buf || size <= 0) return 0;
    // Binary search over the sorted ranges for the last that starts at or
    // before u.
    size_t lo = 0, hi = ranges_.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (u < ranges_[mid].start)
            hi = mid;
        else
            lo = mid + 1;
    }
    // Since ranges do not overlap, only this range can hold u. For example, range 0x4E00..0x4E10
    // with code 0xB0A1 and 2 bytes maps u 0x4E03 to code 0xB0A4, written high byte first as B0 A4.
    // A range that holds u but is wider than size gives 0 without trying the extras.
    if (lo > 0) {
        const Range r = ranges_[lo - 1];
        if (u <= r.end) {
            if (static_cast<int>(r.nBytes) > size || r.nBytes == 0 || r.nBytes > 4) return 0;
            const uint32_t code = r.code + (u - r.start);
            for (unsigned j = 0; j < r.nBytes; ++j)
                buf[j] = static_cast<char>((code >> (8 * (r.nBytes - 1 - j))) & 0xFF);
            return static_cast<int>(r.nBytes);
        }
    }
    // Extras are scanned in order, and the first one for u decides, even when its bytes do not
    // fit.
    for (const Extra& e : extras_) {
        if (e.u != u) continue;
        if (static_cast<int>(e.bytes.size()) > size) return 0;
        std::memcpy(buf, e.bytes.data(), e.bytes.size());
        return static_cast<int>(e.bytes.size());
    }
    return 0;
}

void UnicodeMap::buildDecodeIndex() const {
    // One- and two-byte codes (every map we carry) go into flat tables,
    // filled from the last range to the first so that the first range of a
    // code wins; longer codes keep their ranges, searched in order.
    oneByte_.assign(0x100, kNoCode);
    // A map of single bytes needs no table of two-byte codes.
    if (twoBytesFirst_ <= twoBytesLast_) {
        // There is one known-bit per slot, rounded up to whole 64-bit words, so 70 codes need two
        // words.
        twoBytes_.assign(twoBytesLast_ - twoBytesFirst_ + 1, 0);
        twoBytesKnown_.assign((twoBytes_.size() + 63) / 64, 0);
    }
    for (size_t i = ranges_.size(); i-- > 0;) {
        const Range r = ranges_[i];
        if (r.nBytes == 0 || r.nBytes > 4 || r.end < r.start) continue;
        // Longer codes are collected backwards here and reversed at the end, so decodeCode scans
        // them in the ranges' order and the first range still wins.
        if (r.nBytes > 2) {
            longCodes_.push_back(r);
            continue;
        }
        const uint64_t count = uint64_t{r.end} - r.start + 1;
        if (r.nBytes == 1) {
            // Codes past the 256 slots are dropped. For example, a range at code 0xF0 with 0x20
            // characters fills only 0xF0..0xFF.
            if (r.code >= oneByte_.size()) continue;
            const uint64_t fits = std::min<uint64_t>(count, oneByte_.size() - r.code);
            for (uint64_t k = 0; k < fits; ++k)
                oneByte_[r.code + k] = r.start + static_cast<uint32_t>(k);
            continue;
        }
        if (r.code > 0xFFFF) continue;
        // The same clipping the constructor used keeps at inside the table sized from
        // twoBytesFirst_ to twoBytesLast_.
        const uint64_t fits = std::min<uint64_t>(count, 0x10000 - r.code);
        for (uint64_t k = 0; k < fits; ++k) {
            const size_t at = r.code + k - twoBytesFirst_;
            twoBytes_[at] = static_cast<uint16_t>((r.start + k) & 0xFFFF);
            twoBytesKnown_[at / 64] |= uint64_t{1} << (at % 64);
        }
    }
    std::reverse(longCodes_.begin(), longCodes_.end());
}

uint32_t UnicodeMap::decodeCode(unsigned nBytes, uint32_t code) const {
    if (nBytes == 1) return code < oneByte_.size() ? oneByte_[code] : kNoCode;
    if (nBytes == 2) {
        // A code below twoBytesFirst_ would wrap at to a huge value, but the explicit check
        // rejects it. Without a two-byte table the size is 0, so every code gives kNoCode.
        const uint32_t at = code - twoBytesFirst_;
        if (code < twoBytesFirst_ || at >= twoBytes_.size()) return kNoCode;
        return twoBytesKnown_[at / 64] >> (at % 64) & 1 ? twoBytes_[at] : kNoCode;
    }
    for (const Range& r : longCodes_)
        if (r.nBytes == nBytes && code >= r.code && code - r.code <= r.end - r.start)
            return r.start + (code - r.code);
    return kNoCode;
}

void UnicodeMap::decodeToUTF16BE(const char* bytes, int count, GString* out) const {
    if (!bytes || !out) return;
    // A count of 0 means a NUL-terminated string. A negative count returns early and leaves out's
    // text unchanged.
    if (count == 0) count = static_cast<int>(std::strlen(bytes));
    if (count <= 0) return;
    std::u16string units;
    decodeToUtf16(bytes, count, &units);
    std::string be;
    be.reserve(2 + 2 * units.size());
    // The output is the marker followed by each unit high byte first; "A" becomes FE FF 00 41.
    be += "\xFE\xFF";
    for (char16_t u : units) {
        be += static_cast<char>(u >> 8);
        be += static_cast<char>(u & 0xFF);
    }
    out->clear();
    out->append(be.data(), static_cast<int>(be.size()));
}

void UnicodeMap::decodeToUtf16(const char* bytes, int count, std::u16string* out) const {
    if (!bytes || !out) return;
    if (count == 0) count = static_cast<int>(std::strlen(bytes));
    out->clear();
    if (count <= 0) return;
    // std::call_once builds the tables on the first decode only, and concurrent first callers wait
    // for it; this is why the tables are mutable members of a const map.
    std::call_once(decodeOnce_, [this] { buildDecodeIndex(); });
    out->reserve(static_cast<size_t>(count));
    // A character past the first plane keeps its low 16 bits, as in the
    // library's UTF-16 text.
    auto put = [out](uint32_t u) { out->push_back(static_cast<char16_t>(u & 0xFFFF)); };
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    int i = 0;
    while (i < count) {
        // Bytes below 0x7F pass through without a lookup, while 0x7F and above go to the tables.
        if (p[i] < 0x7F) {
            put(p[i]);
            ++i;
            continue;
        }
        const int left = count - i;
        bool found = false;
        // Shorter codes first, as the ranges of every map we carry list the
        // single bytes before the multi-byte codes.
        for (unsigned n = 1; n <= maxBytes_ && static_cast<int>(n) <= left && !found; ++n) {
            uint32_t code = 0;
            for (unsigned j = 0; j < n; ++j) code = (code << 8) | p[i + j];
            const uint32_t u = decodeCode(n, code);
            if (u == kNoCode) continue;
            put(u);
            i += static_cast<int>(n);
            found = true;
        }
        // Extras are tried only after every code length fails, matched as raw byte prefixes in
        // list order.
        for (size_t e = 0; !found && e < extras_.size(); ++e) {
            const std::string& b = extras_[e].bytes;
            if (b.empty() || static_cast<int>(b.size()) > left ||
                std::memcmp(b.data(), p + i, b.size()) != 0)
                continue;
            put(extras_[e].u);
            i += static_cast<int>(b.size());
            found = true;
        }
        // An unknown byte stands for itself, so decoding never stops early or drops input.
        if (!found) {
            put(p[i]);
            ++i;
        }
    }
}

// For example, U+00E9 gives C3 A9 and U+20AC gives E2 82 AC. Each branch checks size first and
// returns 0 instead of writing part of a character.
int utf8Encode(uint32_t u, char* buf, int size) {
    if (!buf) return 0;
    auto b = [](uint32_t v) { return static_cast<char>(v); };
    if (u < 0x80) {
        if (size < 1) return 0;
        buf[0] = b(u);
        return 1;
    }
    if (u < 0x800) {
        if (size < 2) return 0;
        buf[0] = b(0xC0 | (u >> 6));
        buf[1] = b(0x80 | (u & 0x3F));
        return 2;
    }
    // All surrogates lie above 0x800, so this check only needs to come before the three-byte
    // branch.
    if (u >= 0xD800 && u <= 0xDFFF) return 0;
    if (u < 0x10000) {
        if (size < 3) return 0;
        buf[0] = b(0xE0 | (u >> 12));
        buf[1] = b(0x80 | ((u >> 6) & 0x3F));
        buf[2] = b(0x80 | (u & 0x3F));
        return 3;
    }
    if (u <= 0x10FFFF) {
        if (size < 4) return 0;
        buf[0] = b(0xF0 | (u >> 18));
        buf[1] = b(0x80 | ((u >> 12) & 0x3F));
        buf[2] = b(0x80 | ((u >> 6) & 0x3F));
        buf[3] = b(0x80 | (u & 0x3F));
        return 4;
    }
    return 0;
}

// For example, U+4E2D gives 4E 2D. Characters past the first plane are refused, not written as
// surrogate pairs.
int ucs2Encode(uint32_t u, char* buf, int size) {
    if (!buf || size < 2 || u > 0xFFFF) return 0;
    buf[0] = static_cast<char>(u >> 8);
    buf[1] = static_cast<char>(u & 0xFF);
    return 2;
}

}  // namespace quillon
