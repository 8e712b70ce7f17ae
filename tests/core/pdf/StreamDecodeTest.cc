// The file layer's own decoders (Flate, LZW, ASCIIHex, ASCII85, run length,
// the PNG and TIFF predictors), in a program without the rendering engine:
// what they decode agrees with qpdf and zlib and gives back the bytes the
// test's own encoders started from; malformed data reads as qpdf reads it;
// damaged Flate data reads up to the damage; every stream is held to its
// bound and says where it was cut; the image filters and names no decoder
// has read as empty; inflating whole, copies and reading again give the
// same bytes as reading once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/pdf/DecodeLimits.h"
#include "core/pdf/EOFStream.h"
#include "core/pdf/Lexer.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/Parser.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// ---- Encoders of the test's own ------------------------------------------

// Bytes with runs, repeats and noise, so every encoder has something to do.
std::string sampleBytes(size_t n, unsigned seed) {
    // Deterministic for a given seed: the same n and seed always give the same bytes, and n of
    // zero gives an empty string, so every case can rebuild its plain data.
    std::string out;
    unsigned x = seed * 2654435761u + 1;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        // Each run picks one of four kinds and a length of 1 to 40 bytes, cut short when n is
        // reached.
        const unsigned pick = (x >> 16) % 4;
        const size_t run = 1 + (x >> 24) % 40;
        for (size_t i = 0; i < run && out.size() < n; ++i) {
            x = x * 1103515245u + 12345u;
            // The four kinds are zero bytes, a noise byte from the state's high bits, the
            // 20-character phrase repeated from its start at each run, and 0xff bytes.
            out.push_back(pick == 0   ? '\0'
                          : pick == 1 ? static_cast<char>(x >> 24)
                          : pick == 2 ? "quillon stream data "[i % 20]
                                      : static_cast<char>(0xff));
        }
    }
    return out;
}

// LZW codes, widened `early` codes before the table needs it, the table
// cleared (code 256) when it is full. The table maps a code and the byte
// after it to the code of both.
std::string lzwEncode(const std::string& data, int early) {
    // The key packs the current string's code into the high bits and the next byte into the low
    // eight, so (w << 8) | b finds the code for w followed by b.
    std::unordered_map<uint32_t, int> table;
    // Codes 256 and 257 are the clear and end codes, so new strings start at 258, and every code
    // starts 9 bits wide.
    int next = 258, width = 9;
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    // Packs each code most significant bit first into acc and writes out every whole byte; what is
    // left in acc is fewer than 8 bits.
    const auto emit = [&](int code) {
        acc = (acc << width) | static_cast<uint32_t>(code);
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
        // Keeps only the bits not yet written, so acc never grows past width plus 7 bits.
        acc &= (1u << bits) - 1;
    };
    // The data opens with a clear code, at 9 bits.
    emit(256);
    // A negative w means no string is pending, which only holds before the first byte.
    int w = -1;
    for (char c : data) {
        const auto b = static_cast<unsigned char>(c);
        if (w < 0) {
            w = b;
            continue;
        }
        const uint32_t key = (static_cast<uint32_t>(w) << 8) | b;
        if (const auto found = table.find(key); found != table.end()) {
            w = found->second;
            continue;
        }
        // The longest known string ends here: its code goes out and the string plus this byte
        // becomes the next table entry.
        emit(w);
        table[key] = next++;
        // With early 1 the width grows once next reaches 512 (512 + 1 > 512), one code sooner than
        // with early 0, where next must reach 513; it stops at 12 bits.
        if (next + early > (1 << width) && width < 12) ++width;
        // The table is cleared at 4095 entries with early 1 and at 4096 with early 0, so no code
        // past 12 bits is ever needed; the clear code goes out at the current width before it
        // falls back to 9.
        if (next >= 4096 - early) {
            emit(256);
            table.clear();
            next = 258;
            width = 9;
        }
        w = b;
    }
    // Empty data leaves w negative, so the output is only the clear and end codes.
    if (w >= 0) emit(w);
    emit(257);
    // The last partial byte is padded with zero bits on its right.
    if (bits) out.push_back(static_cast<char>((acc << (8 - bits)) & 0xff));
    return out;
}

// Writes repeat runs of 2 to 128 equal bytes and literal runs of 1 to 128 bytes, then the end
// marker.
std::string runLengthEncode(const std::string& data) {
    std::string out;
    size_t i = 0;
    while (i < data.size()) {
        size_t j = i;
        while (j < data.size() && j - i < 128 && data[j] == data[i]) ++j;
        // A literal run never has length zero: when it is reached, data[i] differs from data[i +
        // 1] or is the last byte, so j moves at least once.
        if (j - i >= 2) {
            // The length byte for a repeat of k bytes is 257 - k: 2 gives 255 and 128 gives 129.
            out.push_back(static_cast<char>(257 - (j - i)));
            out.push_back(data[i]);
            i = j;
            continue;
        }
        j = i;
        // A literal run stops before any byte that starts a pair, so that pair goes out as a
        // repeat.
        while (j < data.size() && j - i < 128 && !(j + 1 < data.size() && data[j] == data[j + 1]))
            ++j;
        // The length byte for a literal of k bytes is k - 1, from 0 to 127.
        out.push_back(static_cast<char>(j - i - 1));
        out.append(data, i, j - i);
        i = j;
    }
    // 128 is the end-of-data marker.
    out.push_back(static_cast<char>(128));
    return out;
}

// Upper- and lower-case digits, a line break every 64 of them, and '>'.
std::string hexEncode(const std::string& data) {
    static const char kUpper[] = "0123456789ABCDEF";
    static const char kLower[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // Every byte at an index divisible by 3 gets lower-case digits and the rest upper-case, so
        // each stream mixes both.
        const char* digits = i % 3 ? kUpper : kLower;
        out += digits[b >> 4];
        out += digits[b & 15];
        // After every 32 bytes, that is 64 digits, a CRLF goes in; the decoder must skip it as
        // white space.
        if (i % 32 == 31) out += "\r\n";
    }
    return out + ">";
}

// Groups of five, 'z' for four zeros, a line break every 60 characters,
// and "~>".
std::string a85Encode(const std::string& data) {
    std::string out;
    size_t line = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        // Only the last group can hold fewer than four bytes.
        const size_t n = std::min<size_t>(4, data.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(data[i + k]) : 0u);
        // 'z' stands only for a full group of four zero bytes; a short all-zero group is written
        // in digits.
        if (n == 4 && v == 0) {
            out += 'z';
        } else {
            char group[5];
            // The five base-85 digits are filled from the last, so group[0] is the most
            // significant, each offset from '!'.
            for (int k = 4; k >= 0; --k) {
                group[k] = static_cast<char>('!' + v % 85);
                v /= 85;
            }
            // A group of n bytes writes n + 1 digits: three bytes give four characters, and one
            // byte gives two.
            out.append(group, n + 1);
        }
        // The break comes once 60 or more characters follow the last one, so lines run from 60 to
        // 64 characters.
        if (out.size() - line >= 60) {
            out += '\n';
            line = out.size();
        }
    }
    return out + "~>";
}

// The rows of predicted data: columns pixels of colors components of bits
// each, packed, whole bytes a row.
struct RowLayout {
    int columns;
    int colors;
    int bits;
    // Rounded up to whole bytes: 8 columns of 3 colours of 2 bits are 48 bits, 6 bytes; 24 columns
    // of 1 colour of 1 bit are 3 bytes.
    size_t rowBytes() const { return (static_cast<size_t>(columns) * colors * bits + 7) / 8; }
    // Never less than one byte: one colour of 1 bit gives 1, three colours of 16 bits give 6.
    size_t pixelBytes() const { return (static_cast<size_t>(colors) * bits + 7) / 8; }
};

int paethPick(int a, int b, int c) {
    // Picks whichever of left (a), above (b) and upper-left (c) lies nearest to a + b - c, ties
    // going to a, then b; a = 10, b = 20, c = 15 give p = 15 and pick c.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// PNG rows: each row's type byte (from types, in turn), then its bytes less
// the prediction of that type.
std::string pngEncode(const std::string& rows, const RowLayout& layout,
                      const std::vector<int>& types) {
    // left is the whole-byte distance to the same byte of the pixel before, at least 1 even for
    // sub-byte samples.
    const size_t n = layout.rowBytes(), left = layout.pixelBytes();
    // The row above the first is taken as all zeros.
    std::string out, above(n, '\0');
    for (size_t r = 0; r * n < rows.size(); ++r) {
        const std::string row = rows.substr(r * n, n);
        // types is used in turn and starts over, so nine rows over nine types give each row its
        // own.
        const int type = types[r % types.size()];
        out.push_back(static_cast<char>(type));
        for (size_t i = 0; i < n; ++i) {
            const int x = static_cast<unsigned char>(row[i]);
            const int a = i >= left ? static_cast<unsigned char>(row[i - left]) : 0;
            const int b = static_cast<unsigned char>(above[i]);
            const int c = i >= left ? static_cast<unsigned char>(above[i - left]) : 0;
            // Type 3 averages with the floor, and type 0 or any unknown type predicts 0, leaving
            // the byte as it is.
            const int predicted = type == 1   ? a
                                  : type == 2 ? b
                                  : type == 3 ? (a + b) / 2
                                  : type == 4 ? paethPick(a, b, c)
                                              : 0;
            // The difference is kept modulo 256 through the char cast: 5 less a prediction of 10
            // is stored as 251.
            out.push_back(static_cast<char>(x - predicted));
        }
        // The next row is predicted from this row's plain bytes, not from its coded bytes.
        above = row;
    }
    return out;
}

// TIFF rows: each component less the one of its colour in the pixel before.
std::string tiffEncode(const std::string& rows, const RowLayout& layout) {
    const size_t n = layout.rowBytes();
    // The mask keeps differences within the sample width; 16 bits give 0xffff.
    const uint32_t mask = (uint32_t{1} << layout.bits) - 1;
    // Reads the sample at index most significant bit first, bit by bit, so samples of 1, 2 and 4
    // bits sit packed inside a byte and 16-bit samples span two.
    const auto sample = [&](const std::string& row, size_t index) {
        uint32_t v = 0;
        for (int b = 0; b < layout.bits; ++b) {
            const size_t bit = index * layout.bits + b;
            v = (v << 1) | ((static_cast<unsigned char>(row[bit / 8]) >> (7 - bit % 8)) & 1);
        }
        return v;
    };
    std::string out;
    for (size_t r = 0; r * n < rows.size(); ++r) {
        const std::string row = rows.substr(r * n, n);
        std::string coded(n, '\0');
        const size_t samples = static_cast<size_t>(layout.columns) * layout.colors;
        for (size_t s = 0; s < samples; ++s) {
            // The first pixel's components have no pixel before them and go out unchanged.
            uint32_t v = sample(row, s);
            if (s >= static_cast<size_t>(layout.colors))
                v = (v - sample(row, s - layout.colors)) & mask;
            for (int b = 0; b < layout.bits; ++b) {
                const size_t bit = s * layout.bits + b;
                // coded starts as zeros, so only the set bits need writing, and unused bits at the
                // end of the row stay zero.
                if ((v >> (layout.bits - 1 - b)) & 1)
                    coded[bit / 8] = static_cast<char>(coded[bit / 8] | (0x80 >> (bit % 8)));
            }
        }
        out += coded;
    }
    return out;
}

// ---- Reading ----------------------------------------------------------------

// A stream object parsed from its text, decoded as every document's streams
// are (the parser stacks the decoders its dictionary names).
class ParsedStream {
  public:
    // text_ is declared before obj_, so it is built first and destroyed last, outliving the stream
    // that reads straight from its bytes.
    ParsedStream(const std::string& entries, const std::string& data)
        : text_(test::streamObject(entries, data)) {
        // The memory stream reads text_ in place, from offset 0 over its whole length.
        auto* in = new MemStream(reinterpret_cast<unsigned char*>(text_.data()), 0,
                                 static_cast<int64_t>(text_.size()), nullptr);
        Parser parser(nullptr, new Lexer(nullptr, static_cast<Stream*>(in)), true);
        // The parsed object, a stream if the text parsed as one, goes into obj_.
        parser.getObj(obj_.out());
    }
    // Null when the text did not parse as a stream, which the callers check before reading.
    Stream* stream() const { return obj_->isStream() ? obj_->getStream() : nullptr; }
    Object* dict() const { return obj_->streamGetDict(); }

  private:
    std::string text_;
    ObjSlot obj_;
};

// Runs a test with other bounds on decoding, put back afterwards.
class BoundsFor {
  public:
    // Saves the bounds in force, then puts these in their place for as long as this object lives.
    explicit BoundsFor(const DecodeLimits& limits) : saved_(decodeLimits()) {
        setDecodeLimits(limits);
    }
    // Puts the saved bounds back however the test leaves, so later tests see the bounds they
    // started with.
    ~BoundsFor() { setDecodeLimits(saved_); }
    // Not copyable, so the saved bounds are put back only once.
    BoundsFor(const BoundsFor&) = delete;
    BoundsFor& operator=(const BoundsFor&) = delete;

  private:
    DecodeLimits saved_;
};

// ---- Tests ---------------------------------------------------------------

TEST(StreamDecodeTest, FixtureStreamsOfEveryFilterAgreeWithQpdf) {
    const fs::path file = test::fixtures() / "filters.pdf";
    std::vector<int> numbers;
    // The fixture is opened by scanning the file, and the scan fills numbers.
    const std::unique_ptr<XRef> xref = test::openXRefScanned(file, &numbers);
    // qpdf's decoded bytes for each stream, by object number, are what ours must equal.
    const std::map<int, std::string> theirs = test::qpdfDecodedStreams(file);
    // Object number -> our kind of the outermost decoder.
    const std::map<int, int> kinds = {
        {4, streamFlate},      {5, streamFlate},  {6, streamFlate},     {7, streamFlate},
        {8, streamLZW},        {9, streamLZW},    {10, streamASCIIHex}, {11, streamASCII85},
        {12, streamRunLength}, {13, streamFlate}, {14, streamMemory}};
    // Object 14 has no filter and is expected to be a memory stream, not a decoder.
    for (const auto& [num, kind] : kinds) {
        SCOPED_TRACE("object " + std::to_string(num));
        Object* obj = xref->fetch(num);
        ASSERT_TRUE(obj->isStream());
        EXPECT_EQ(obj->getStream()->getKind(), kind);
        EXPECT_TRUE(Stream::canDecode(obj->streamGetDict()));
        // Read in blocks of 1000 bytes.
        const std::string ours = test::readStream(obj->getStream(), 1000);
        EXPECT_FALSE(ours.empty());
        ASSERT_TRUE(theirs.count(num));
        EXPECT_TRUE(ours == theirs.at(num));
    }
}

TEST(StreamDecodeTest, EveryFilterAndPredictorGivesBackWhatWasEncodedAsQpdfDoes) {
    struct Case {
        std::string name;
        std::string entries;
        std::string stored;
        std::string plain;
    };
    std::vector<Case> cases;
    // The sizes go to zero, to each side of the run-length limit of 128, and up to sizes large
    // enough for LZW to fill and clear its table.
    const size_t sizes[] = {0, 1, 2, 3, 4, 5, 127, 128, 129, 5000, 120000};
    // Each size gets its own seed, so no two sizes share the same bytes.
    unsigned seed = 1;
    for (size_t size : sizes) {
        const std::string plain = sampleBytes(size, seed++);
        const std::string n = std::to_string(size) + " bytes";
        // Level 0 writes stored blocks, so the Flate decoder is tried on uncompressed blocks as
        // well as compressed ones.
        for (int level : {0, 1, 9})
            cases.push_back({"Flate level " + std::to_string(level) + ", " + n,
                             "/Filter /FlateDecode", test::zlibDeflated(plain, level), plain});
        // early 1 is the width change LZWDecode expects when no EarlyChange is given.
        cases.push_back({"LZW, " + n, "/Filter /LZWDecode", lzwEncode(plain, 1), plain});
        // With EarlyChange 0 the decoder must widen one code later, as lzwEncode(plain, 0) does;
        // the abbreviated filter name is tried here too.
        cases.push_back({"LZW without early change, " + n,
                         "/Filter /LZW /DecodeParms << /EarlyChange 0 >>", lzwEncode(plain, 0),
                         plain});
        cases.push_back({"ASCIIHex, " + n, "/Filter /AHx", hexEncode(plain), plain});
        cases.push_back({"ASCII85, " + n, "/Filter /ASCII85Decode", a85Encode(plain), plain});
        cases.push_back({"run length, " + n, "/Filter /RL", runLengthEncode(plain), plain});
        // The first filter named is decoded first, so the encoders run in the reverse order: Flate
        // inside, hex outermost.
        cases.push_back({"hex over Flate, " + n, "/Filter [/ASCIIHexDecode /Fl]",
                         hexEncode(test::zlibDeflated(plain)), plain});
        // A DecodeParms array with one null for each filter counts the same as no parameters.
        cases.push_back({"ASCII85 over LZW over run length, " + n,
                         "/Filter [/A85 /LZWDecode /RunLengthDecode] /DecodeParms [null null null]",
                         a85Encode(lzwEncode(runLengthEncode(plain), 1)), plain});
    }
    // Predicted rows under Flate and LZW: every PNG type, and TIFF.
    for (const char* filter : {"/FlateDecode", "/LZWDecode"}) {
        // Predictor 2 is TIFF; 10, 12 and 15 are PNG with the row types None, Up and each row its
        // own.
        for (int predictor : {2, 10, 12, 15}) {
            for (int colors : {1, 3}) {
                for (int bits : {1, 2, 4, 8, 16}) {
                    for (int columns : {8, 24}) {
                        const RowLayout layout{columns, colors, bits};
                        // Nine whole rows, so under predictor 15 each of the nine types is used
                        // once.
                        const std::string rows = sampleBytes(layout.rowBytes() * 9, seed++);
                        const std::vector<int> types =
                            predictor == 15   ? std::vector<int>{0, 1, 2, 3, 4, 4, 3, 2, 1}
                            : predictor == 12 ? std::vector<int>{2}
                                              : std::vector<int>{0};
                        // Predictor 2 takes tiffEncode and the PNG predictors take pngEncode, and
                        // either is then compressed by the case's filter.
                        const std::string predicted = predictor == 2
                                                          ? tiffEncode(rows, layout)
                                                          : pngEncode(rows, layout, types);
                        const bool flate = std::strcmp(filter, "/FlateDecode") == 0;
                        cases.push_back(
                            {std::string(filter) + " predictor " + std::to_string(predictor) +
                                 ", " + std::to_string(colors) + " colours of " +
                                 std::to_string(bits) + " bits, " + std::to_string(columns) +
                                 " columns",
                             std::string("/Filter ") + filter + " /DecodeParms << /Predictor " +
                                 std::to_string(predictor) + " /Colors " + std::to_string(colors) +
                                 " /BitsPerComponent " + std::to_string(bits) + " /Columns " +
                                 std::to_string(columns) + " >>",
                             flate ? test::zlibDeflated(predicted) : lzwEncode(predicted, 1),
                             rows});
                    }
                }
            }
        }
    }

    // Objects 1 and 2 are the catalog and its pages, so case i is object i + 3.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (const Case& c : cases) objects.push_back(test::streamObject(c.entries, c.stored));
    test::TempDir dir;
    const fs::path file = dir / "filters.pdf";
    test::writeFile(file, test::makePdf(objects));
    // qpdf decodes the same file, so each case is checked against both the plain bytes and qpdf.
    const std::map<int, std::string> theirs = test::qpdfDecodedStreams(file);
    const std::unique_ptr<XRef> xref = test::openXRefFile(file);
    ASSERT_TRUE(xref->isOk());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int num = static_cast<int>(i) + 3;
        SCOPED_TRACE(c.name);
        Object* obj = xref->fetch(num);
        ASSERT_TRUE(obj->isStream());
        Stream* s = obj->getStream();
        const std::string ours = test::readStream(s, 4096);
        // Compared with EXPECT_TRUE, so a mismatch prints only the two sizes.
        EXPECT_TRUE(ours == c.plain)
            << ours.size() << " bytes where " << c.plain.size() << " were encoded";
        // Read a byte at a time, looking at each byte before taking it, the stream must give the
        // same bytes.
        EXPECT_TRUE(test::readStreamLookedChars(s) == ours);
        // Read again in blocks of 7, the same bytes again.
        EXPECT_TRUE(test::readStream(s, 7) == ours);
        // None of these streams, the largest 120000 bytes, reaches the default bound.
        EXPECT_FALSE(s->overBound());
        ASSERT_TRUE(theirs.count(num)) << "qpdf does not decode it";
        EXPECT_TRUE(theirs.at(num) == ours);
    }
}

TEST(StreamDecodeTest, MalformedDataReadsAsQpdfReadsIt) {
    // Each ends the data where it cannot go on, after what it could decode.
    const struct {
        const char* name;
        const char* filter;
        std::string stored;
        std::string plain;
    } cases[] = {
        {"hex without '>'", "/ASCIIHexDecode", "41", "A"},
        {"hex of an odd digit before '>'", "/ASCIIHexDecode", "4>", "\x40"},
        {"hex of an odd digit at the end", "/ASCIIHexDecode", "4", "\x40"},
        {"hex digits with white space", "/ASCIIHexDecode", " 4 1\n4\t2\r\f>", "AB"},
        {"hex after '>'", "/ASCIIHexDecode", "41>42", "A"},
        {"hex of nothing", "/ASCIIHexDecode", "", ""},
        {"literal run cut short", "/RunLengthDecode",
         "\x03"
         "ab",
         "ab"},
        {"repeat without its byte", "/RunLengthDecode", "\xfe", ""},
        {"run length without an end", "/RunLengthDecode", std::string("\0a", 2), "a"},
        {"ASCII85 group cut short", "/ASCII85Decode", "87cU", "Hel"},
        {"ASCII85 group cut short by ~>", "/ASCII85Decode", "87cU~>", "Hel"},
        // Short last groups as an encoder writes them: padded as with 'u'.
        {"ASCII85 last group of four", "/ASCII85Decode", "87cT", "Hel"},
        {"ASCII85 last group of four and ~>", "/ASCII85Decode", "87cT~>", "Hel"},
        {"ASCII85 last group of three", "/ASCII85Decode", "@:B", "ab"},
        {"ASCII85 last group of two", "/ASCII85Decode", "@/", "a"},
        {"ASCII85 last group of four ones", "/ASCII85Decode", "s8W*", "\xff\xff\xff"},
        {"ASCII85 of two characters", "/ASCII85Decode", "87", "H"},
        {"ASCII85 of one character", "/ASCII85Decode", "8", ""},
        {"ASCII85 of one character and ~>", "/ASCII85Decode", "87 cU\nRD~>", "Hell"},
        {"ASCII85 zeros", "/ASCII85Decode", "zz~>", std::string(8, '\0')},
        {"ASCII85 largest group", "/ASCII85Decode", "s8W-!~>", "\xff\xff\xff\xff"},
        {"LZW without its end code", "/LZWDecode", lzwEncode("quillon quillon", 1).substr(0, 12),
         "quillon qu"},
    };
    // Same layout as before: catalog and pages first, case i at object i + 3.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (const auto& c : cases)
        objects.push_back(test::streamObject(std::string("/Filter ") + c.filter, c.stored));
    test::TempDir dir;
    const fs::path file = dir / "malformed.pdf";
    test::writeFile(file, test::makePdf(objects));
    const std::unique_ptr<XRef> xref = test::openXRefFile(file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const int num = static_cast<int>(i) + 3;
        SCOPED_TRACE(c.name);
        // qpdf's filtered output is checked against the same expected bytes, so every case shows
        // what qpdf reads, not only what ours does.
        const test::CommandResult theirs =
            test::qpdfShowObject(file, num, {"--filtered-stream-data"});
        EXPECT_EQ(theirs.out, c.plain) << theirs.err;
        Object* obj = xref->fetch(num);
        ASSERT_TRUE(obj->isStream());
        // Read in blocks and then a byte at a time; both must stop at the same point.
        EXPECT_EQ(test::readStream(obj->getStream()), c.plain);
        EXPECT_EQ(test::readStreamLookedChars(obj->getStream()), c.plain);
    }
}

TEST(StreamDecodeTest, DamagedFlateDataReadsUpToTheDamage) {
    const std::string plain = sampleBytes(30000, 99);
    // The zlib stream ends with a four-byte Adler-32 checksum of the plain data.
    const std::string sound = test::zlibDeflated(plain);
    std::string badChecksum = sound;
    // Changes only the checksum's last byte; the case expects every plain byte anyway, as the
    // checksum is not checked.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x5a);
    const struct {
        const char* name;
        std::string stored;
        std::string plain;
    } whole[] = {
        {"a bad checksum (not checked)", badChecksum, plain},
        {"no checksum", sound.substr(0, sound.size() - 4), plain},
        {"bytes after the end", sound + "garbage", plain},
        {"an unknown method", "\x79\x9c" + sound.substr(2), ""},
        {"a bad header check", "\x78\x9d" + sound.substr(2), ""},
        {"a preset dictionary", "\x78\xbb" + sound.substr(2), ""},
        {"the header alone", sound.substr(0, 2), ""},
        {"one byte", "x", ""},
    };
    // Each stream is parsed alone, without a file or qpdf, and compared with the bytes listed.
    for (const auto& c : whole) {
        SCOPED_TRACE(c.name);
        ParsedStream s("/Filter /FlateDecode", c.stored);
        EXPECT_TRUE(test::readStream(s.stream()) == c.plain);
    }
    // Cut anywhere, or with a byte changed anywhere: what zlib inflates
    // before it stops, then the end.
    int endedEarly = 0, damages = 0;
    // Starting at 2 keeps the two-byte header whole, and a step of 53 spreads the damage over the
    // whole stream.
    for (size_t at = 2; at < sound.size(); at += 53, ++damages) {
        SCOPED_TRACE("at " + std::to_string(at));
        const std::string cut = sound.substr(0, at);
        ParsedStream cutShort("/Filter /FlateDecode", cut);
        const std::string fromCut = test::readStream(cutShort.stream());
        // A cut stream gives exactly what zlib inflates before it stops, and that is always a
        // prefix of the plain data.
        EXPECT_TRUE(fromCut == test::zlibInflatedBeforeDamage(cut));
        EXPECT_TRUE(plain.compare(0, fromCut.size(), fromCut) == 0);

        std::string damaged = sound;
        // XOR with 0xa5 changes four bits of the byte at this point.
        damaged[at] = static_cast<char>(damaged[at] ^ 0xa5);
        // What zlib inflates from the damaged data is what ours must give, byte for byte.
        const std::string expected = test::zlibInflatedBeforeDamage(damaged);
        ParsedStream s("/Filter /FlateDecode", damaged);
        const std::string fromDamaged = test::readStream(s.stream());
        EXPECT_TRUE(fromDamaged == expected)
            << fromDamaged.size() << " bytes where zlib gave " << expected.size();
        EXPECT_TRUE(test::readStreamLookedChars(s.stream()) == expected);
        // Only damage that stops decoding shortens the output; the rest decodes to the same
        // length.
        if (expected.size() < plain.size()) ++endedEarly;
    }
    // A fair part of the damage is found before the end (the rest decodes
    // to other bytes, which no decoder can tell).
    EXPECT_GT(endedEarly, damages / 5);
}

TEST(StreamDecodeTest, EveryStreamIsHeldToItsBoundAndSaysWhereItWasCut) {
    // 3 MiB of zeros: three times the cap the first case expects by default.
    const std::string zeros(3 << 20, '\0');
    const std::string xs(5000, 'x');
    // Deflated twice, the zeros come down to a few hundred stored bytes.
    const std::string twiceDeflated = test::zlibDeflated(test::zlibDeflated(zeros, 9), 9);
    // A hundred bytes of value 2, far less than one row of 2000000 columns.
    const std::string rows = test::zlibDeflated(std::string(100, '\2'));
    const struct {
        const char* name;
        std::string entries;
        std::string stored;
        // A reference, so the struct holds no copy of the 3 MiB zeros; every listed string lives
        // until the loop ends.
        const std::string& plain;  // what it decodes to unbounded
        int64_t maxStreamBytes;    // 0: the default bounds
        size_t expected;           // the bytes read
        bool overBound;
    } cases[] = {
        // A few hundred stored bytes may decode to 1 MB, whatever they are.
        {"a bomb of two Flate stages", "/Filter [/FlateDecode /FlateDecode]", twiceDeflated, zeros,
         0, size_t{1} << 20, true},
        {"the same under a lower bound", "/Filter [/FlateDecode /FlateDecode]", twiceDeflated,
         zeros, 100000, 100000, true},
        {"within the bound", "/Filter /FlateDecode", test::zlibDeflated(zeros), zeros, 0,
         zeros.size(), false},
        {"exactly at the bound", "/Filter /FlateDecode", test::zlibDeflated(zeros), zeros, 3 << 20,
         zeros.size(), false},
        {"one byte past the bound", "/Filter /FlateDecode", test::zlibDeflated(zeros), zeros,
         (3 << 20) - 1, (3 << 20) - 1, true},
        {"hex past the bound", "/Filter /AHx", hexEncode(xs), xs, 4000, 4000, true},
        // Not one row fits: nothing is read.
        {"a predictor row past the bound",
         "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2000000 >>", rows, xs, 0, 0,
         true},
        {"an LZW predictor row past the bound",
         "/Filter /LZWDecode /DecodeParms << /Predictor 2 /Columns 2000000 >>",
         lzwEncode(std::string(100, '\2'), 1), xs, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeLimits limits;
        // A case of 0 keeps the default-constructed bounds.
        if (c.maxStreamBytes > 0) limits.maxStreamBytes = c.maxStreamBytes;
        // The bounds are in force before the stream is parsed and stay for the whole case, then go
        // back.
        const BoundsFor bounds(limits);
        ParsedStream s(c.entries, c.stored);
        Stream* top = s.stream();
        // Read twice, in blocks and a byte at a time: cut alike each time.
        for (int round = 0; round < 2; ++round) {
            const std::string read =
                round == 0 ? test::readStream(top, 65536) : test::readStreamLookedChars(top);
            EXPECT_EQ(read.size(), c.expected);
            EXPECT_EQ(top->overBound(), c.overBound);
            // What was read is always the start of what the data decodes to without a bound; for
            // the predictor rows nothing is read, so the check holds trivially.
            EXPECT_TRUE(c.plain.compare(0, read.size(), read) == 0);
        }
        // A copy is held to the same bound.
        Retained<Stream> copy(top->copy(nullptr));
        ASSERT_TRUE(copy);
        EXPECT_EQ(test::readStream(copy.get(), 65536).size(), c.expected);
        EXPECT_EQ(copy->overBound(), c.overBound);
    }
}

// Passes the bytes below on: the stage an image maker makes in the test.
class PassingStage : public FilterStream {
  public:
    explicit PassingStage(Stream* str) : FilterStream(str) {}
    // Reports the DCT kind, as an image decoder would.
    int getKind() const override { return streamDCT; }
    void reset() override { str_->reset(); }
    int getChar() override { return str_->getChar(); }
    int lookChar() override { return str_->lookChar(); }
    // If the stream below cannot be copied, neither can this stage.
    Stream* copy(XRef* target) override {
        Stream* in = str_->copy(target);
        return in ? new PassingStage(in) : nullptr;
    }
};

// Every call of passingImageStage appends here; each case clears it before building its own chain.
std::vector<std::string> gMadeStages;

// Records the filter name as given, " with parameters" when params is not null, and " without a
// dictionary" when dict is missing or not a dictionary.
Stream* passingImageStage(Stream* str, const char* name, Object* params, Object* dict) {
    gMadeStages.push_back(std::string(name) + (params ? " with parameters" : "") +
                          (dict && dict->isDict() ? "" : " without a dictionary"));
    return new PassingStage(str);
}

TEST(StreamDecodeTest, ImageFiltersAreLeftToTheirMakerAndUnknownNamesReadEmpty) {
    // The hex form of "image data", so a JPX stage can sit over the hex decoder.
    const std::string hex = hexEncode("image data");
    const struct {
        const char* name;
        std::string entries;
        std::string stored;
        bool canDecode;
        std::string read;       // without a maker
        std::string withMaker;  // with passingImageStage
        std::vector<std::string> made;
    } cases[] = {
        {"no filter", "", "abc", true, "abc", "abc", {}},
        {"an empty chain", "/Filter []", "abc", true, "abc", "abc", {}},
        {"Crypt only", "/Filter /Crypt", "abc", true, "abc", "abc", {}},
        {"DCT", "/Filter /DCTDecode", "jpeg", false, "", "jpeg", {"DCTDecode"}},
        {"DCT abbreviated", "/Filter /DCT", "jpeg", false, "", "jpeg", {"DCT"}},
        {"JPX", "/Filter /JPXDecode", "jp2", false, "", "jp2", {"JPXDecode"}},
        {"JBIG2 with globals",
         "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 9 0 R >>",
         "jb2",
         false,
         "",
         "jb2",
         {"JBIG2Decode with parameters"}},
        {"CCITT abbreviated",
         "/Filter /CCF /DP << /K -1 >>",
         "g4",
         false,
         "",
         "g4",
         {"CCF with parameters"}},
        {"an image filter between ours",
         "/Filter [/AHx /DCTDecode /AHx]",
         hexEncode(hexEncode("image data")),
         false,
         "",
         "image data",
         {"DCTDecode"}},
        {"ours under an image filter",
         "/Filter [/AHx /JPXDecode]",
         hex,
         false,
         "",
         "image data",
         {"JPXDecode"}},
        {"a name no decoder has", "/Filter /NoSuchDecode", "abc", false, "", "", {}},
        {"a chain with a number", "/Filter [/ASCIIHexDecode 5]", "414>", false, "", "", {}},
        {"a filter of the wrong type", "/Filter 5", "abc", false, "", "", {}},
        {"a hostile chain",
         "/Filter [" +
             [] {
                 std::string names;
                 for (int i = 0; i < 33; ++i) names += "/AHx ";
                 return names;
             }() +
             "]",
         "abc",
         false,
         "",
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedStream s(c.entries, c.stored);
        ASSERT_TRUE(s.stream());
        // Image filters, unknown names, a number or a wrong type in /Filter, and the chain of 33
        // all count as not decodable.
        EXPECT_EQ(Stream::canDecode(s.dict()), c.canDecode);
        // Read without a maker, every stream that cannot be decoded gives nothing.
        EXPECT_EQ(test::readStream(s.stream()), c.read);
        gMadeStages.clear();
        // The chain is rebuilt over a copy of the stored bytes, so reading it leaves s's own
        // stream as it is.
        Stream* stored = s.stream()->getUndecodedStream();
        Retained<Stream> made(
            Stream::addFilters(stored->copy(nullptr), s.dict(), &passingImageStage));
        ASSERT_TRUE(made);
        EXPECT_EQ(test::readStream(made.get()), c.withMaker);
        // Unknown names and bad chains never reach the maker: they read empty and record no stage.
        EXPECT_EQ(gMadeStages, c.made);
    }
    // With no dictionary at all there is no filter, which counts as decodable.
    EXPECT_TRUE(Stream::canDecode(nullptr));
}

TEST(StreamDecodeTest, PlainFlateStreamsAreDecodedWholeAsQpdfDecodesThem) {
    const fs::path file = test::fixtures() / "filters.pdf";
    const std::unique_ptr<XRef> xref = test::openXRefScanned(file);
    const std::map<int, std::string> theirs = test::qpdfDecodedStreams(file);
    // Object number -> whether it is decoded at once: plain Flate, over the
    // file's bytes or over another decoder's; not with a predictor, not
    // another filter, not stored bytes.
    const std::map<int, bool> taken = {{4, true},   {5, true},  {6, false},  {7, false},
                                       {8, false},  {9, false}, {10, false}, {11, false},
                                       {12, false}, {13, true}, {14, false}};
    for (const auto& [num, whole] : taken) {
        SCOPED_TRACE("object " + std::to_string(num));
        Object* obj = xref->fetch(num);
        ASSERT_TRUE(obj->isStream());
        const std::string& expected = theirs.at(num);
        std::vector<unsigned char> room;
        // Asked for a byte count, the callback grows room to it, reports that as the capacity and
        // hands back its buffer; room is reused across calls.
        const auto into = [&](size_t bytes, size_t* capacity) {
            room.resize(bytes);
            *capacity = room.size();
            return room.data();
        };
        // Under a 1 MiB limit, only plain Flate streams are decoded whole; the rest give a
        // negative count.
        const int64_t n = obj->getStream()->decodeAll(into, int64_t{1} << 20);
        EXPECT_EQ(n >= 0, whole);
        if (n >= 0) {
            // The first n bytes of room must be qpdf's bytes.
            EXPECT_TRUE(std::string(room.begin(), room.begin() + n) == expected);
        }
        // Not within the limit: left to be read as usual.
        if (whole) {
            // With a limit one byte short of the decoded size, decoding whole is refused with -1.
            EXPECT_EQ(obj->getStream()->decodeAll(into, static_cast<int64_t>(expected.size()) - 1),
                      -1);
        }
        // Read as usual afterwards, the stream gives the same bytes.
        EXPECT_TRUE(test::readStream(obj->getStream(), 1000) == expected);
    }
}

TEST(StreamDecodeTest, CopiesOfADecoderReadIndependently) {
    const std::unique_ptr<XRef> xref = test::openXRefScanned(test::fixtures() / "filters.pdf");
    // The predictor is not the outermost decoder's kind, so the copy below still reports Flate.
    Object* obj = xref->fetch(6);  // Flate with the PNG predictor
    ASSERT_TRUE(obj->isStream());
    const std::string whole = test::readStream(obj->getStream(), 1000);
    Retained<Stream> a(obj->getStream()->copy(nullptr));
    // One copy without a file and one tied to this file; both are expected to read alike.
    Retained<Stream> b(obj->getStream()->copy(xref.get()));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getKind(), streamFlate);
    a->reset();
    b->reset();
    std::string ra, rb;
    // a reads 100 bytes and b 50, one after the other: neither moves the other's place.
    for (int i = 0; i < 100; ++i) ra += static_cast<char>(a->getChar());
    for (int i = 0; i < 50; ++i) rb += static_cast<char>(b->getChar());
    EXPECT_TRUE(ra == whole.substr(0, 100));
    EXPECT_TRUE(rb == whole.substr(0, 50));
    // b is read to the end before a, and each reads its whole data again from the start.
    const std::string wb = test::readStream(b.get(), 1000), wa = test::readStream(a.get(), 1000);
    EXPECT_EQ(wb.size(), whole.size());
    EXPECT_TRUE(wb == whole);
    EXPECT_TRUE(wa == whole);
    // The undecoded data is still the file's window.
    EXPECT_TRUE(obj->getStream()->getUndecodedStream()->isBaseStream());
}

TEST(StreamDecodeTest, ADecoderReadsOnlyBetweenAResetAndItsClose) {
    const std::string plain = sampleBytes(50000, 5);
    const struct {
        const char* name;
        std::string entries;
        std::string stored;
    } cases[] = {
        {"Flate", "/Filter /FlateDecode", test::zlibDeflated(plain)},
        {"Flate with a predictor",
         "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 10 >>",
         test::zlibDeflated(pngEncode(plain, {10, 1, 8}, {2}))},
        {"LZW", "/Filter /LZWDecode", lzwEncode(plain, 1)},
        {"ASCIIHex", "/Filter /ASCIIHexDecode", hexEncode(plain)},
        {"ASCII85", "/Filter /ASCII85Decode", a85Encode(plain)},
        {"run length", "/Filter /RunLengthDecode", runLengthEncode(plain)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedStream s(c.entries, c.stored);
        Stream* top = s.stream();
        // Not read yet.
        EXPECT_EQ(top->getChar(), -1);
        EXPECT_EQ(top->lookChar(), -1);
        top->reset();
        char head[1000];
        // readBlock fills all 1000 bytes, and they are the first 1000 of the plain data.
        EXPECT_EQ(top->readBlock(head, sizeof head), 1000);
        EXPECT_TRUE(std::string(head, 1000) == plain.substr(0, 1000));
        // Closed half way: its decoder is gone, and it reads as ended.
        top->close();
        EXPECT_EQ(top->lookChar(), -1);
        EXPECT_EQ(top->getChar(), -1);
        EXPECT_EQ(top->readBlock(head, sizeof head), 0);
        // Reset, it reads from the start again, all of it.
        EXPECT_TRUE(test::readStream(top) == plain);
    }
}

}  // namespace
}  // namespace quillon
