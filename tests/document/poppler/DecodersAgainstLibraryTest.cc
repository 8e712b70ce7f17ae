// The file layer's decoders against the rendering library's own on the same
// bytes, thousands of inputs each: LZW (any codes, a table kept full,
// EarlyChange), the PNG and TIFF predictors under LZW and Flate (any row
// types, any parameters the library takes, rows cut short), ASCIIHex with
// white space and stray characters, ASCII85 with white space, 'z' and
// characters outside its alphabet, run length. Both read the same bytes.
//
// Where the library's reading of malformed data is one of its slips, ours
// reads as qpdf does (StreamDecodeTest) and those inputs are not made here:
// hex or ASCII85 data that stops without its end mark or in the middle of a
// group, a run cut short, and TIFF components of more than 8 bits.

#include <gtest/gtest.h>
#include <zlib.h>

// clang-format off
#include <Object.h>
#include <Dict.h>
#include <Stream.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/pdf/MemStream.h"
#include "core/pdf/Stream.h"
#include "document/poppler/PopplerStreams.h"
#include "support/TestPdf.h"

namespace quillon {
namespace {

using Rng = std::mt19937;
using Parms = std::vector<std::pair<const char*, int>>;

unsigned char* mallocCopy(const std::string& bytes) {
    auto* buf = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    std::memcpy(buf, bytes.data(), bytes.size());
    return buf;
}

// What the library's decoder named filter makes of bytes.
std::string libraryDecodes(const std::string& bytes, const char* filter, const Parms& parms) {
    ::Object dict(new ::Dict(static_cast<::XRef*>(nullptr)));
    dict.dictAdd("Filter", ::Object(::objName, filter));
    if (!parms.empty()) {
        ::Object p(new ::Dict(static_cast<::XRef*>(nullptr)));
        for (const auto& [key, value] : parms) p.dictAdd(key, ::Object(value));
        dict.dictAdd("DecodeParms", std::move(p));
    }
    ::Stream* in = toLibraryStream(
        new MemStream(mallocCopy(bytes), 0, static_cast<int64_t>(bytes.size()), nullptr, true));
    std::unique_ptr<::Stream> top(in->addFilters(dict.getDict()));
    top->reset();
    std::string out;
    unsigned char block[4096];
    for (int n; (n = top->doGetChars(sizeof block, block)) > 0;)
        out.append(reinterpret_cast<const char*>(block), static_cast<size_t>(n));
    return out;
}

// What ours make of the same, read in blocks of a size of the input's choice.
std::string oursDecode(const std::string& bytes, const char* filter, const Parms& parms,
                       int block) {
    // Held by the stream as well, which may outlive this handle's scope.
    Retained<Object> dict(Object::makeDict(nullptr));
    dict->dictSet("Filter", Object::makeName(nullptr, filter));
    if (!parms.empty()) {
        Object* p = Object::makeDict(nullptr);
        for (const auto& [key, value] : parms) p->dictSet(key, Object::makeInt(nullptr, value));
        dict->dictSet("DecodeParms", p);
    }
    auto* mem =
        new MemStream(mallocCopy(bytes), 0, static_cast<int64_t>(bytes.size()), dict.get(), true);
    Retained<Stream> top(Stream::addFilters(mem, dict.get()));
    return test::readStream(top.get(), block);
}

// Both decode bytes alike; counts the inputs that decode to anything.
void expectAlike(const std::string& bytes, const char* filter, const Parms& parms, Rng& rng,
                 int* nonEmpty) {
    const std::string theirs = libraryDecodes(bytes, filter, parms);
    const std::string ours = oursDecode(bytes, filter, parms, 1 + static_cast<int>(rng() % 5000));
    if (!theirs.empty()) ++*nonEmpty;
    if (ours == theirs) return;
    std::string params;
    for (const auto& [key, value] : parms)
        params += std::string(" ") + key + " " + std::to_string(value);
    size_t at = 0;
    while (at < ours.size() && at < theirs.size() && ours[at] == theirs[at]) ++at;
    ADD_FAILURE() << filter << params << ", " << bytes.size() << " stored bytes: " << ours.size()
                  << " decoded where the library gives " << theirs.size() << ", first apart at "
                  << at;
}

std::string noise(size_t n, Rng& rng) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Bytes with runs: what predictors and run lengths see in images.
std::string runs(size_t n, Rng& rng) {
    std::string s;
    while (s.size() < n) s.append(1 + rng() % 30, static_cast<char>(rng() % 4 == 0 ? 0 : rng()));
    s.resize(n);
    return s;
}

// Codes of a width, written most significant bit first.
class CodeWriter {
  public:
    void put(uint32_t code, int width) {
        acc_ = (acc_ << width) | code;
        bits_ += width;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.push_back(static_cast<char>((acc_ >> bits_) & 0xff));
        }
        acc_ &= (1u << bits_) - 1;
    }
    std::string finish() {
        if (bits_) out_.push_back(static_cast<char>((acc_ << (8 - bits_)) & 0xff));
        return out_;
    }

  private:
    std::string out_;
    uint32_t acc_ = 0;
    int bits_ = 0;
};

// LZW codes of data; with keepFull the table is not cleared when full but
// kept until the end, as some writers do. The table maps a code and the
// byte after it to the code of both.
std::string lzw(const std::string& data, int early, bool keepFull) {
    std::unordered_map<uint32_t, int> table;
    int next = 258, width = 9;
    CodeWriter out;
    out.put(256, width);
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
        out.put(static_cast<uint32_t>(w), width);
        if (next < 4096) {
            table[key] = next++;
            if (next + early > (1 << width) && width < 12) ++width;
        }
        if (!keepFull && next >= 4096 - early) {
            out.put(256, width);
            table.clear();
            next = 258;
            width = 9;
        }
        w = b;
    }
    if (w >= 0) out.put(static_cast<uint32_t>(w), width);
    out.put(257, width);
    return out.finish();
}

TEST(DecodersAgainstLibraryTest, LzwCodesDecodeAlike) {
    Rng rng(11);
    int nonEmpty = 0;
    for (int round = 0; round < 200; ++round) {
        const int early = round % 3 == 0 ? 0 : 1;
        const Parms parms = early == 1 ? Parms{} : Parms{{"EarlyChange", 0}};
        const size_t size = rng() % 4 == 0 ? rng() % 40 : rng() % 30000;
        const std::string data = round % 2 ? runs(size, rng) : noise(size, rng);
        const std::string coded = lzw(data, early, round % 5 == 0);
        expectAlike(coded, "LZWDecode", parms, rng, &nonEmpty);
        // Cut anywhere.
        expectAlike(coded.substr(0, rng() % (coded.size() + 1)), "LZWDecode", parms, rng,
                    &nonEmpty);
        // Any codes at all: unknown ones, clears anywhere, widths that
        // change early or late.
        CodeWriter any;
        for (int i = 0, width = 9; i < 3000; ++i) {
            if (rng() % 700 == 0) width = 9 + static_cast<int>(rng() % 4);
            any.put(rng() % 10 == 0 ? 256 + rng() % 3 : rng() % (1u << width), width);
        }
        expectAlike(any.finish(), "LZW", {{"EarlyChange", static_cast<int>(rng() % 3)}}, rng,
                    &nonEmpty);
    }
    EXPECT_GT(nonEmpty, 400);
}

TEST(DecodersAgainstLibraryTest, PredictedRowsDecodeAlike) {
    Rng rng(12);
    int nonEmpty = 0;
    const int predictors[] = {2, 10, 11, 12, 13, 14, 15, 3, 0, -7, 20};
    for (int round = 0; round < 2000; ++round) {
        const int predictor = predictors[rng() % std::size(predictors)];
        const int colors = 1 + static_cast<int>(rng() % 4);
        // TIFF components wider than a byte are a slip of the library's.
        const int bitChoices[] = {1, 2, 4, 8, 16};
        int bits = bitChoices[rng() % (predictor == 2 ? 4 : 5)];
        const int columns = 1 + static_cast<int>(rng() % 40);
        Parms parms = {{"Predictor", predictor}, {"Columns", columns}};
        if (colors != 1 || rng() % 2) parms.push_back({"Colors", colors});
        if (bits != 8 || rng() % 2) parms.push_back({"BitsPerComponent", bits});
        const size_t row =
            (static_cast<size_t>(columns) * colors * bits + 7) / 8 + (predictor >= 10 ? 1 : 0);
        // Whole rows, or a last row cut anywhere; row types of any value.
        const size_t size = row * (rng() % 30) + (rng() % 3 == 0 ? rng() % row : 0);
        std::string data = rng() % 2 ? runs(size, rng) : noise(size, rng);
        if (predictor >= 10)
            for (size_t i = 0; i < data.size(); i += row)
                data[i] = static_cast<char>(rng() % 3 == 0 ? rng() : rng() % 5);
        if (round % 2) {
            uLongf packed = compressBound(data.size());
            std::string deflated(packed, '\0');
            ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(deflated.data()), &packed,
                                reinterpret_cast<const Bytef*>(data.data()), data.size(), 6),
                      Z_OK);
            deflated.resize(packed);
            expectAlike(deflated, "FlateDecode", parms, rng, &nonEmpty);
        } else {
            expectAlike(lzw(data, 1, false), "LZWDecode", parms, rng, &nonEmpty);
        }
    }
    EXPECT_GT(nonEmpty, 1500);
}

TEST(DecodersAgainstLibraryTest, AsciiAndRunLengthDataDecodeAlike) {
    Rng rng(13);
    int nonEmpty = 0;
    static const char kHex[] = "0123456789abcdefABCDEF";
    static const char kSpaces[] = " \t\r\n\f\v";
    // White space as both read it between ASCII85 characters.
    static const char kA85Spaces[] = {' ', '\t', '\r', '\n', '\f', '\0'};
    for (int round = 0; round < 1000; ++round) {
        // Hexadecimal digits, white space and stray characters, an odd
        // digit at the end or not, then '>'.
        std::string hex;
        for (size_t n = rng() % 3000; n > 0; --n) {
            const unsigned pick = rng() % 20;
            hex += pick == 0   ? kSpaces[rng() % 6]
                   : pick == 1 ? static_cast<char>("gz!\x01\x80\xff~"[rng() % 7])
                               : kHex[rng() % 22];
        }
        expectAlike(hex + ">", "ASCIIHexDecode", {}, rng, &nonEmpty);
        expectAlike(hex + ">trailing", "AHx", {}, rng, &nonEmpty);

        // Whole groups of five: characters of the alphabet, now and then
        // one beyond it, 'z' for a group, white space anywhere; then "~>".
        std::string a85;
        for (size_t groups = rng() % 600; groups > 0; --groups) {
            if (rng() % 10 == 0) {
                a85 += 'z';
                continue;
            }
            for (int k = 0; k < 5; ++k) {
                if (rng() % 15 == 0) a85 += kA85Spaces[rng() % 6];
                // Not 'z', which would start a group of its own.
                a85 += rng() % 40 == 0 ? "vwxy{|}"[rng() % 7] : static_cast<char>('!' + rng() % 85);
            }
        }
        expectAlike(a85 + "~>", "ASCII85Decode", {}, rng, &nonEmpty);
        expectAlike(a85, "A85", {}, rng, &nonEmpty);

        // Whole runs, with or without the end mark, bytes after it.
        std::string rl;
        for (size_t n = rng() % 200; n > 0; --n) {
            const int length = static_cast<int>(rng() % 256);
            if (length == 128) continue;
            rl += static_cast<char>(length);
            rl += length < 128 ? noise(static_cast<size_t>(length) + 1, rng)
                               : std::string(1, static_cast<char>(rng()));
        }
        expectAlike(rl, "RunLengthDecode", {}, rng, &nonEmpty);
        expectAlike(rl + "\x80" + noise(10, rng), "RL", {}, rng, &nonEmpty);
    }
    EXPECT_GT(nonEmpty, 5000);
}

}  // namespace
}  // namespace quillon
