// The zlib Flate stage against the library's own Flate decoder, which it
// replaces: for sound, damaged and cut-short data both give the same bytes,
// read in blocks and a byte at a time. (Predicted data stays with the
// library's decoder; the filter tests check it against qpdf.)

#include <gtest/gtest.h>
#include <zlib.h>

#include "document/poppler/ZlibFlateStream.h"

// clang-format off
#include <Object.h>
#include <Dict.h>
#include <Stream.h>
// clang-format on

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/MemStream.h"
#include "document/poppler/PopplerStreams.h"

namespace quillon {
namespace {

// Our memory stream over a copy of the bytes, read by the library as the
// decoders read every stream of ours.
::Stream* memory(const std::string& bytes) {
    auto* buf = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    std::memcpy(buf, bytes.data(), bytes.size());
    return toLibraryStream(
        new MemStream(buf, 0, static_cast<int64_t>(bytes.size()), nullptr, true));
}

// The library's own decoder, made as it makes it for a stream dictionary.
std::unique_ptr<::Stream> libraryFlate(const std::string& bytes) {
    ::Object dictObj(new ::Dict(static_cast<::XRef*>(nullptr)));
    ::Dict* d = dictObj.getDict();
    d->add("Filter", ::Object(::objName, "FlateDecode"));
    ::Stream* base = memory(bytes);
    return std::unique_ptr<::Stream>(base->addFilters(d));
}

std::unique_ptr<::Stream> zlibFlate(const std::string& bytes) {
    return std::make_unique<ZlibFlateStream>(memory(bytes));
}

std::string readBlocks(::Stream* s, int block) {
    s->reset();
    std::string out;
    std::vector<unsigned char> buf(static_cast<size_t>(block));
    for (int n; (n = s->doGetChars(block, buf.data())) > 0;)
        out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
    return out;
}

std::string readChars(::Stream* s) {
    s->reset();
    std::string out;
    for (;;) {
        const int look = s->lookChar();
        const int c = s->getChar();
        EXPECT_EQ(look, c);
        if (c == EOF) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::string deflate(const std::string& plain, int level = 6) {
    uLongf size = compressBound(plain.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(plain.data()), plain.size(), level),
              Z_OK);
    out.resize(size);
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

void expectSame(const std::string& bytes) {
    auto lib = libraryFlate(bytes);
    auto ours = zlibFlate(bytes);
    ASSERT_TRUE(lib);
    EXPECT_EQ(ours->getKind(), lib->getKind());
    const std::string expected = readBlocks(lib.get(), 4096);
    EXPECT_EQ(readBlocks(ours.get(), 4096), expected);
    EXPECT_EQ(readBlocks(ours.get(), 7), expected);  // read again after a reset
    EXPECT_EQ(readChars(ours.get()), expected);
}

TEST(ZlibFlateStreamTest, SoundDataAndHeadersDecodeAsTheLibraryDoes) {
    const std::string big = deflate(sampleText(200000));
    std::string badChecksum = big;
    badChecksum.back() ^= 0x55;
    std::string wideWindow = deflate("window size nibble beyond 32K");
    wideWindow[0] = static_cast<char>(0x88);
    wideWindow[1] = static_cast<char>(31 - ((0x88 << 8) % 31));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"many output blocks", big},
        {"stored blocks", deflate(sampleText(70000), 0)},
        {"empty plain text", deflate("")},
        {"bad checksum", badChecksum},
        {"trailing bytes after the end", deflate("first") + "garbage after the end"},
        {"window nibble the library does not check", wideWindow},
        {"no data", ""},
        {"one byte", "x"},
        {"header only", deflate("abc").substr(0, 2)},
        {"unknown method", "\x79\x9c" + deflate("abc").substr(2)},
        {"bad header check", "\x78\x9d" + deflate("abc").substr(2)},
        {"preset dictionary flag", std::string("\x78\xbb") + deflate("abc").substr(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(c.bytes);
    }
}

TEST(ZlibFlateStreamTest, CutShortAndDamagedDataEndWhereTheLibraryEnds) {
    const std::string sound = deflate(sampleText(20000));
    for (size_t cut = 0; cut < sound.size(); cut += 97) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        expectSame(sound.substr(0, cut));
    }
    for (size_t at = 2; at < sound.size(); at += 151) {
        SCOPED_TRACE("byte flipped at " + std::to_string(at));
        std::string damaged = sound;
        damaged[at] = static_cast<char>(damaged[at] ^ 0xa5);
        expectSame(damaged);
    }
}

}  // namespace
}  // namespace quillon
