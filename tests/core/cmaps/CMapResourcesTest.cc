/*
 * Tests the module that carries the packed Adobe-GB1 CMaps. It covers finding a resource by name,
 * the digest over the carried bytes, bounded zlib inflation, decoding packed byte records into
 * CMapRecord values, writing those records back as PostScript CMap program text, and unpacking
 * every CMap into a folder. Data flows from a resource's bytes through inflateCMapResource and
 * decodeCMapRecords to records, and from records through cmapProgramText to text. loadPackedCMap
 * and unpackCMap give the records and the text by name. Program text is checked through
 * PSTokenizer, so spacing stays free and only token order matters.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/cmaps/CMapResources.h"
#include "core/cmaps/PSTokenizer.h"
#include "core/cmaps/TextMapResources.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using Type = CMapRecord::Type;

using test::B;

// The collection's CMaps that the module must carry, by their published names.
const std::vector<std::string> kCarried = {
    "Adobe-GB1-0",    "Adobe-GB1-1",    "Adobe-GB1-2",  "Adobe-GB1-3",  "Adobe-GB1-4",
    "Adobe-GB1-UCS2", "GBK2K-H",        "GBK2K-V",      "GBKp-EUC-H",   "GBKp-EUC-V",
    "GBK-EUC-H",      "GBK-EUC-V",      "GBK-EUC-UCS2", "GBpc-EUC-H",   "GBpc-EUC-V",
    "GBpc-EUC-UCS2",  "GBpc-EUC-UCS2C", "GBTpc-EUC-H",  "GBTpc-EUC-V",  "GBT-EUC-H",
    "GBT-EUC-V",      "GBT-H",          "GBT-V",        "GB-EUC-H",     "GB-EUC-V",
    "GB-H",           "GB-V",           "UniGB-UCS2-H", "UniGB-UCS2-V", "UniGB-UTF16-H",
    "UniGB-UTF16-V",  "UniGB-UTF8-H",   "UniGB-UTF8-V"};

// Adapts a string to the pointer-and-size form that inflateCMapResource takes.
bool inflateText(const std::string& packed, std::string* out) {
    return inflateCMapResource(reinterpret_cast<const unsigned char*>(packed.data()), packed.size(),
                               out);
}

// Runs PSTokenizer over a string held in memory: the callback hands out one byte per call and
// returns -1 at the end.
std::vector<std::string> tokensOf(const std::string& text) {
    struct Cursor {
        const std::string* text;
        std::size_t pos;
    } cursor{&text, 0};
    auto next = [](void* data) -> int {
        auto* c = static_cast<Cursor*>(data);
        if (c->pos >= c->text->size()) return -1;
        // The byte goes through unsigned char so that a high byte stays positive and can't be
        // taken for the -1 end mark.
        return static_cast<unsigned char>((*c->text)[c->pos++]);
    };
    PSTokenizer tokenizer(next, &cursor);
    std::vector<std::string> tokens;
    char buffer[256];
    int length;
    while (tokenizer.getToken(buffer, sizeof buffer, &length)) tokens.emplace_back(buffer);
    return tokens;
}

TEST(CMapResources, CarriesEveryCMapOfTheCollection) {
    // Equal counts plus a hit for every name mean the module carries these CMaps and no extra
    // ones.
    EXPECT_EQ(cmapResources().size(), kCarried.size());
    for (const std::string& name : kCarried) {
        SCOPED_TRACE(name);
        const CMapResource* resource = findCMapResource(name);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->cmapName, name);
        std::string expected = name;
        // The resource name is the CMap name upper-cased with dashes turned into underscores, so
        // "UniGB-UCS2-H" becomes "UNIGB_UCS2_H".
        for (char& c : expected) c = (c == '-') ? '_' : static_cast<char>(std::toupper(c));
        EXPECT_EQ(resource->resourceName, expected);
        std::optional<std::vector<CMapRecord>> records = loadPackedCMap(name);
        ASSERT_TRUE(records.has_value());
        EXPECT_FALSE(records->empty());
    }
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string hex;
    // Each digest byte gives two lowercase hex digits, high nibble first, so the 32-byte digest
    // becomes 64 characters.
    for (unsigned char b : digest) {
        hex += "0123456789abcdef"[b >> 4];
        hex += "0123456789abcdef"[b & 15];
    }
    return hex;
}

TEST(CMapResources, CarriedDataDigestCoversEveryResourceUnpacked) {
    // The digest the build took, against one taken here of the bytes the
    // module carries: a CMap or table added, dropped or packed otherwise
    // changes it, and with it the data folder the engine uses.
    std::string lines;
    // One line per resource, in the order cmapResources lists them, then one line for the
    // CID-to-Unicode table; reordering the resources also changes the result.
    for (const CMapResource& r : cmapResources())
        lines += std::string(r.resourceName) + ".z " +
                 sha256Hex({reinterpret_cast<const char*>(r.data), r.size}) + "\n";
    const std::string_view table = packedCidToUnicodeData(kPackedCMapCollection);
    ASSERT_FALSE(table.empty());
    lines += "CID_ADOBE_GB1.z " + sha256Hex(table) + "\n";
    EXPECT_EQ(carriedDataDigest(), sha256Hex(lines));
}

TEST(CMapResources, LookupTurnsDashesIntoUnderscoresAndIgnoresCase) {
    struct Lookup {
        const char* asked;
        const char* found;  // null: no resource
    };
    // Matching ignores case and treats '-' and '_' alike, as "Gbk_Euc-V" shows, but the length
    // must match exactly, and only carried GB names are found.
    const Lookup lookups[] = {
        {"GBK-EUC-V", "GBK-EUC-V"},
        {"gbk-euc-v", "GBK-EUC-V"},
        {"GBK_EUC_V", "GBK-EUC-V"},
        {"Gbk_Euc-V", "GBK-EUC-V"},
        {"unigb-utf16-h", "UniGB-UTF16-H"},
        {"GBKP-EUC-H", "GBKp-EUC-H"},
        {"", nullptr},
        {"GBK-EUC", nullptr},
        {"GBK-EUC-VV", nullptr},
        {"UniJIS-UCS2-H", nullptr},  // another collection
        {"Identity-H", nullptr},     // the PDF library's own
        {"UniGB-UTF32-H", nullptr},  // published, but not carried
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.asked);
        const CMapResource* resource = findCMapResource(lookup.asked);
        if (lookup.found == nullptr) {
            EXPECT_EQ(resource, nullptr);
            // A name that isn't found gives no records and no program text either.
            EXPECT_FALSE(loadPackedCMap(lookup.asked).has_value());
            EXPECT_FALSE(unpackCMap(lookup.asked).has_value());
        } else {
            ASSERT_NE(resource, nullptr);
            EXPECT_STREQ(resource->cmapName, lookup.found);
        }
    }
    // The view is 10 long and ends in a NUL, and that NUL counts as a character, so no name
    // matches.
    EXPECT_EQ(findCMapResource(std::string_view("GBK-EUC-V\0", 10)), nullptr);
}

TEST(CMapResources, VerticalCMapHoldsUseCMapWritingModeAndRanges) {
    const CMapResource* resource = findCMapResource("GBK-EUC-V");
    ASSERT_NE(resource, nullptr);
    EXPECT_STREQ(resource->resourceName, "GBK_EUC_V");
    std::string bytes;
    ASSERT_TRUE(inflateCMapResource(resource->data, resource->size, &bytes));

    // The byte layout: little-endian integers, codes low byte first.
    const std::string head =
        B("\x01\x09\x00\x00\x00GBK-EUC-H"
          "\x02\x01\x00\x00\x00"
          "\x05\x02\xa2\xa1\xa2\xa1\x3f\x02\x00\x00");
    EXPECT_EQ(bytes.substr(0, head.size()), head);

    std::vector<CMapRecord> records;
    ASSERT_TRUE(decodeCMapRecords(bytes, &records));
    // The vertical CMap holds three records in this order: a UseCMap naming its horizontal
    // sibling, writing mode 1, then 20 range mappings.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, Type::UseCMap);
    EXPECT_EQ(records[0].useCMap, "GBK-EUC-H");
    EXPECT_EQ(records[1].type, Type::WritingMode);
    EXPECT_EQ(records[1].writingMode, 1u);
    EXPECT_EQ(records[2].type, Type::RangeMappings);
    ASSERT_EQ(records[2].rangeMappings.size(), 20u);
    // The code bytes a2 a1, read low byte first, give 0xa1a2, and the CID bytes 3f 02 00 00 give
    // 575.
    const CMapRangeMapping& first = records[2].rangeMappings[0];
    EXPECT_EQ(first.length, 2);
    EXPECT_EQ(first.low, 0xa1a2u);
    EXPECT_EQ(first.high, 0xa1a2u);
    EXPECT_EQ(first.firstCid, 575u);
}

TEST(CMapResources, HorizontalCMapsHaveCodeSpaceAndMappings) {
    // Four-byte codes (GB 18030) and the four lengths of UTF-8 survive packing.
    struct Expect {
        const char* name;
        std::set<int> lengths;
    };
    // GBK2K-H needs 4-byte codes and UniGB-UTF8-H needs all four UTF-8 lengths; the sets must
    // match exactly, so a length lost or added in packing fails.
    for (const Expect& e : {Expect{"GBK2K-H", {1, 2, 4}}, Expect{"UniGB-UTF8-H", {1, 2, 3, 4}},
                            Expect{"UniGB-UTF16-H", {2, 4}}}) {
        SCOPED_TRACE(e.name);
        std::optional<std::vector<CMapRecord>> records = loadPackedCMap(e.name);
        ASSERT_TRUE(records.has_value());
        ASSERT_FALSE(records->empty());
        // Horizontal CMaps start with their writing mode, whereas the vertical one starts with
        // UseCMap.
        EXPECT_EQ(records->front().type, Type::WritingMode);
        std::set<int> spaceLengths;
        std::size_t mappings = 0;
        for (const CMapRecord& r : *records) {
            for (const CMapCodeRange& c : r.codeSpaceRanges) spaceLengths.insert(c.length);
            mappings += r.singleMappings.size() + r.rangeMappings.size();
        }
        EXPECT_EQ(spaceLengths, e.lengths);
        EXPECT_GT(mappings, 100u);
    }
}

TEST(CMapResources, DecodesRecordsAndRejectsDamagedOnes) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::size_t records;
    };
    // The cases show the format: a type byte, then a 4-byte length or value, or a list of entries
    // each led by its code length and closed by a zero byte. Unknown type bytes are skipped one at
    // a time, so 00, 07 and ff are passed over before the writing-mode record. A UseCMap length of
    // 3 reads only "GB-", leaving 'H' to be skipped as an unknown type. Empty names, names holding
    // a path or a blank, writing mode 2 and code length 5 are refused.
    const Case cases[] = {
        {"Empty", "", true, 0},
        {"UnknownTypesAreSkipped", B("\x00\x07\xff\x02\x00\x00\x00\x00"), true, 1},
        {"WritingModeCut", B("\x02\x01\x00"), false, 0},
        {"WritingModeTwo", B("\x02\x02\x00\x00\x00"), false, 0},
        {"UseCMapThenUnknownType", B("\x01\x03\x00\x00\x00GB-H"), true, 1},  // 'H' skipped
        {"UseCMapExact", B("\x01\x04\x00\x00\x00GB-H"), true, 1},
        {"UseCMapLengthBeyondData", B("\x01\xff\xff\xff\xffGB-H"), false, 0},
        {"UseCMapEmptyName", B("\x01\x00\x00\x00\x00"), false, 0},
        {"UseCMapPathName", B("\x01\x05\x00\x00\x00../GB"), false, 0},
        {"UseCMapBlank", B("\x01\x04\x00\x00\x00G B1"), false, 0},
        {"CodeSpace", B("\x03\x01\x00\x80\x02\xa1\xa1\xfe\xfe\x00"), true, 1},
        {"CodeSpaceWithoutEnd", B("\x03\x01\x00\x80"), false, 0},
        {"CodeSpaceCut", B("\x03\x02\xa1\xa1\xfe"), false, 0},
        {"CodeLengthFive", B("\x03\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"), false, 0},
        {"EmptyLists", B("\x03\x00\x04\x00\x05\x00"), true, 3},
        {"SingleCut", B("\x04\x02\xa2\xa1\x3f\x02\x00"), false, 0},
        {"RangeWithoutEnd", B("\x05\x01\x20\x7e\x01\x00\x00\x00"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two stale records sit in the vector beforehand, so the expected counts show it is
        // cleared on success and left empty on failure.
        std::vector<CMapRecord> records(2);  // stale content must go
        EXPECT_EQ(decodeCMapRecords(c.bytes, &records), c.ok);
        EXPECT_EQ(records.size(), c.records);
    }
}

TEST(CMapResources, DecodesEveryFieldInOrder) {
    // Each list ends with a zero byte. The 4-byte code 30 81 30 81, read low byte first, gives
    // 0x81308130, and the single bf bf ef with CID bytes 10 27 00 00 gives code 0xefbfbf and CID
    // 10000.
    const std::string bytes =
        B("\x01\x04\x00\x00\x00GB-H"
          "\x02\x01\x00\x00\x00"
          "\x03\x01\x00\x80\x04\x30\x81\x30\x81\x39\xfe\x39\xfe\x00"
          "\x04\x02\xa2\xa1\x3f\x02\x00\x00\x03\xbf\xbf\xef\x10\x27\x00\x00\x00"
          "\x05\x01\x20\x7e\x01\x00\x00\x00\x00");
    std::vector<CMapRecord> records;
    ASSERT_TRUE(decodeCMapRecords(bytes, &records));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].useCMap, "GB-H");
    EXPECT_EQ(records[1].writingMode, 1u);
    ASSERT_EQ(records[2].codeSpaceRanges.size(), 2u);
    EXPECT_EQ(records[2].codeSpaceRanges[1].length, 4);
    EXPECT_EQ(records[2].codeSpaceRanges[1].low, 0x81308130u);
    EXPECT_EQ(records[2].codeSpaceRanges[1].high, 0xfe39fe39u);
    ASSERT_EQ(records[3].singleMappings.size(), 2u);
    EXPECT_EQ(records[3].singleMappings[0].code, 0xa1a2u);
    EXPECT_EQ(records[3].singleMappings[0].cid, 575u);
    EXPECT_EQ(records[3].singleMappings[1].length, 3);
    EXPECT_EQ(records[3].singleMappings[1].code, 0xefbfbfu);
    EXPECT_EQ(records[3].singleMappings[1].cid, 10000u);
    ASSERT_EQ(records[4].rangeMappings.size(), 1u);
    EXPECT_EQ(records[4].rangeMappings[0].low, 0x20u);
    EXPECT_EQ(records[4].rangeMappings[0].high, 0x7eu);
    EXPECT_EQ(records[4].rangeMappings[0].firstCid, 1u);
}

TEST(CMapResources, InflatesOnlyWholeStreamsOfBoundedSize) {
    const std::string plain = "\x02\x00\x00\x00\x00 some record bytes";
    const std::string packed = test::zlibDeflated(plain, 9);
    // out starts non-empty so the test shows it is replaced, not appended to.
    std::string out = "stale";
    EXPECT_TRUE(inflateText(packed, &out));
    EXPECT_EQ(out, plain);

    // Cutting the last 3 bytes leaves an unfinished stream, which is refused and leaves out empty.
    EXPECT_FALSE(inflateText(packed.substr(0, packed.size() - 3), &out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(inflateText("not a zlib stream", &out));
    EXPECT_FALSE(inflateText("", &out));
    EXPECT_FALSE(inflateCMapResource(nullptr, 0, &out));

    // A small stream that would inflate past the limit is refused.
    EXPECT_FALSE(
        inflateText(test::zlibDeflated(std::string(kMaxInflatedCMapSize + 1, '\0'), 9), &out));
    EXPECT_TRUE(out.empty());
    // Exactly kMaxInflatedCMapSize bytes is still accepted, so the limit is inclusive; the refusal
    // above is for the one extra byte, measured after inflating, since zeros pack very small.
    EXPECT_TRUE(inflateText(test::zlibDeflated(std::string(kMaxInflatedCMapSize, '\0'), 9), &out));
    EXPECT_EQ(out.size(), kMaxInflatedCMapSize);
}

TEST(CMapResources, ProgramTextStatesTheRecordsInOrder) {
    std::vector<CMapRecord> records(5);
    records[0].type = Type::UseCMap;
    records[0].useCMap = "GB-H";
    records[1].type = Type::WritingMode;
    records[1].writingMode = 1;
    records[2].type = Type::CodeSpaceRanges;
    records[2].codeSpaceRanges = {{1, 0x00, 0x80}, {4, 0x81308130, 0xfe39fe39}};
    records[3].type = Type::SingleMappings;
    records[3].singleMappings = {{2, 0xa1a2, 575}, {3, 0x0000bf, 7}};
    records[4].type = Type::RangeMappings;
    records[4].rangeMappings = {{1, 0x20, 0x7e, 1}};

    // Codes are printed as two hex digits per byte of their length, so {3, 0x0000bf} becomes
    // <0000bf> with its leading zeros.
    std::optional<std::string> text = cmapProgramText("GB-X", records);
    ASSERT_TRUE(text.has_value());
    const std::vector<std::string> tokens = tokensOf(*text);
    const std::vector<std::string> body = {"/GB-H",
                                           "usecmap",
                                           "/WMode",
                                           "1",
                                           "def",
                                           "2",
                                           "begincodespacerange",
                                           "<00>",
                                           "<80>",
                                           "<81308130>",
                                           "<fe39fe39>",
                                           "endcodespacerange",
                                           "2",
                                           "begincidchar",
                                           "<a1a2>",
                                           "575",
                                           "<0000bf>",
                                           "7",
                                           "endcidchar",
                                           "1",
                                           "begincidrange",
                                           "<20>",
                                           "<7e>",
                                           "1",
                                           "endcidrange",
                                           "endcmap"};
    // The body is searched as one contiguous run, so record order and token order are checked
    // while the header around it may vary.
    auto at = std::search(tokens.begin(), tokens.end(), body.begin(), body.end());
    EXPECT_NE(at, tokens.end()) << *text;
    const std::vector<std::string> name = {"/CMapName", "/GB-X", "def"};
    EXPECT_NE(std::search(tokens.begin(), tokens.end(), name.begin(), name.end()), tokens.end());
    // The text must end with the %%EOF line, which is its last 6 characters.
    EXPECT_EQ(text->rfind("%%EOF\n"), text->size() - 6);
}

TEST(CMapResources, ProgramTextSplitsLongListsIntoBlocksOfAHundred) {
    std::vector<CMapRecord> records(1);
    records[0].type = Type::SingleMappings;
    for (uint32_t i = 0; i < 250; ++i) records[0].singleMappings.push_back({2, 0x8140 + i, i});
    std::optional<std::string> text = cmapProgramText("Big", records);
    ASSERT_TRUE(text.has_value());
    const std::vector<std::string> tokens = tokensOf(*text);
    std::vector<std::string> counts;
    std::size_t entries = 0;
    // Starts at 1 because each block's count is the token just before begincidchar; entries counts
    // the code tokens, one per mapping.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i] == "begincidchar") counts.push_back(tokens[i - 1]);
        if (tokens[i][0] == '<') ++entries;
    }
    // 250 mappings split into blocks of 100, 100 and 50, each headed by its own count.
    EXPECT_EQ(counts, (std::vector<std::string>{"100", "100", "50"}));
    EXPECT_EQ(entries, 250u);
}

TEST(CMapResources, ProgramTextRefusesBadNamesAndLengths) {
    // Each bad name is refused both as the CMap's own name and as a UseCMap target.
    for (const char* bad : {"", "../GB-H", "GB H", ".GB", "GB/H", "GB(H)"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cmapProgramText(bad, {}).has_value());
        std::vector<CMapRecord> records(1);
        records[0].useCMap = bad;
        EXPECT_FALSE(cmapProgramText("GB-V", records).has_value());
    }
    std::vector<CMapRecord> records(1);
    records[0].type = Type::RangeMappings;
    // Range mappings with code length 5 or 0 are refused; accepted code lengths run from 1 to 4.
    records[0].rangeMappings = {{5, 0, 0, 0}};
    EXPECT_FALSE(cmapProgramText("GB-V", records).has_value());
    records[0].rangeMappings = {{0, 0, 0, 0}};
    EXPECT_FALSE(cmapProgramText("GB-V", records).has_value());
}

TEST(CMapResources, UnpacksEveryCMapIntoAFolder) {
    test::TempDir temp;
    const std::filesystem::path folder = temp / "data/cMap/Adobe-GB1";
    // The second round writes over the files of the first and must still succeed, leaving exactly
    // the carried names in the folder.
    for (int round = 0; round < 2; ++round) {  // the second round replaces the files
        ASSERT_TRUE(unpackCMapsInto(folder));
        std::set<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            written.insert(entry.path().filename().string());
        }
        EXPECT_EQ(written, std::set<std::string>(kCarried.begin(), kCarried.end()));
    }
    for (const std::string& name : kCarried) {
        SCOPED_TRACE(name);
        std::optional<std::string> text = unpackCMap(name);
        ASSERT_TRUE(text.has_value());
        // Each file holds what unpackCMap gives for that name.
        EXPECT_EQ(test::readFile(folder / name), *text);
    }
    // The program of a vertical CMap names its horizontal sibling.
    const std::vector<std::string> tokens = tokensOf(test::readFile(folder / "GBK-EUC-V"));
    const std::vector<std::string> use = {"/GBK-EUC-H", "usecmap"};
    EXPECT_NE(std::search(tokens.begin(), tokens.end(), use.begin(), use.end()), tokens.end());
}

TEST(CMapResources, UnpackingIntoAFileFails) {
    test::TempDir temp;
    test::writeFile(temp / "file", "x");
    // The target path is a regular file, so unpacking fails and the file keeps its content.
    EXPECT_FALSE(unpackCMapsInto(temp / "file"));
    EXPECT_EQ(test::readFile(temp / "file"), "x");
}

}  // namespace
}  // namespace quillon
