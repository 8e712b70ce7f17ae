/*
 * Unpacks the CID-keyed CMaps built into the program. Each resource is a zlib stream of records:
 * findCMapResource locates one by name, inflateCMapResource expands it under a size cap,
 * decodeCMapRecords parses the stream into CMapRecord values, and cmapProgramText writes them out
 * as a PostScript CMap resource. unpackCMap chains these steps for one name, and unpackCMapsInto
 * writes every packed CMap into a folder, each through a temporary file renamed over its target.
 * Each decoding step fails as a whole, giving an empty result or nullopt rather than partial
 * records or text.
 */
#include "core/CMapResources.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <system_error>

// The 33 packed CMaps: identifier of the resource, CMap name. The build packs
// the same list (core/CMakeLists.txt) into quillon::resources::cmap_<resource>.
#define QUILLON_PACKED_CMAPS(X)         \
    X(ADOBE_GB1_0, "Adobe-GB1-0")       \
    X(ADOBE_GB1_1, "Adobe-GB1-1")       \
    X(ADOBE_GB1_2, "Adobe-GB1-2")       \
    X(ADOBE_GB1_3, "Adobe-GB1-3")       \
    X(ADOBE_GB1_4, "Adobe-GB1-4")       \
    X(ADOBE_GB1_UCS2, "Adobe-GB1-UCS2") \
    X(GBK2K_H, "GBK2K-H")               \
    X(GBK2K_V, "GBK2K-V")               \
    X(GBKP_EUC_H, "GBKp-EUC-H")         \
    X(GBKP_EUC_V, "GBKp-EUC-V")         \
    X(GBK_EUC_H, "GBK-EUC-H")           \
    X(GBK_EUC_V, "GBK-EUC-V")           \
    X(GBK_EUC_UCS2, "GBK-EUC-UCS2")     \
    X(GBPC_EUC_H, "GBpc-EUC-H")         \
    X(GBPC_EUC_V, "GBpc-EUC-V")         \
    X(GBPC_EUC_UCS2, "GBpc-EUC-UCS2")   \
    X(GBPC_EUC_UCS2C, "GBpc-EUC-UCS2C") \
    X(GBTPC_EUC_H, "GBTpc-EUC-H")       \
    X(GBTPC_EUC_V, "GBTpc-EUC-V")       \
    X(GBT_EUC_H, "GBT-EUC-H")           \
    X(GBT_EUC_V, "GBT-EUC-V")           \
    X(GBT_H, "GBT-H")                   \
    X(GBT_V, "GBT-V")                   \
    X(GB_EUC_H, "GB-EUC-H")             \
    X(GB_EUC_V, "GB-EUC-V")             \
    X(GB_H, "GB-H")                     \
    X(GB_V, "GB-V")                     \
    X(UNIGB_UCS2_H, "UniGB-UCS2-H")     \
    X(UNIGB_UCS2_V, "UniGB-UCS2-V")     \
    X(UNIGB_UTF16_H, "UniGB-UTF16-H")   \
    X(UNIGB_UTF16_V, "UniGB-UTF16-V")   \
    X(UNIGB_UTF8_H, "UniGB-UTF8-H")     \
    X(UNIGB_UTF8_V, "UniGB-UTF8-V")

namespace quillon::resources {
// Declares, for each listed entry, the byte array and its size that the build supplies.
#define QUILLON_DECLARE_CMAP(id, name)      \
    extern const unsigned char cmap_##id[]; \
    extern const std::size_t cmap_##id##_size;
QUILLON_PACKED_CMAPS(QUILLON_DECLARE_CMAP)
#undef QUILLON_DECLARE_CMAP
}  // namespace quillon::resources

namespace quillon {

namespace {

#define QUILLON_CMAP_ENTRY(id, name) \
    CMapResource{name, #id, resources::cmap_##id, resources::cmap_##id##_size},
// Expanded from the same list as the declarations, so every entry pairs its CMap name and
// identifier with the matching bytes, in list order.
const CMapResource kResources[] = {QUILLON_PACKED_CMAPS(QUILLON_CMAP_ENTRY)};
#undef QUILLON_CMAP_ENTRY

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// A CMap name ends up as a file name in the PDF library's CMap folder and as
// a PostScript name in the program text: keep it to the characters of the
// published CMap names.
bool isSafeCMapName(std::string_view name) {
    // A leading '.' rules out "." and ".."; with no '/', '\\', blank or parenthesis admitted, a
    // name stays a single file name and cannot end the PostScript name or the comment it is
    // written into.
    if (name.empty() || name.size() > 127 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Reads the records' fields, never past the end of the bytes.
class RecordReader {
  public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }

    bool byte(uint8_t* out) {
        if (pos_ >= bytes_.size()) return false;
        *out = static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }

    bool u32(uint32_t* out) { return code(4, out); }

    // n bytes, low byte first.
    bool code(int n, uint32_t* out) {
        // Low byte first: bytes 0x34 0x12 with n = 2 give 0x1234. A failed read leaves pos_
        // unchanged, and pos_ never passes the end, so the subtraction cannot wrap.
        if (n < 1 || n > 4 || bytes_.size() - pos_ < static_cast<std::size_t>(n)) return false;
        uint32_t value = 0;
        for (int i = 0; i < n; ++i) {
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
        }
        pos_ += static_cast<std::size_t>(n);
        *out = value;
        return true;
    }

    bool text(uint32_t length, std::string* out) {
        if (length > bytes_.size() - pos_) return false;
        out->assign(bytes_.substr(pos_, length));
        pos_ += length;
        return true;
    }

    // The code length of the next list item; 0 ends the list.
    bool itemLength(int* n) {
        uint8_t b;
        *n = -1;
        // A length byte above 4, or no byte left, fails with *n at -1.
        if (!byte(&b) || b > 4) return false;
        *n = b;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// A record is its type byte, already read, followed by a payload read here; the record is kept
// only when its whole payload reads.
bool decodeRecord(RecordReader& in, uint8_t type, std::vector<CMapRecord>* records) {
    CMapRecord record;
    record.type = static_cast<CMapRecord::Type>(type);
    int n = -1;  // stays non-zero when a list ends without its terminator
    switch (record.type) {
        case CMapRecord::Type::UseCMap: {
            uint32_t length;
            // A 32-bit length, then the name, which must pass isSafeCMapName.
            if (!in.u32(&length) || !in.text(length, &record.useCMap)) return false;
            if (!isSafeCMapName(record.useCMap)) return false;
            break;
        }
        case CMapRecord::Type::WritingMode:
            // Only writing modes 0 and 1 are accepted.
            if (!in.u32(&record.writingMode) || record.writingMode > 1) return false;
            break;
        case CMapRecord::Type::CodeSpaceRanges:
            // Each item is a length byte (1 to 4) followed by codes of that length; a zero byte
            // ends the list. Running out of bytes or a length above 4 leaves n at -1, so the check
            // after the loop fails.
            while (in.itemLength(&n)) {
                if (n == 0) break;
                CMapCodeRange item{n, 0, 0};
                if (!in.code(n, &item.low) || !in.code(n, &item.high)) return false;
                record.codeSpaceRanges.push_back(item);
            }
            if (n != 0) return false;
            break;
        case CMapRecord::Type::SingleMappings:
            while (in.itemLength(&n)) {
                if (n == 0) break;
                CMapSingleMapping item{n, 0, 0};
                // The CID is always four bytes, whatever the code length.
                if (!in.code(n, &item.code) || !in.u32(&item.cid)) return false;
                record.singleMappings.push_back(item);
            }
            if (n != 0) return false;
            break;
        case CMapRecord::Type::RangeMappings:
            while (in.itemLength(&n)) {
                if (n == 0) break;
                CMapRangeMapping item{n, 0, 0, 0};
                if (!in.code(n, &item.low) || !in.code(n, &item.high) || !in.u32(&item.firstCid)) {
                    return false;
                }
                record.rangeMappings.push_back(item);
            }
            if (n != 0) return false;
            break;
        default:
            // Only the type byte is consumed, so the bytes after it are read as the next record's
            // type.
            return true;  // unknown type bytes are skipped
    }
    records->push_back(std::move(record));
    return true;
}

void appendCode(std::string* out, int length, uint32_t value) {
    static const char kHex[] = "0123456789abcdef";
    out->push_back('<');
    // High byte first, in lower-case hex: length 2 and value 0x8140 give "<8140>"; bytes of value
    // above length are not written.
    for (int i = length - 1; i >= 0; --i) {
        const unsigned b = (value >> (8 * i)) & 0xffu;
        out->push_back(kHex[b >> 4]);
        out->push_back(kHex[b & 0xf]);
    }
    out->push_back('>');
}

bool validLength(int n) {
    return n >= 1 && n <= 4;
}

// PostScript allows at most 100 entries in one begin...end block.
constexpr std::size_t kBlockEntries = 100;

template <typename Item, typename WriteItem>
bool appendBlocks(std::string* out, const std::vector<Item>& items, const char* begin,
                  const char* end, WriteItem writeItem) {
    // Example: 250 items give blocks of 100, 100 and 50, each headed by its count; an empty list
    // writes nothing. A failing item stops mid-block, and the caller then discards the whole text.
    for (std::size_t start = 0; start < items.size(); start += kBlockEntries) {
        const std::size_t count = std::min(kBlockEntries, items.size() - start);
        *out += std::to_string(count) + " " + begin + "\n";
        for (std::size_t i = start; i < start + count; ++i) {
            if (!writeItem(items[i])) return false;
            out->push_back('\n');
        }
        *out += std::string(end) + "\n\n";
    }
    return true;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A short write resumes where it stopped; an interrupted call is retried.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool replaceFile(const std::filesystem::path& target, const std::string& bytes) {
    // The temporary file sits beside the target, so the rename stays on one filesystem and
    // replaces the target in one step: readers see the old file or the new one.
    std::string pattern = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes);
    // close is called even after a failed write, so the descriptor is always released.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(pattern.c_str(), target.c_str()) == 0;
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok) ::unlink(pattern.c_str());
    return ok;
}

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const CMapResource> cmapResources() {
    return kResources;
}

const CMapResource* findCMapResource(std::string_view cmapName) {
    for (const CMapResource& resource : kResources) {
        const std::string_view wanted = resource.resourceName;
        if (wanted.size() != cmapName.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < wanted.size() && same; ++i) {
            // Example: "gbk-euc-h" is compared as "GBK_EUC_H"; lengths must match first, so no
            // prefix matches.
            const char c = cmapName[i] == '-' ? '_' : upperAscii(cmapName[i]);
            same = (c == wanted[i]);
        }
        if (same) return &resource;
    }
    return nullptr;
}

bool inflateCMapResource(const unsigned char* data, std::size_t size, std::string* out) {
    out->clear();
    // avail_in is a 32-bit count, so larger inputs are refused rather than truncated.
    if (data == nullptr || size > UINT32_MAX) return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    std::array<unsigned char, 16384> chunk;
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&zs, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const std::size_t produced = chunk.size() - zs.avail_out;
        // out never exceeds the cap, so the subtraction cannot wrap; passing the cap ends the loop
        // as a memory error.
        if (produced > kMaxInflatedCMapSize - out->size()) {
            status = Z_MEM_ERROR;
            break;
        }
        out->append(reinterpret_cast<const char*>(chunk.data()), produced);
        // No progress possible: the input ended before the stream did.
        if (status == Z_OK && produced == 0 && zs.avail_in == 0) status = Z_BUF_ERROR;
    }
    inflateEnd(&zs);
    // Any ending other than the stream's end clears the output; bytes after the end of the stream
    // are not read.
    if (status != Z_STREAM_END) {
        out->clear();
        return false;
    }
    return true;
}

bool decodeCMapRecords(std::string_view bytes, std::vector<CMapRecord>* records) {
    records->clear();
    RecordReader in(bytes);
    // Empty input succeeds with no records. The byte read cannot fail here, because the reader is
    // not at its end.
    while (!in.atEnd()) {
        uint8_t type;
        in.byte(&type);
        if (!decodeRecord(in, type, records)) {
            // One bad record discards all the records read before it.
            records->clear();
            return false;
        }
    }
    return true;
}

std::optional<std::vector<CMapRecord>> loadPackedCMap(std::string_view cmapName) {
    const CMapResource* resource = findCMapResource(cmapName);
    // nullopt for an unknown name, a broken stream or a bad record.
    if (resource == nullptr) return std::nullopt;
    std::string bytes;
    std::vector<CMapRecord> records;
    if (!inflateCMapResource(resource->data, resource->size, &bytes) ||
        !decodeCMapRecords(bytes, &records)) {
        return std::nullopt;
    }
    return records;
}

std::optional<std::string> cmapProgramText(std::string_view cmapName,
                                           const std::vector<CMapRecord>& records) {
    // The name is checked because it goes into the comment header and becomes a PostScript name;
    // records are then written in their stored order.
    if (!isSafeCMapName(cmapName)) return std::nullopt;
    const std::string name(cmapName);
    // The collection comes from the font that names the CMap, so no
    // CIDSystemInfo is written.
    std::string out =
        "%!PS-Adobe-3.0 Resource-CMap\n"
        "%%DocumentNeededResources: ProcSet (CIDInit)\n"
        "%%IncludeResource: ProcSet (CIDInit)\n"
        "%%BeginResource: CMap (" +
        name +
        ")\n"
        "%%EndComments\n\n"
        "/CIDInit /ProcSet findresource begin\n\n"
        "12 dict begin\n\n"
        "begincmap\n\n"
        "/CMapName /" +
        name + " def\n/CMapType 1 def\n\n";

    for (const CMapRecord& record : records) {
        bool ok = true;
        switch (record.type) {
            case CMapRecord::Type::UseCMap:
                // Checked again, since the records may come from somewhere other than
                // decodeRecord.
                if (!isSafeCMapName(record.useCMap)) return std::nullopt;
                out += "/" + record.useCMap + " usecmap\n\n";
                break;
            case CMapRecord::Type::WritingMode:
                out += "/WMode " + std::to_string(record.writingMode) + " def\n\n";
                break;
            case CMapRecord::Type::CodeSpaceRanges:
                ok = appendBlocks(&out, record.codeSpaceRanges, "begincodespacerange",
                                  "endcodespacerange", [&out](const CMapCodeRange& r) {
                                      // Any item whose code length lies outside 1 to 4 rejects the
                                      // whole text.
                                      if (!validLength(r.length)) return false;
                                      appendCode(&out, r.length, r.low);
                                      out.push_back(' ');
                                      appendCode(&out, r.length, r.high);
                                      return true;
                                  });
                break;
            case CMapRecord::Type::SingleMappings:
                ok = appendBlocks(&out, record.singleMappings, "begincidchar", "endcidchar",
                                  [&out](const CMapSingleMapping& m) {
                                      if (!validLength(m.length)) return false;
                                      appendCode(&out, m.length, m.code);
                                      out += " " + std::to_string(m.cid);
                                      return true;
                                  });
                break;
            case CMapRecord::Type::RangeMappings:
                ok = appendBlocks(&out, record.rangeMappings, "begincidrange", "endcidrange",
                                  [&out](const CMapRangeMapping& m) {
                                      if (!validLength(m.length)) return false;
                                      appendCode(&out, m.length, m.low);
                                      out.push_back(' ');
                                      appendCode(&out, m.length, m.high);
                                      out += " " + std::to_string(m.firstCid);
                                      return true;
                                  });
                break;
        }
        if (!ok) return std::nullopt;
    }

    out +=
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n\n"
        "%%EndResource\n"
        "%%EOF\n";
    return out;
}

std::optional<std::string> unpackCMap(std::string_view cmapName) {
    const CMapResource* resource = findCMapResource(cmapName);
    if (resource == nullptr) return std::nullopt;
    // The table's own CMap name is used from here on, so any accepted spelling of the name yields
    // the same text.
    std::optional<std::vector<CMapRecord>> records = loadPackedCMap(resource->cmapName);
    if (!records) return std::nullopt;
    return cmapProgramText(resource->cmapName, *records);
}

bool unpackCMapsInto(const std::filesystem::path& folder) {
    std::error_code ec;
    // An existing folder is accepted; a path that exists but is not a folder fails.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) return false;
    bool ok = true;
    for (const CMapResource& resource : kResources) {
        std::optional<std::string> text = unpackCMap(resource.cmapName);
        // ok comes last, so every resource is still attempted after a failure; the result is false
        // if any failed.
        ok = text && replaceFile(folder / resource.cmapName, *text) && ok;
    }
    return ok;
}

}  // namespace quillon
