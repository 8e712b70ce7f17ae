// Memory, file and virtual-memory streams: reading, positions, windows,
// copies, the keyword search and the conversion to a file stream.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/CharClass.h"
#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/pdf/EOFStream.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/VirtualMemStream.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// A MemStream over a copy of text that lives as long as the holder.
struct Mem {
    // Owns the text the MemStream reads in place; it is declared before s, so it is destroyed
    // after s and the buffer outlives the stream.
    std::string bytes;
    Retained<Stream> s;
    explicit Mem(std::string text, int64_t start = 0, int64_t length = -1)
        : bytes(std::move(text)) {
        // A negative length means up to the end of the text: "0123456789" with start 2 gives a
        // length of 8.
        if (length < 0) length = static_cast<int64_t>(bytes.size()) - start;
        s = Retained<Stream>(
            new MemStream(reinterpret_cast<unsigned char*>(bytes.data()), start, length, nullptr));
    }
    // The cast holds because the constructor always stores a MemStream in s.
    MemStream* get() { return static_cast<MemStream*>(s.get()); }
};

TEST(StreamTest, SpecialCharsClasses) {
    for (int c = 0; c < 256; ++c) {
        int expected = 0;
        // strchr also matches the terminating NUL, so each strchr test here excludes c == 0 and
        // NUL gets class 1 on its own below.
        if (std::strchr("\t\n\f\r ", c) && c != 0) expected = 1;
        if (c == 0) expected = 1;
        if (c != 0 && std::strchr("()<>[]{}/%", c)) expected = 2;
        EXPECT_EQ(specialChars[c], expected) << c;
    }
}

TEST(StreamTest, MemStreamReadsItsWindowWithBufferPositions) {
    Mem m("0123456789", 2, 5);
    EXPECT_EQ(m.get()->getKind(), streamMemory);
    EXPECT_EQ(test::readStreamChars(m.get()), "23456");
    m.get()->reset();
    EXPECT_EQ(m.get()->getPos(), 2);
    // Positions are offsets into the whole buffer, not into the window, so position 4 is the byte
    // '4'.
    m.get()->setPos(4);
    EXPECT_EQ(m.get()->getChar(), '4');
    m.get()->setPos(1, -1);  // from the end: 2 + 5 - 1
    EXPECT_EQ(m.get()->getChar(), '6');
    m.get()->setPos(100);  // clamped to the end
    EXPECT_EQ(m.get()->getChar(), -1);
    m.get()->setPos(0);  // clamped to the start
    EXPECT_EQ(m.get()->getPos(), 2);
    char buf[8];
    int n = -1;
    // setPos(0) left the stream at 2, so all five window bytes "23456" are read and the same count
    // is reported through n.
    EXPECT_EQ(m.get()->readBlock(buf, 8, &n), 5);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(m.get()->readBlock(buf, 8, &n), 0);
    EXPECT_EQ(m.get()->readBlock(nullptr, 8), 0);
}

TEST(StreamTest, GetLineAndGetToken) {
    Mem m("a\r\nb\r\rc\nlast");
    char line[16];
    std::string got;
    m.get()->reset();
    while (m.get()->getLine(line, sizeof line)) got += std::string("[") + line + "]";
    // "\r\n", a lone "\r" and "\n" each end a line, so "\r\r" yields the empty line between b and
    // c, and the unterminated tail still comes back as a line.
    EXPECT_EQ(got, "[a][b][][c][last]");

    Mem t("  /xref<<123 45%x");
    GString tok;
    t.get()->reset();
    // Leading blanks are skipped, and the result is the token's length: the leading '/' is not
    // among the 9 bytes.
    EXPECT_EQ(t.get()->getToken(&tok), 9);  // delimiters after the first byte are kept
    EXPECT_STREQ(tok.getCString(), "xref<<123");
    EXPECT_EQ(t.get()->getToken(nullptr), 0);
}

TEST(StreamTest, FindKeyword) {
    Mem m("startxref 1\nxstartxref 2\n%%EOF");
    // Backward from the end: "xstartxref" does not count, the first one does.
    EXPECT_EQ(m.get()->findKeyword("startxref", -1, true, 0), 0);
    Mem mixed("trailer\nStartXref\n99\n");
    // Matching ignores case, and "trailer\n" is 8 bytes long, so the hit is at 8.
    EXPECT_EQ(mixed.get()->findKeyword("startxref", -1, true, 0), 8);
    // Forward, with the same boundary rule.
    EXPECT_EQ(m.get()->findKeyword("startxref", 1, false, 0), -1);
    Mem f("1 0 obj\n<<>>\nendobj\n2 0 obj");
    // "1 0 obj\n" (8 bytes) plus "<<>>\n" (5 bytes) put "endobj" at 13.
    EXPECT_EQ(f.get()->findKeyword("endobj", -1, false, 0), 13);
    // Starting at 14, the only "endobj" already lies behind the search.
    EXPECT_EQ(f.get()->findKeyword("ENDOBJ", 14, false, 0), -1);
    // The "obj" that ends "endobj" has a letter before it, so the match is the standalone one in
    // "2 0 obj", at 20 + 4.
    EXPECT_EQ(f.get()->findKeyword("obj", -1, true, 0), 24);
    // An empty or null keyword finds nothing.
    EXPECT_EQ(f.get()->findKeyword("", -1, true, 0), -1);
    EXPECT_EQ(f.get()->findKeyword(nullptr, -1, true, 0), -1);
    // A limited window misses what lies outside it.
    EXPECT_EQ(f.get()->findKeyword("endobj", -1, true, 5), -1);
    // A 6-byte limit counted back from 18 still covers the match at 13, while 5 bytes back from
    // the end of the 27-byte text did not.
    EXPECT_EQ(f.get()->findKeyword("endobj", 18, true, 6), 13);
}

TEST(StreamTest, SubStreamRules) {
    Mem m("0123456789");
    // The arguments are the start, whether the length limits the window, the length and a
    // dictionary.
    Retained<Stream> empty(m.get()->makeSubStream(3, false, 0, nullptr));
    EXPECT_EQ(test::readStreamChars(empty.get()), "");  // length 0 counts as limited
    Retained<Stream> rest(m.get()->makeSubStream(3, false, 4, nullptr));
    EXPECT_EQ(test::readStreamChars(rest.get()), "3456789");  // not limited: to the end
    Retained<Stream> win(m.get()->makeSubStream(3, true, 4, nullptr));
    EXPECT_EQ(test::readStreamChars(win.get()), "3456");
    // 8 + 40 runs past the 10 bytes, so the window is cut at the end of the data.
    Retained<Stream> cut(m.get()->makeSubStream(8, true, 40, nullptr));
    EXPECT_EQ(test::readStreamChars(cut.get()), "89");

    const std::string bytes = "abcdef";
    Retained<Stream> vm(new VirtualMemStream(bytes.data(), 6, nullptr));
    BaseStream* vmb = static_cast<BaseStream*>(vm.get());
    Retained<Stream> toEnd(vmb->makeSubStream(2, true, 0, nullptr));
    EXPECT_EQ(test::readStreamChars(toEnd.get()), "cdef");  // 0 means up to the end of the data
    // 4 + 10 passes the six bytes and is cut to "ef".
    Retained<Stream> longer(vmb->makeSubStream(4, true, 10, nullptr));
    EXPECT_EQ(test::readStreamChars(longer.get()), "ef");
}

TEST(StreamTest, CopiesReadIndependently) {
    Mem m("hello world");
    Retained<Stream> a(m.get()->copy(nullptr));
    Retained<Stream> b(m.get()->copy(nullptr));
    // Each copy keeps its own position, so reading from a leaves b at its start, and reading b to
    // the end does not move a.
    a->reset();
    b->reset();
    EXPECT_EQ(a->getChar(), 'h');
    EXPECT_EQ(a->getChar(), 'e');
    EXPECT_EQ(b->getChar(), 'h');
    EXPECT_EQ(a->getChar(), 'l');
    EXPECT_EQ(test::readStreamChars(b.get()), "hello world");
}

TEST(StreamTest, FileStreamMapsTheFile) {
    test::TempDir dir;
    test::writeFile(dir / "f.pdf", "%PDF-1.4 data");
    test::writeFile(dir / "empty", "");
    Retained<Stream> fs(
        new FileStream(openFileForRead((dir / "f.pdf").c_str()), nullptr, u"f.pdf"));
    ASSERT_TRUE(fs->isOk());
    EXPECT_EQ(fs->getKind(), streamFile);
    // 13 is the byte count of the text written above.
    EXPECT_EQ(fs->getLength(), 13);
    EXPECT_EQ(test::readStreamChars(fs.get()), "%PDF-1.4 data");
    BaseStream* base = fs->getBaseStream();
    EXPECT_NE(base->getFileName(), nullptr);
    EXPECT_NE(base->getFileHandle(), nullptr);
    Retained<Stream> sub(base->makeSubStream(9, false, 0, nullptr));
    EXPECT_EQ(test::readStreamChars(sub.get()), "data");  // 0 reaches the end of the file
    // Copying a file stream yields a memory stream with no file name behind it.
    Retained<Stream> copy(fs->copy(nullptr));
    EXPECT_EQ(copy->getKind(), streamMemory);
    EXPECT_EQ(copy->getBaseStream()->getFileName(), nullptr);
    EXPECT_EQ(test::readStreamChars(copy.get()), "%PDF-1.4 data");
    // A file stream converts to itself.
    EXPECT_EQ(fs->toFileStream(), fs.get());

    Retained<Stream> empty(
        new FileStream(openFileForRead((dir / "empty").c_str()), nullptr, nullptr));
    // An empty file counts as not ok, yet after reset it still reads as end of data.
    EXPECT_FALSE(empty->isOk());
    empty->reset();
    EXPECT_EQ(empty->getChar(), -1);
    // A null file handle also leaves the stream not ok.
    Retained<Stream> none(new FileStream(nullptr, nullptr, nullptr));
    EXPECT_FALSE(none->isOk());
}

TEST(StreamTest, ToFileStreamCopiesDecodedData) {
    Mem m("0123456789");
    Retained<Stream> window(m.get()->makeSubStream(2, true, 300, nullptr));
    // A filter over the window is not a storage stream.
    Retained<Stream> eof(new EOFStream(m.get()->makeSubStream(0, true, 3, nullptr)));
    Retained<Stream> f(eof->toFileStream());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getKind(), streamFile);
    EXPECT_FALSE(f->isOk());  // nothing to read: an empty file
    // The conversion leaves the EOFStream itself unchanged: its kind and length still come from
    // its 3-byte window.
    EXPECT_EQ(eof->getKind(), streamMemory);
    EXPECT_EQ(eof->getLength(), 3);
}

TEST(StreamTest, StreamObjectAndDictionaryLinks) {
    Mem m("xyz");
    Object* dict = Object::makeDict(nullptr);
    dict->dictSet("Length", Object::makeInt(nullptr, 3));
    // The substream receives dict, and wrapping it with makeStream makes the stream object the
    // parent of dict.
    BaseStream* s = m.get()->makeSubStream(0, true, 3, dict);
    ObjSlot so;
    Object::makeStream(so.out(), s);
    EXPECT_EQ(so->streamGetDict(), dict);
    EXPECT_EQ(dict->getParent(), so.get());
    // Reading through the object starts at the first byte of the window.
    so->streamReset();
    EXPECT_EQ(so->streamGetChar(), 'x');
}

}  // namespace
}  // namespace quillon
