// The byte sinks: the buffering rules of the base, memory and file sinks
// (including failures to store bytes), the digest sink, the deflating sink
// and the raw copy of a stream into a sink.

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/edit/CFileWriter.h"
#include "core/pdf/edit/CHashWriter.h"
#include "core/pdf/edit/CMemWriter.h"
#include "core/pdf/edit/TZipCompress.h"
#include "support/FailingSink.h"
#include "support/FileSizeLimit.h"
#include "support/OpenFileLimit.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Records every piece handed on, so the buffering decisions can be seen.
class RecordingSink : public CWriter {
  public:
    explicit RecordingSink(int size) : CWriter(size) {}
    void seek(int64_t, int) override {}
    std::vector<int> pieces;
    std::string bytes;

  protected:
    bool rawWrite(const void* data, int count) override {
        pieces.push_back(count);
        bytes.append(static_cast<const char*>(data), static_cast<size_t>(count));
        return true;
    }
};

TEST(WriterSinkTest, BufferingRules) {
    struct Step {
        int bytes;
        std::vector<int> piecesAfter;  // everything handed on so far
    };
    // Buffer of 56 (a request of 10 is raised to the minimum).
    const Step steps[] = {
        {50, {}},                     // buffered
        {6, {56}},                    // exactly full: handed on at once
        {30, {56}},                   // buffered
        {40, {56, 30}},               // overflow: buffered bytes go, the new 40 are buffered
        {100, {56, 30, 40, 100}},     // overflow with a large piece: handed on directly
        {56, {56, 30, 40, 100, 56}},  // as large as the buffer: handed on directly
        {1, {56, 30, 40, 100, 56}},
    };
    RecordingSink sink(10);
    EXPECT_EQ(sink.getBufferSize(), 56);
    std::string expected;
    int64_t total = 0;
    char fill = 'a';
    for (const Step& s : steps) {
        const std::string piece(static_cast<size_t>(s.bytes), fill++);
        sink.writeBytes(piece.data(), s.bytes);
        expected += piece;
        total += s.bytes;
        EXPECT_EQ(sink.pieces, s.piecesAfter) << "after " << s.bytes;
        EXPECT_EQ(sink.getTotal(), total);
        EXPECT_EQ(sink.getPos(), total);
    }
    EXPECT_EQ(sink.flush(), total);
    EXPECT_EQ(sink.bytes, expected);
    EXPECT_FALSE(sink.hasFailed());
    EXPECT_FALSE(sink.isSeekable());
    RecordingSink big(300);
    EXPECT_EQ(big.getBufferSize(), 300);
}

TEST(WriterSinkTest, WriteOperations) {
    RecordingSink sink(56);
    sink.writeChar(0x141);  // the low byte only
    sink.writeString("bc");
    sink.writeString(nullptr);
    sink.writeInt(-42);
    sink.writeFormat("%d %d obj", 7, 0);
    // A formatted piece longer than the work buffer is written whole.
    const std::string longText(300, 'x');
    sink.writeFormat("<%s>", longText.c_str());
    sink.writeBytes("zz", 0);
    sink.flush();
    EXPECT_EQ(sink.bytes, "Abc-427 0 obj<" + longText + ">");
}

TEST(WriterSinkTest, WriteStreamCopiesEverythingFromTheStart) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
    Retained<Stream> s(
        new VirtualMemStream(data.data(), static_cast<int64_t>(data.size()), nullptr));
    s->getChar();  // the copy starts from the beginning anyway
    RecordingSink sink(56);
    EXPECT_EQ(sink.writeStream(s.get()), 1000);
    EXPECT_EQ(sink.writeStream(nullptr), 0);
    sink.flush();
    EXPECT_EQ(sink.bytes, data);
}

TEST(WriterSinkTest, FailedRawWriteIsRemembered) {
    test::FailingSink sink(100);
    const std::string chunk(80, 'q');
    sink.writeBytes(chunk.data(), 80);
    sink.flush();
    EXPECT_FALSE(sink.hasFailed());
    sink.writeBytes(chunk.data(), 80);
    sink.flush();
    EXPECT_TRUE(sink.hasFailed());
    sink.writeString("more");
    sink.flush();
    EXPECT_TRUE(sink.hasFailed());  // stays failed
}

TEST(WriterSinkTest, MemorySinkSeeksLikeAFile) {
    CMemWriter m;
    EXPECT_TRUE(m.isSeekable());
    m.writeString("hello world");
    EXPECT_EQ(m.getPos(), 11);
    m.seek(0, SEEK_SET);
    m.writeString("J");
    EXPECT_EQ(m.getPos(), 1);
    m.seek(-5, SEEK_END);
    m.writeString("W");
    m.seek(2, SEEK_END);  // a gap is filled with zero bytes
    m.writeString("!");
    m.seek(-1, SEEK_CUR);
    m.writeString("?");
    EXPECT_EQ(m.data(), std::string("Jello World\0\0?", 14));
    EXPECT_FALSE(m.hasFailed());
    m.seek(-100, SEEK_CUR);
    EXPECT_TRUE(m.hasFailed());
    EXPECT_EQ(m.takeData().size(), 14u);
    EXPECT_EQ(m.data(), "");
    EXPECT_EQ(m.getPos(), 0);
}

TEST(WriterSinkTest, HashSinkDigest) {
    const std::string big(100000, 'k');
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(big.data()), big.size(), d);
    char ref[41];
    for (int i = 0; i < 20; ++i) std::snprintf(ref + 2 * i, 3, "%02X", d[i]);

    struct Case {
        std::string input;
        std::string digest;
    };
    const Case cases[] = {
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {big, ref},
    };
    for (const Case& c : cases) {
        CHashWriter h;
        EXPECT_FALSE(h.isSeekable());
        // In small and large pieces, through the buffer.
        size_t i = 0;
        for (int k = 0; i < c.input.size(); ++k) {
            const size_t n = std::min<size_t>(k % 3 ? 7 : 700, c.input.size() - i);
            h.writeBytes(c.input.data() + i, static_cast<int>(n));
            i += n;
        }
        char out[41];
        ASSERT_TRUE(h.GetDigest(out, sizeof out));
        EXPECT_EQ(std::string(out), c.digest);
    }
    CHashWriter h;
    char small[40];
    EXPECT_FALSE(h.GetDigest(small, sizeof small));
}

TEST(WriterSinkTest, FileSinkWritesSeeksAndReportsFailure) {
    test::TempDir dir;
    const std::string path = (dir / "out.bin").string();
    {
        CFileWriter w(path.c_str());
        ASSERT_TRUE(w.isOpen());
        EXPECT_TRUE(w.isSeekable());
        w.writeString("0123456789");
        EXPECT_EQ(w.getPos(), 10);
        w.seek(3, SEEK_SET);
        w.writeString("abc");
        w.seek(0, SEEK_END);
        w.writeString("END");
        EXPECT_TRUE(w.close());
    }
    EXPECT_EQ(test::readFile(path), "012abc6789END");

    // Destroying the writer flushes and closes an owned file.
    {
        CFileWriter w(path.c_str());
        w.writeString("short");
    }
    EXPECT_EQ(test::readFile(path), "short");

    CFileWriter missing((dir / "no" / "such" / "file").string().c_str());
    EXPECT_FALSE(missing.isOpen());
    missing.writeString("x");
    EXPECT_FALSE(missing.close());

    // A full disk: the bytes cannot be stored and the writer says so. A
    // child under a size limit of 0 stores nothing, wherever the test runs.
    const std::string fullPath = (dir / "full.bin").string();
    const int code = test::inSizeLimitedChild(0, [&](test::FileSizeLimit&) {
        CFileWriter full(fullPath.c_str());
        if (!full.isOpen()) return 3;
        const std::string data(5000, 'd');
        full.writeBytes(data.data(), static_cast<int>(data.size()));
        const bool closed = full.close();
        return (closed ? 1 : 0) | (full.hasFailed() ? 0 : 2);
    });
    EXPECT_EQ(code, 0) << "1: closing reported success, 2: the writer did not fail";
    EXPECT_EQ(test::readFile(fullPath), "");
}

// A file sink or a memory sink can take back what it wrote from a position
// on and go on writing there; the position it answers counts the bytes it
// still buffers, also past its buffer and after seeking.
TEST(WriterSinkTest, SinksTakeBackWrittenBytes) {
    test::TempDir dir;
    const std::string path = (dir / "back.bin").string();
    const std::string big(100000, 'b');
    for (const bool file : {true, false}) {
        SCOPED_TRACE(file ? "file" : "memory");
        std::unique_ptr<CWriter> w;
        if (file)
            w = std::make_unique<CFileWriter>(path.c_str());
        else
            w = std::make_unique<CMemWriter>();
        ASSERT_TRUE(w->canTakeBack());
        w->writeString("head");
        EXPECT_EQ(w->getPos(), 4);
        w->writeBytes(big.data(), static_cast<int>(big.size()));
        EXPECT_EQ(w->getPos(), 100004);
        w->writeString("tail");
        EXPECT_FALSE(w->takeBack(100009));  // beyond the end
        EXPECT_TRUE(w->takeBack(2));
        EXPECT_EQ(w->getPos(), 2);
        w->writeString("ld");
        w->seek(1, SEEK_SET);
        w->writeString("o");
        EXPECT_EQ(w->getPos(), 2);
        w->seek(0, SEEK_END);
        w->writeString("!");
        EXPECT_EQ(w->getPos(), 5);
        w->flush();
        EXPECT_FALSE(w->hasFailed());
        const std::string bytes =
            file ? (static_cast<CFileWriter*>(w.get())->close(), test::readFile(path))
                 : static_cast<CMemWriter*>(w.get())->data();
        EXPECT_EQ(bytes, "hold!");
    }
    CHashWriter digest;
    EXPECT_FALSE(digest.canTakeBack());
    EXPECT_FALSE(digest.takeBack(0));
}

TEST(WriterSinkTest, FileSinkReportsAFileSizeLimit) {
    test::TempDir dir;
    const std::string path = (dir / "limited.bin").string();
    // The limit holds for a child process only.
    const int code = test::inSizeLimitedChild(4096, [&](test::FileSizeLimit&) {
        CFileWriter w(path.c_str());
        const std::string data(10000, 'L');
        w.writeBytes(data.data(), static_cast<int>(data.size()));
        return w.close() ? 1 : 0;
    });
    EXPECT_EQ(code, 0) << "a short write was reported as success";
    EXPECT_EQ(test::readFile(path).size(), 4096u);
}

TEST(WriterSinkTest, FileSinkOverBorrowedHandleLeavesItOpen) {
    test::TempDir dir;
    const std::string path = (dir / "b.bin").string();
    FileHandle f = openFileForWrite(path.c_str());
    ASSERT_NE(f, nullptr);
    {
        CFileWriter w(f, false);
        w.writeString("abc");
    }
    EXPECT_EQ(writeFile(f, "d", 1), 1);  // still open
    EXPECT_FALSE(closeFile(f));
    EXPECT_EQ(test::readFile(path), "abcd");
}

std::string inflateAll(const std::string& in) {
    z_stream zs{};
    EXPECT_EQ(inflateInit(&zs), Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    std::string out;
    char buf[4096];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    } while (rc == Z_OK);
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&zs);
    return out;
}

TEST(WriterSinkTest, ZipCompressDeflatesIntoAMemoryStream) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i % 97) + "\r\n";
    std::string noise;
    uint32_t x = 12345;
    for (int i = 0; i < 50000; ++i) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    const std::string inputs[] = {text, noise, ""};
    for (const std::string& data : inputs) {
        TZipCompress z;
        EXPECT_FALSE(z.isSeekable());
        z.writeBytes(data.data(), static_cast<int>(data.size()));
        EXPECT_EQ(z.getPos(), static_cast<int64_t>(data.size()));
        Object* dict = nullptr;
        Retained<Stream> s(z.finish(&dict));
        ASSERT_TRUE(s);
        ASSERT_NE(dict, nullptr);
        EXPECT_EQ(s->getDict(), dict);
        EXPECT_TRUE(dict->dictGet("Filter")->isNameNamed("FlateDecode"));
        const std::string packed = test::readStreamChars(s.get());
        EXPECT_EQ(dict->dictGet("Length")->getInt(), static_cast<int>(packed.size()));
        EXPECT_EQ(inflateAll(packed), data);
        if (&data == &inputs[0]) {
            EXPECT_LT(packed.size(), data.size() / 20);
        }
        // A second finish has nothing left to give.
        EXPECT_EQ(z.finish(&dict), nullptr);
    }
}

TEST(WriterSinkTest, ZipCompressedStreamsHoldNoFileOpen) {
    // An edit of every page of a long document keeps one compressed stream
    // per page until it is saved: far more than a process may hold files.
    test::OpenFileLimit limit(8);
    ASSERT_TRUE(limit.ok());
    std::vector<Retained<Stream>> kept;
    for (int i = 0; i < 2000; ++i) {
        TZipCompress z;
        const std::string text = "stream " + std::to_string(i);
        z.writeString(text.c_str());
        Object* dict = nullptr;
        Retained<Stream> s(z.finish(&dict));
        ASSERT_TRUE(s) << "stream " << i;
        kept.push_back(s);
    }
    // Each still reads back, also through a copy that outlives the original.
    Retained<Stream> copy(kept[1234]->copy(nullptr));
    kept.clear();
    ASSERT_TRUE(copy);
    EXPECT_EQ(inflateAll(test::readStreamChars(copy.get())), "stream 1234");
}

TEST(WriterSinkTest, ZipCompressKeepsAnExistingDictionary) {
    Retained<Object> d(Object::makeDict(nullptr));
    d->dictSet("Type", Object::makeName(nullptr, "ObjStm"));
    d->dictSet("Filter", Object::makeName(nullptr, "ASCIIHexDecode"));
    TZipCompress z;
    z.writeString("1 0 2 5 <<>> [1]");
    Object* slot = d.get();
    Retained<Stream> s(z.finish(&slot));
    ASSERT_TRUE(s);
    EXPECT_EQ(slot, d.get());
    EXPECT_TRUE(d->dictGet("Type")->isNameNamed("ObjStm"));
    EXPECT_TRUE(d->dictGet("Filter")->isNameNamed("FlateDecode"));
    EXPECT_EQ(inflateAll(test::readStreamChars(s.get())), "1 0 2 5 <<>> [1]");
}

TEST(WriterSinkTest, CopyRawToFeedsTheStoredBytes) {
    const std::string data("raw\0bytes\xFF", 10);
    Retained<Stream> s(new VirtualMemStream(data.data(), 10, nullptr));
    s->getChar();
    CMemWriter m;
    Stream::copyRawTo(s.get(), &m);
    EXPECT_EQ(m.data(), data);
    Stream::copyRawTo(nullptr, &m);
    Stream::copyRawTo(s.get(), nullptr);
    EXPECT_EQ(m.data(), data);
}

}  // namespace
}  // namespace quillon
