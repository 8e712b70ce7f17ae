#pragma once
// The CMaps of the Adobe-GB1 collection that the module carries, packed into
// compact records and compressed. They are built from the published CMap
// files when the library is built (scripts/pack_cmaps.py) and compiled in.
//
// A packed CMap is a zlib stream of records, each one type byte and a body
// (integers little-endian; codes of n bytes stored low byte first):
//   1 usecmap          u32 name length L, then L bytes of the name
//   2 writing mode     u32: 0 horizontal, 1 vertical
//   3 code-space       items n (1..4, 0 ends the list), low code, high code
//   4 single mappings  items n (0 ends), code, CID (u32)
//   5 range mappings   items n (0 ends), low code, high code, first CID (u32)
// A type byte of another value is skipped.
//
// The PDF library reads CMaps only as CMap programs from its CMap folder, so
// a packed CMap is turned back into such a program and written into our
// private data folder before the library needs it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The character collection of every packed CMap.
inline constexpr std::string_view kPackedCMapCollection = "Adobe-GB1";

struct CMapResource {
    const char* cmapName;      // "GBK-EUC-V"
    const char* resourceName;  // "GBK_EUC_V": upper case, '-' turned into '_'
    const unsigned char* data;
    std::size_t size;
};

// A digest of the carried data that the engine unpacks into its data folder
// (every packed CMap and the collection's CID-to-Unicode table), taken when
// they were packed: 64 hexadecimal digits, the SHA-256 of one line
// "<resource>.z <SHA-256 of its packed bytes>\n" for each, CMaps first in
// the order of cmapResources(). Builds that carry the same data have the same
// digest.
std::string_view carriedDataDigest();

// Every packed CMap, in a fixed order.
std::span<const CMapResource> cmapResources();

// The resource of a CMap name: the name with every '-' turned into '_',
// compared without case. Null when the module carries no such CMap.
const CMapResource* findCMapResource(std::string_view cmapName);

struct CMapCodeRange {
    int length = 0;  // bytes of each code, 1..4
    uint32_t low = 0;
    uint32_t high = 0;
};

struct CMapSingleMapping {
    int length = 0;
    uint32_t code = 0;
    uint32_t cid = 0;
};

struct CMapRangeMapping {
    int length = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    uint32_t firstCid = 0;  // for low; the following codes count up
};

struct CMapRecord {
    enum class Type : uint8_t {
        UseCMap = 1,
        WritingMode = 2,
        CodeSpaceRanges = 3,
        SingleMappings = 4,
        RangeMappings = 5,
    };
    Type type = Type::UseCMap;
    std::string useCMap;       // UseCMap
    uint32_t writingMode = 0;  // WritingMode
    std::vector<CMapCodeRange> codeSpaceRanges;
    std::vector<CMapSingleMapping> singleMappings;
    std::vector<CMapRangeMapping> rangeMappings;
};

// The most bytes one packed CMap may inflate to; the largest carried CMap
// needs a small fraction of it.
inline constexpr std::size_t kMaxInflatedCMapSize = 8u << 20;

// Inflates a packed CMap. False for a damaged or cut stream and for one that
// would inflate beyond kMaxInflatedCMapSize.
bool inflateCMapResource(const unsigned char* data, std::size_t size, std::string* out);

// Splits inflated bytes into records, in order. False when a record is cut
// short, a code length is beyond 4, a writing mode is not 0 or 1, or a
// usecmap name is empty or holds anything but letters, digits, '-', '_' and
// non-leading '.' (it becomes a file name in the PDF library).
bool decodeCMapRecords(std::string_view bytes, std::vector<CMapRecord>* records);

// The records of the named packed CMap; nullopt when there is no such
// resource or it is damaged.
std::optional<std::vector<CMapRecord>> loadPackedCMap(std::string_view cmapName);

// The CMap program of the records, which the PDF library reads as it reads a
// published CMap file: the statements in record order. Nullopt for a name
// that could not be a CMap file name (see decodeCMapRecords) or a record
// with a code length outside 1..4.
std::optional<std::string> cmapProgramText(std::string_view cmapName,
                                           const std::vector<CMapRecord>& records);

// The CMap program of the named packed CMap, under its own name.
std::optional<std::string> unpackCMap(std::string_view cmapName);

// Writes every packed CMap program into folder (made when missing), each
// under its CMap name, replaced whole so a reader never sees a partly
// written file; a new file is readable by its owner only. False when any could not be
// written or decoded.
bool unpackCMapsInto(const std::filesystem::path& folder);

}  // namespace quillon
