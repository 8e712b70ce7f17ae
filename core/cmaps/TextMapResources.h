#pragma once
// The text-mapping tables the module carries beside its CMaps, packed at
// build time from the published tables (scripts/pack_text_maps.py) and
// compiled in:
//   - the CID-to-Unicode table of the collection of the packed CMaps, which
//     turns the CIDs of a font without its own ToUnicode map into text;
//   - the Unicode maps of the Chinese text encodings (EUC-CN, GBK,
//     ISO-2022-CN), which turn text into the bytes of the encoding.
//
// Packed forms (integers little-endian; the CID-to-Unicode table as a zlib
// stream, the Unicode maps uncompressed, since a text export reads its map
// at every start):
//   CID-to-Unicode  one u32 a CID, in CID order
//   Unicode map     u32 n, n ranges {u32 start, u32 end, u32 code,
//                   u8 bytes 1..4}, sorted and not overlapping; u32 m, m
//                   extras {u32 character, u8 length, the bytes}

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon {

struct PackedUnicodeMap {
    // Characters start..end become code + (c - start), written high byte
    // first over nBytes bytes.
    struct Range {
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t code = 0;
        unsigned nBytes = 0;
    };
    // One character written as a byte sequence too long for a range.
    struct Extra {
        uint32_t u = 0;
        std::string bytes;
    };
    // The ranges in order, either held or read in place from the packed
    // bytes: a carried map has ten thousand ranges, and copying them out at
    // every text export cost more than the export of a small document's
    // text.
    class Ranges {
      public:
        // The size of a packed range: u32 start, end and code, u8 bytes.
        static constexpr std::size_t kPackedSize = 13;

        Ranges() = default;
        explicit Ranges(std::vector<Range> held) : held_(std::move(held)), count_(held_.size()) {}
        // count packed ranges at packed, which must outlive every copy.
        static Ranges inPlace(const unsigned char* packed, std::size_t count) {
            Ranges r;
            r.packed_ = packed;
            r.count_ = count;
            return r;
        }

        std::size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        Range operator[](std::size_t i) const { return packed_ ? unpack(i) : held_[i]; }

        class Iterator {
          public:
            Iterator(const Ranges* ranges, std::size_t i) : ranges_(ranges), i_(i) {}
            Range operator*() const { return (*ranges_)[i_]; }
            Iterator& operator++() {
                ++i_;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return i_ != other.i_; }

          private:
            const Ranges* ranges_;
            std::size_t i_;
        };
        Iterator begin() const { return {this, 0}; }
        Iterator end() const { return {this, count_}; }

      private:
        Range unpack(std::size_t i) const;

        std::vector<Range> held_;
        const unsigned char* packed_ = nullptr;
        std::size_t count_ = 0;
    };
    Ranges ranges;
    std::vector<Extra> extras;
};

// The Unicode values of the collection's CIDs (index: CID); nullopt for a
// collection whose table the module does not carry.
std::optional<std::vector<uint32_t>> loadPackedCidToUnicode(std::string_view collection);

// The collection's table as the module carries it, still packed; empty for a
// collection whose table the module does not carry.
std::string_view packedCidToUnicodeData(std::string_view collection);

// The map of a text encoding, by name compared without case; nullopt for an
// encoding the module does not carry.
std::optional<PackedUnicodeMap> loadPackedUnicodeMap(std::string_view encodingName);

// The names of the carried Unicode maps.
std::vector<std::string_view> packedUnicodeMapNames();

// The decoders of the inflated forms. False for bytes cut short or left
// over, a CID table of no entries or with a value beyond U+10FFFF, and a map
// whose ranges are out of order, overlap, run backwards, use 0 or more than
// 4 bytes, or count past what their bytes hold.
// A decoded map reads its ranges in place: bytes must outlive it.
bool decodeCidToUnicode(std::string_view bytes, std::vector<uint32_t>* out);
bool decodeUnicodeMap(std::string_view bytes, PackedUnicodeMap* out);

}  // namespace quillon
