// The file layer's Flate stage against the rendering library's own Flate
// decoder: for sound and cut-short data, with and without a predictor, both
// give the same bytes, read in blocks and a byte at a time, and so does the
// whole-buffer inflater where it takes the data. Damaged data reads up to the
// damage: the bytes zlib inflates before it, which the library gives first
// too, then the end (where the library reads on past the damage); with a
// predictor, the rows of those bytes as the library reads them.

#include <gtest/gtest.h>
#include <zlib.h>

// clang-format off
#include <Object.h>
#include <Dict.h>
#include <Stream.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/pdf/FlateStream.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/StreamPredictor.h"
#include "document/poppler/PopplerStreams.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// A malloc'd copy of bytes for a memory stream that frees it.
unsigned char* copiedBytes(const std::string& bytes) {
    auto* buf = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    std::memcpy(buf, bytes.data(), bytes.size());
    return buf;
}

// Our memory stream over a copy of the bytes, read by the library through
// the adapter its image decoders read our streams with.
::Stream* memory(const std::string& bytes) {
    return toLibraryStream(
        new MemStream(copiedBytes(bytes), 0, static_cast<int64_t>(bytes.size()), nullptr, true));
}

// A DecodeParms entry: an integer, or the same number written as a real,
// which the decoders do not take.
struct Param {
    const char* key;
    int value;
    bool real = false;
};
using Params = std::vector<Param>;

// A stream dictionary of FlateDecode with the given DecodeParms, if any.
::Object flateDict(const Params& params) {
    ::Object dictObj(new ::Dict(static_cast<::XRef*>(nullptr)));
    dictObj.dictAdd("Filter", ::Object(::objName, "FlateDecode"));
    if (!params.empty()) {
        ::Object parms(new ::Dict(static_cast<::XRef*>(nullptr)));
        for (const auto& p : params)
            parms.dictAdd(p.key,
                          p.real ? ::Object(static_cast<double>(p.value)) : ::Object(p.value));
        dictObj.dictAdd("DecodeParms", std::move(parms));
    }
    return dictObj;
}

// The library's own decoder, made as it makes it for a stream dictionary.
std::unique_ptr<::Stream> libraryFlate(const std::string& bytes, const Params& params = {}) {
    ::Object dict = flateDict(params);
    return std::unique_ptr<::Stream>(memory(bytes)->addFilters(dict.getDict()));
}

// Our DecodeParms dictionary of params into slot (none for no params).
void ourParams(const Params& params, ObjSlot& slot) {
    if (params.empty()) return;
    Object::makeDict(slot.out());
    for (const auto& p : params)
        slot->dictSet(
            p.key, p.real ? Object::makeReal(nullptr, p.value) : Object::makeInt(nullptr, p.value));
}

// Our stage over a memory stream of the bytes, with the same DecodeParms.
Retained<Stream> ourFlate(const std::string& bytes, const Params& params = {}) {
    ObjSlot parms;
    ourParams(params, parms);
    auto* mem =
        new MemStream(copiedBytes(bytes), 0, static_cast<int64_t>(bytes.size()), nullptr, true);
    return Retained<Stream>(new FlateStream(mem, params.empty() ? nullptr : parms.get()));
}

std::string readBlocks(::Stream* s, int block) {
    s->reset();
    std::string out;
    std::vector<unsigned char> buf(static_cast<size_t>(block));
    for (int n; (n = s->doGetChars(block, buf.data())) > 0;)
        out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
    return out;
}

// Text that compresses with back references and literal runs alike.
std::string sampleText(size_t n) {
    std::string s;
    unsigned x = 12345;
    while (s.size() < n) {
        x = x * 1103515245 + 12345;
        s += "BT /F1 12 Tf 72 " + std::to_string(x % 700) + " Td (line " + std::to_string(x % 97) +
             ") Tj ET\n";
        if (x % 5 == 0) s.push_back(static_cast<char>(x >> 24));
    }
    s.resize(n);
    return s;
}

// Equal bytes, or where and how they part (decoded rows can be megabytes).
void expectBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return;
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    ADD_FAILURE() << actual.size() << " bytes where " << expected.size()
                  << " were expected, first differing at " << (diff.first - actual.begin());
}

// The bytes inflated whole into *out; what inflateWhole answers (-1 where
// it leaves the data to the stage). Counts the room asked for.
int64_t inflateWhole(const std::string& bytes, std::string* out, int64_t bound = int64_t{256} << 20,
                     int* tries = nullptr) {
    std::vector<unsigned char> room;
    const int64_t n = FlateStream::inflateWhole(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
        [&](size_t want, size_t* capacity) {
            if (tries) ++*tries;
            room.resize(want);
            *capacity = room.size();
            return room.data();
        },
        bound);
    if (n >= 0) out->assign(reinterpret_cast<const char*>(room.data()), static_cast<size_t>(n));
    return n;
}

// What the library's decoder gives; ours gives the same read in any way, and
// again after a reset.
std::string expectSame(const std::string& bytes, const Params& params = {}) {
    auto lib = libraryFlate(bytes, params);
    Retained<Stream> ours = ourFlate(bytes, params);
    EXPECT_TRUE(lib);
    if (!lib) return {};
    const std::string expected = readBlocks(lib.get(), 4096);
    expectBytes(test::readStream(ours.get(), 4096), expected);
    expectBytes(test::readStream(ours.get(), 7), expected);
    expectBytes(test::readStreamLookedChars(ours.get()), expected);
    EXPECT_FALSE(ours->overBound());
    if (params.empty()) {
        std::string whole;
        if (inflateWhole(bytes, &whole) >= 0) expectBytes(whole, expected);
    }
    return expected;
}

// Damaged data: ours reads what zlib inflates before the damage, which the
// library gives first as well, and reads it as the same bytes sound would.
void expectReadUpToTheDamage(const std::string& damaged, const Params& params = {}) {
    const std::string before = test::zlibInflatedBeforeDamage(damaged);
    auto lib = libraryFlate(damaged, params);
    const std::string library = readBlocks(lib.get(), 4096);
    const std::string ours = test::readStream(ourFlate(damaged, params).get(), 4096);
    if (params.empty()) {
        expectBytes(ours, before);
        EXPECT_TRUE(library.compare(0, before.size(), before) == 0);
    } else {
        // The rows of those bytes, as both decoders read them once sound.
        expectBytes(ours, expectSame(test::zlibDeflated(before), params));
    }
}

// Predicted rows of pseudo-random bytes, each after its row type byte; the
// bytes need not come from an image, as both decoders must agree on any.
std::string pngRows(const std::vector<int>& types, size_t rowLength, unsigned seed) {
    std::string s;
    for (int type : types) {
        s.push_back(static_cast<char>(type));
        for (size_t i = 0; i < rowLength; ++i) {
            seed = seed * 1103515245 + 12345;
            // Runs of small steps as well as noise, so that every predictor
            // branch (Paeth's three picks, carries in Average) is taken.
            s.push_back(static_cast<char>(seed % 3 == 0 ? seed >> 24 : (seed >> 28) & 3));
        }
    }
    return s;
}

// Three rows of each PNG type, then mixed types.
std::vector<int> everyTypeThenMixed() {
    std::vector<int> types;
    for (int t = 0; t <= 4; ++t) types.insert(types.end(), 3, t);
    for (int i = 0; i < 12; ++i) types.push_back((i * 7 + 3) % 5);
    return types;
}

size_t rowLength(int columns, int colors, int bits) {
    return (static_cast<size_t>(columns) * static_cast<size_t>(colors * bits) + 7) / 8;
}

TEST(FlateStreamTest, SoundDataAndHeadersDecodeAsTheLibraryDoes) {
    const std::string big = test::zlibDeflated(sampleText(200000));
    std::string badChecksum = big;
    badChecksum.back() ^= 0x55;
    std::string wideWindow = test::zlibDeflated("window size nibble beyond 32K");
    wideWindow[0] = static_cast<char>(0x88);
    wideWindow[1] = static_cast<char>(31 - ((0x88 << 8) % 31));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"many output blocks", big},
        {"stored blocks", test::zlibDeflated(sampleText(70000), 0)},
        {"empty plain text", test::zlibDeflated("")},
        {"bad checksum", badChecksum},
        {"trailing bytes after the end", test::zlibDeflated("first") + "garbage after the end"},
        {"window nibble the library does not check", wideWindow},
        {"no data", ""},
        {"one byte", "x"},
        {"header only", test::zlibDeflated("abc").substr(0, 2)},
        {"unknown method", "\x79\x9c" + test::zlibDeflated("abc").substr(2)},
        {"bad header check", "\x78\x9d" + test::zlibDeflated("abc").substr(2)},
        {"preset dictionary flag", std::string("\x78\xbb") + test::zlibDeflated("abc").substr(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(c.bytes);
    }
}

TEST(FlateStreamTest, CutShortDataEndsWhereTheLibraryEndsDamagedDataAtTheDamage) {
    const std::string sound = test::zlibDeflated(sampleText(20000));
    for (size_t cut = 0; cut < sound.size(); cut += 97) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        expectSame(sound.substr(0, cut));
    }
    int shorter = 0, damages = 0;
    for (size_t at = 2; at < sound.size(); at += 151, ++damages) {
        SCOPED_TRACE("byte flipped at " + std::to_string(at));
        std::string damaged = sound;
        damaged[at] = static_cast<char>(damaged[at] ^ 0xa5);
        expectReadUpToTheDamage(damaged);
        if (test::zlibInflatedBeforeDamage(damaged).size() < 20000) ++shorter;
    }
    // A fair part of the damage is found before the end.
    EXPECT_GT(shorter, damages / 5);
}

TEST(FlateStreamTest, PngPredictedRowsDecodeAsTheLibraryDoes) {
    const std::vector<int> types = everyTypeThenMixed();
    for (int colors = 1; colors <= 4; ++colors) {
        for (int bits : {1, 2, 4, 8, 16}) {
            for (int columns : {1, 3, 17, 100}) {
                SCOPED_TRACE("colors " + std::to_string(colors) + " bits " + std::to_string(bits) +
                             " columns " + std::to_string(columns));
                const Params params = {{"Predictor", 10 + (columns + bits) % 6},
                                       {"Colors", colors},
                                       {"BitsPerComponent", bits},
                                       {"Columns", columns}};
                const std::string rows =
                    pngRows(types, rowLength(columns, colors, bits), static_cast<unsigned>(colors));
                EXPECT_EQ(expectSame(test::zlibDeflated(rows), params).size(),
                          types.size() * rowLength(columns, colors, bits));
            }
        }
    }
}

TEST(FlateStreamTest, PngRowsCutShortOrOfUnknownTypeDecodeAsTheLibraryDoes) {
    const Params xref = {{"Predictor", 12}, {"Columns", 5}};
    const Params rgb = {{"Predictor", 15}, {"Colors", 3}, {"Columns", 7}};
    const std::string upRows = pngRows({2, 2, 2, 2}, 5, 7);
    const std::string paethRows = pngRows({4, 1, 4, 3}, 21, 9);
    const struct {
        const char* name;
        std::string rows;
        Params params;
    } cases[] = {
        {"no rows", "", xref},
        {"type byte only", std::string(1, '\2'), xref},
        {"type byte and one byte", std::string("\2\7", 2), xref},
        {"last row one byte short", upRows.substr(0, upRows.size() - 1), xref},
        {"last row a type byte only", upRows + "\2", xref},
        {"first row short", paethRows.substr(0, 9), rgb},
        {"last row short in its first pixel", paethRows.substr(0, 22 + 2), rgb},
        {"last row short after some pixels", paethRows.substr(0, 3 * 22 + 11), rgb},
        {"unknown row types", pngRows({5, 2, 255, 4, 10, 1, 128}, 21, 3), rgb},
        {"unknown type on a short last row", upRows + std::string("\x09\x01\x02", 3), xref},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(test::zlibDeflated(c.rows), c.params);
    }
}

TEST(FlateStreamTest, PredictorParametersAreTakenOrRefusedAsTheLibraryDoes) {
    // pastTheBound: a row longer than the stream may decode to (a few dozen
    // stored bytes may decode to 1 MB), which our stage does not make: it
    // reads as ended at the bound.
    const struct {
        const char* name;
        Params params;
        bool libraryPredicts;
        bool pastTheBound;
    } cases[] = {
        {"no parameters", {}, false, false},
        {"predictor 1", {{"Predictor", 1}, {"Columns", 4}}, false, false},
        {"defaults: one column of one 8-bit value", {{"Predictor", 10}}, true, false},
        {"predictor written as a real", {{"Predictor", 12, true}, {"Columns", 4}}, false, false},
        {"columns written as a real", {{"Predictor", 12}, {"Columns", 4, true}}, true, false},
        {"predictor 16 reads row types", {{"Predictor", 16}, {"Columns", 4}}, true, false},
        {"predictor 1000", {{"Predictor", 1000}, {"Columns", 4}}, true, false},
        {"32 colors", {{"Predictor", 12}, {"Colors", 32}, {"Columns", 2}}, true, false},
        {"3 bits", {{"Predictor", 14}, {"BitsPerComponent", 3}, {"Columns", 9}}, true, false},
        {"a row of 300000 bytes", {{"Predictor", 12}, {"Columns", 300000}}, true, false},
        {"a row past the bound", {{"Predictor", 12}, {"Columns", 1100000}}, true, true},
        {"TIFF predictor", {{"Predictor", 2}, {"Colors", 3}, {"Columns", 4}}, true, false},
        {"predictor 3", {{"Predictor", 3}, {"Columns", 4}}, true, false},
        {"predictor 0", {{"Predictor", 0}, {"Columns", 4}}, true, false},
        {"negative predictor", {{"Predictor", -12}, {"Columns", 4}}, true, false},
        {"zero columns", {{"Predictor", 12}, {"Columns", 0}}, false, false},
        {"negative columns", {{"Predictor", 12}, {"Columns", -5}}, false, false},
        {"zero colors", {{"Predictor", 12}, {"Colors", 0}}, false, false},
        {"33 colors", {{"Predictor", 12}, {"Colors", 33}}, false, false},
        {"zero bits", {{"Predictor", 12}, {"BitsPerComponent", 0}}, false, false},
        {"17 bits", {{"Predictor", 12}, {"BitsPerComponent", 17}}, false, false},
        {"columns times colors past an int",
         {{"Predictor", 12}, {"Colors", 4}, {"Columns", 0x40000000}},
         false,
         false},
        {"row bits past an int",
         {{"Predictor", 12}, {"BitsPerComponent", 16}, {"Columns", 0x08000000}},
         false,
         false},
    };
    const std::string rows = test::zlibDeflated(pngRows({2, 1, 4, 3, 0, 2}, 12, 5));
    auto plain = libraryFlate(rows);
    const std::string inflated = readBlocks(plain.get(), 4096);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjSlot parms;
        ourParams(c.params, parms);
        EXPECT_EQ(StreamPredictor::predicts(StreamPredictor::readParams(parms.get())),
                  c.libraryPredicts);
        if (c.pastTheBound) {
            Retained<Stream> ours = ourFlate(rows, c.params);
            EXPECT_EQ(test::readStream(ours.get()), "");
            EXPECT_TRUE(ours->overBound());
            EXPECT_NE(readBlocks(libraryFlate(rows, c.params).get(), 4096), inflated);
            continue;
        }
        // Where the library refuses the parameters it inflates only.
        EXPECT_EQ(expectSame(rows, c.params) != inflated, c.libraryPredicts);
    }
}

TEST(FlateStreamTest, CutShortPredictedDataEndsWhereTheLibraryEndsDamagedDataAtTheDamage) {
    const struct {
        const char* name;
        Params params;
        size_t rowLength;
        bool mixedTypes;
    } layouts[] = {
        {"cross-reference rows, all Up", {{"Predictor", 12}, {"Columns", 5}}, 5, false},
        {"image rows of mixed types",
         {{"Predictor", 15}, {"Colors", 3}, {"Columns", 61}},
         3 * 61,
         true},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<int> types(20000 / (layout.rowLength + 1), 2);
        if (layout.mixedTypes)
            for (size_t i = 0; i < types.size(); ++i) types[i] = static_cast<int>(i * 3 % 5);
        const std::string sound = test::zlibDeflated(pngRows(types, layout.rowLength, 11));
        for (size_t cut = 0; cut < sound.size(); cut += 89) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            expectSame(sound.substr(0, cut), layout.params);
        }
        for (size_t at = 2; at < sound.size(); at += 137) {
            SCOPED_TRACE("byte flipped at " + std::to_string(at));
            std::string damaged = sound;
            damaged[at] = static_cast<char>(damaged[at] ^ 0xa5);
            expectReadUpToTheDamage(damaged, layout.params);
        }
    }
}

TEST(FlateStreamTest, WholeDataIsInflatedAtOnceOnlyWhereItIsSoundAndWithinTheBound) {
    const std::string text = sampleText(100000);
    const std::string zeros(3000000, '\0');
    std::string badChecksum = test::zlibDeflated(text);
    badChecksum.back() ^= 0x01;
    struct Case {
        const char* name;
        std::string bytes;
        int64_t bound;
        bool taken;
    };
    const std::string sound = test::zlibDeflated(text);
    const Case cases[] = {
        {"sound data", sound, 1 << 20, true},
        {"stored blocks", test::zlibDeflated(text, 0), 1 << 20, true},
        {"empty plain text", test::zlibDeflated(""), 1 << 20, true},
        {"trailing bytes after the checksum", test::zlibDeflated(text) + "garbage", 1 << 20, true},
        {"exactly at the bound", test::zlibDeflated(text), 100000, true},
        {"one byte beyond the bound", test::zlibDeflated(text), 99999, false},
        {"bad checksum", badChecksum, 1 << 20, false},
        {"checksum missing", sound.substr(0, sound.size() - 4), 1 << 20, false},
        {"cut short", test::zlibDeflated(text).substr(0, 500), 1 << 20, false},
        {"bad header check", "\x78\x9d" + test::zlibDeflated(text).substr(2), 1 << 20, false},
        {"no data", "", 1 << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string whole;
        EXPECT_EQ(inflateWhole(c.bytes, &whole, c.bound) >= 0, c.taken);
        // Taken or not, the stage reads the same bytes as the library.
        const std::string expected = expectSame(c.bytes);
        if (c.taken) expectBytes(whole, expected);
    }
    // Data inflating to far more than the first guess asks for more room,
    // four times as much each time, and ends with all of it.
    std::string whole;
    int tries = 0;
    EXPECT_EQ(inflateWhole(test::zlibDeflated(zeros, 9), &whole, int64_t{256} << 20, &tries),
              static_cast<int64_t>(zeros.size()));
    EXPECT_GT(tries, 1);
    EXPECT_TRUE(whole == zeros);
}

TEST(FlateStreamTest, DamagedDataInflatedWholeNeverPartsFromTheLibrary) {
    // Random damage, a few bits at a time, mostly in the block headers (where
    // the decoders' checks differ): where the whole-buffer inflater still
    // takes the data, its bytes are the library's and our stage's.
    const std::string sound = test::zlibDeflated(sampleText(6000));
    std::mt19937 random(7);
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = sound;
        for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips) {
            const size_t span = random() % 2 ? 64 : damaged.size() - 2;
            const size_t at = 2 + random() % std::min(span, damaged.size() - 2);
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << (random() % 8)));
        }
        std::string whole;
        if (inflateWhole(damaged, &whole) < 0) continue;
        ++taken;
        SCOPED_TRACE("round " + std::to_string(round));
        auto lib = libraryFlate(damaged);
        expectBytes(whole, readBlocks(lib.get(), 4096));
        expectBytes(whole, test::readStream(ourFlate(damaged).get()));
    }
    // Damage the checksum catches is left to the stage.
    EXPECT_LT(taken, 30);
}

}  // namespace
}  // namespace quillon
