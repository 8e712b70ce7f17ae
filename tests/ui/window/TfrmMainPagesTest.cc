// The page-editing commands of the main window on the offscreen platform:
// pages imported and deleted, the accessory document of pictures (from
// files and from a host's shared memory), text and pictures put on pages,
// pages made unreadable and form field values, each checked in the saved
// file with qpdf and the poppler tools.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/GWideString.h"
#include "document/Annot.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormWidget.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "support/FormFixtures.h"
#include "support/Oracles.h"
#include "ui/MainWindowFixture.h"

namespace quillon {
namespace {

using test::u8;

// A JPEG file of a picture of one colour.
std::string jpegOf(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

// Appends v as four bytes, lowest byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void putU32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A host's image list: the header, then a record per JPEG.
std::string imageList(const std::vector<std::string>& jpegs) {
    // Each record is three 32-bit words (the JPEG's length, then two zeros) followed by the JPEG
    // bytes themselves.
    std::string body;
    for (const std::string& j : jpegs) {
        putU32(&body, static_cast<uint32_t>(j.size()));
        putU32(&body, 0);
        putU32(&body, 0);
        body += j;
    }
    std::string out;
    // The first header word counts the 12-byte header plus every record, so one 100-byte JPEG
    // gives a body of 112 and a total of 124; the second word is the record count and the third is
    // zero.
    putU32(&out, static_cast<uint32_t>(12 + body.size()));
    putU32(&out, static_cast<uint32_t>(jpegs.size()));
    putU32(&out, 0);
    return out + body;
}

// A shared-memory block the test makes as a host would, gone with the test.
class SharedBlock {
  public:
    // shm_open takes names that begin with a slash; unlinking first clears a block left behind by
    // an earlier run, which would otherwise make the O_EXCL open fail.
    SharedBlock(const std::string& name, const std::string& bytes) : name_("/" + name) {
        shm_unlink(name_.c_str());
        const int fd = shm_open(name_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        // made_ is true only if the open, the resize to exactly bytes.size() and one complete
        // write all succeed; the block outlives the closed descriptor because it stays named until
        // it is unlinked.
        made_ = fd >= 0 && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
                write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0) close(fd);
    }
    // Unlinking in the destructor removes the name when the scope ends, which is why the tests
    // wrap each block in its own braces.
    ~SharedBlock() { shm_unlink(name_.c_str()); }
    bool made() const { return made_; }

  private:
    std::string name_;
    bool made_ = false;
};

class TfrmMainPagesTest : public test::MainWindowFixture {
  protected:
    TfrmMainPagesTest() : MainWindowFixture(700, 500) {}

    // A document of n pages, page i showing the word "pageI".
    std::filesystem::path pagesFile(const char* name, int n) {
        // For n = 3 the pages read "page1", "page2" and "page3", one word each.
        std::vector<test::WordsPage> pages;
        for (int i = 1; i <= n; ++i)
            pages.emplace_back(std::vector<std::string>{"page" + std::to_string(i)});
        const std::filesystem::path path = dir_ / name;
        test::writeFile(path, test::wordsPdf(pages));
        return path;
    }
    std::u16string wide(const std::filesystem::path& p) { return ResUtf8ToWide(p.string()); }
    // Asked for on every use, since each openAndWait replaces the window's document.
    PDFDoc* doc() { return window_.GetDocument(); }
    // The open document saved, checked by qpdf; its text by pdftotext.
    std::string savedText(const char* name) {
        const std::filesystem::path out = dir_ / name;
        EXPECT_TRUE(window_.SaveFile(wide(out), u""));
        const test::CommandResult check = test::qpdfCheck(out);
        EXPECT_EQ(check.exitCode, 0) << check.out;
        return test::pdftotext(out).out;
    }
};

TEST_F(TfrmMainPagesTest, ImportPagesTakesTheAskedRangeOfAnotherFile) {
    const std::filesystem::path source = pagesFile("five.pdf", 5);
    test::writeFile(dir_ / "not.pdf", "no document here");
    struct Row {
        const char* file;
        int start, trail, place;
        int answer;
        const char* text;  // the words of the pages afterwards, in order
    } rows[] = {
        // Start 2 and Trail 0: pages 2 to the end, before page 2.
        {"five.pdf", 2, 0, 2, 4, "alpha page2 page3 page4 page5"},
        // The two ends in either order.
        {"five.pdf", 4, 2, 1, 3, "page2 page3 page4 alpha"},
        // Below 1 the first page; past the end the pages go last.
        {"five.pdf", 0, 1, 99, 1, "alpha zeta lambda page1"},
        {"five.pdf", 9, 0, 1, -1, "alpha"},
        {"missing.pdf", 1, 1, 1, 0, "alpha"},
        {"not.pdf", 1, 1, 1, 0, "alpha"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + std::string(" ") + std::to_string(row.start) + "-" +
                     std::to_string(row.trail));
        // The fixture's file is reopened for every row, so the pages imported by one row never
        // carry into the next.
        ASSERT_TRUE(openAndWait(path_));
        const int before = doc()->getNumPages();
        EXPECT_EQ(window_.ImportPages(wide(dir_ / row.file), row.place, row.trail, row.start),
                  row.answer);
        // A zero or negative answer adds nothing: the row starting at 9 expects -1 and leaves the
        // count as it was.
        EXPECT_EQ(doc()->getNumPages(), before + std::max(row.answer, 0));
        EXPECT_EQ(window_.GetPageCount(), doc()->getNumPages());
        // Only the first word of each page counts.
        std::string words;
        const std::string text = savedText("imported.pdf");
        // pdftotext ends each page with a form feed; each page's text up to its first space or
        // newline is kept, so "alpha x\fpage2\n\f" gives "alpha page2", and the empty text after
        // the last form feed adds nothing.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\f', at);
            // When no form feed remains, substr from at with npos takes the rest of the text.
            const std::string page = text.substr(at, end == std::string::npos ? end : end - at);
            const size_t space = page.find_first_of(" \n");
            if (!page.empty()) words += (words.empty() ? "" : " ") + page.substr(0, space);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        // Only the first words listed in the row are compared, so pages after them are not
        // checked.
        EXPECT_EQ(words.substr(0, std::string(row.text).size()), row.text);
    }
}

TEST_F(TfrmMainPagesTest, DeletePagesKeepsToTheDocumentAndItsLastPage) {
    const std::filesystem::path five = pagesFile("five.pdf", 5);
    struct Row {
        int first, last;
        int answer;
    } rows[] = {{2, 3, 2}, {3, 2, 2}, {0, 1, 1}, {4, 0, 2}, {4, 99, 2},
                {1, 5, 4}, {7, 9, 0}, {7, 0, 0}, {7, 2, 4}};
    // Each row's answer is the number of pages removed from five: 3-2 removes 2, like 2-3; 4-99
    // stops at page 5 and removes 2; 7-2 removes pages 2 to 5, which is 4.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.first) + "-" + std::to_string(row.last));
        ASSERT_TRUE(openAndWait(five));
        EXPECT_EQ(window_.DeletePages(doc(), row.first, row.last), row.answer);
        EXPECT_EQ(doc()->getNumPages(), 5 - row.answer);
        EXPECT_EQ(window_.GetPageCount(), 5 - row.answer);
        // The text is thrown away; the call is made for its save and qpdf check.
        savedText("deleted.pdf");
    }
    // With no document open, both commands answer 0, even for a file that exists.
    window_.CloseDocument();
    EXPECT_EQ(window_.DeletePages(nullptr, 1, 1), 0);
    EXPECT_EQ(window_.ImportPages(wide(five), 1, 1, 1), 0);
}

TEST_F(TfrmMainPagesTest, PicturesFromSharedMemoryBecomeTheAccessoryDocument) {
    // The process id keeps runs that go on at the same time from sharing one block.
    const std::string name = "quillon-test-" + std::to_string(getpid());
    const std::string red = jpegOf(80, 60, Qt::red), blue = jpegOf(60, 80, Qt::blue);
    {
        // The block is unlinked at the closing brace, before any checks, so the accessory pages
        // must not depend on the block still existing.
        SharedBlock block(name, imageList({red, blue}));
        ASSERT_TRUE(block.made());
        // A host's name in its own namespace reaches the same block.
        EXPECT_EQ(window_.ImportImagePage(ResUtf8ToWide("Local\\" + name), 0, true), 1);
    }
    PDFDoc* accessory = window_.GetAccessoryDocument();
    ASSERT_NE(accessory, nullptr);
    // The red picture is 80 by 60 and the blue one is 60 by 80, so page 1 is 80 wide and page 2 is
    // 80 high.
    ASSERT_EQ(accessory->getNumPages(), 2);
    // At zoom 100 a pixel is a point.
    EXPECT_DOUBLE_EQ(accessory->getPageMediaWidth(1), 80);
    EXPECT_DOUBLE_EQ(accessory->getPageMediaHeight(2), 80);
    const std::filesystem::path saved = dir_ / "accessory.pdf";
    ASSERT_GT(accessory->saveAs(saved.string()), 0);
    EXPECT_EQ(test::qpdfCheck(saved).exitCode, 0);
    const test::PpmImage page1 = test::pdftoppmPage(saved, 1, 72);
    ASSERT_FALSE(page1.pixels.empty());
    // The pixels are RGB, three bytes each, row by row from the top; at 72 dpi an 80 by 60 page
    // gives the index (30 * 80 + 40) * 3 = 7320.
    const size_t centre =
        (static_cast<size_t>(page1.height / 2) * page1.width + page1.width / 2) * 3;
    // JPEG loses some colour, so red is checked with thresholds (a high red byte, a low blue byte)
    // rather than with exact values.
    EXPECT_GT(static_cast<unsigned char>(page1.pixels[centre]), 200);
    EXPECT_LT(static_cast<unsigned char>(page1.pixels[centre + 2]), 60);

    // A later list appends to the same document.
    {
        SharedBlock block(name, imageList({red}));
        // With 50 in place of 0, the 80-pixel-wide red picture comes out as a page 40 points wide.
        EXPECT_EQ(window_.ImportImagePage(ResUtf8ToWide(name), 50, true), 1);
    }
    EXPECT_EQ(accessory->getNumPages(), 3);
    EXPECT_DOUBLE_EQ(accessory->getPageMediaWidth(3), 40);
}

TEST_F(TfrmMainPagesTest, AnImageListThatCannotBeReadAddsNothing) {
    const std::string name = "quillon-test-bad-" + std::to_string(getpid());
    const std::string jpeg = jpegOf(20, 20, Qt::green);
    std::string cut = imageList({jpeg, jpeg});
    // Taking 10 bytes off the end leaves the second record shorter than the length its header
    // gives.
    cut.resize(cut.size() - 10);
    // The header still claims the whole size: the block is shorter.
    std::string lying = imageList({jpeg});
    // The two low bytes of the size word become 0xFF, so the header claims at least as many bytes
    // as the block holds.
    lying[0] = static_cast<char>(0xFF);
    lying[1] = static_cast<char>(0xFF);
    std::string notJpeg = imageList({"not a picture at all"});
    for (const std::string* bytes : {&cut, &lying, &notJpeg}) {
        // Each case makes a new block under the same name; the previous one was unlinked at the
        // end of its own pass.
        SharedBlock block(name, *bytes);
        ASSERT_TRUE(block.made());
        EXPECT_EQ(window_.ImportImagePage(ResUtf8ToWide(name), 0, true), 0);
        // A list that fails leaves no accessory document at all, not an empty one.
        EXPECT_EQ(window_.GetAccessoryDocument(), nullptr);
    }
    EXPECT_EQ(window_.ImportImagePage(u"no-such-block-here", 0, true), 0);
    EXPECT_EQ(window_.ImportImagePage(u"..", 0, true), 0);
    EXPECT_EQ(window_.GetAccessoryDocument(), nullptr);
}

TEST_F(TfrmMainPagesTest, PictureFilesByTheirExtension) {
    // The lambda lets the filled picture be const.
    const QImage picture = [] {
        QImage i(30, 20, QImage::Format_RGB32);
        i.fill(Qt::darkGreen);
        return i;
    }();
    // Qt writes no GIF: one red pixel, by hand.
    test::writeFile(dir_ / "p.gif",
                    std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\xFF\xFF\xFF"
                                "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                                35));
    // Qt chooses the writer from the file name's extension.
    for (const char* ext : {"bmp", "png"}) {
        ASSERT_TRUE(
            picture.save(QString::fromStdString((dir_ / ("p." + std::string(ext))).string())));
    }
    test::writeFile(dir_ / "p.JPG", jpegOf(30, 20, Qt::darkGreen));
    test::writeFile(dir_ / "fake.jpg", "not a JPEG");
    const struct {
        const char* file;
        int answer;
    } rows[] = {{"fake.jpg", 0}, {"p.png", 0}, {"missing.gif", 0},
                {"p.gif", 1},    {"p.bmp", 1}, {"p.JPG", 1}};
    // The first three rows add nothing, so the accessory document must stay absent until p.gif
    // adds the first page.
    int pages = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(window_.ImportImagePage(wide(dir_ / row.file), 0, false), row.answer);
        pages += row.answer;
        PDFDoc* accessory = window_.GetAccessoryDocument();
        ASSERT_EQ(accessory != nullptr, pages > 0);
        if (accessory) {
            EXPECT_EQ(accessory->getNumPages(), pages);
        }
    }
}

TEST_F(TfrmMainPagesTest, TextAndPicturesGoOnThePagesAsked) {
    ASSERT_TRUE(openAndWait(path_));
    // Confidential is placed on pages 1 to 3, and Second on page 2 at the point 100, 200; the loop
    // below checks both.
    EXPECT_EQ(window_.AddWatermark(1, 3, "Confidential", 50, 20, 0, false, -1, -1), 1);
    EXPECT_EQ(window_.AddWatermark(2, 2, "Second", 100, 12, 0, false, 100, 200), 1);
    QImage png(10, 10, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(QString::fromStdString((dir_ / "dot.png").string())));
    // The 50-point square placed at 20, 20 has its middle at 20 + 25 = 45, which is where the
    // pixel check looks.
    EXPECT_EQ(window_.InsertImage(1, 1, wide(dir_ / "dot.png"), 20, 20, 50, 50, "ImageC"), 1);
    // A missing picture answers 0 and leaves the document fit to save.
    EXPECT_EQ(window_.InsertImage(1, 1, wide(dir_ / "missing.png"), 20, 20, 50, 50, "ImageC"), 0);
    const std::filesystem::path out = dir_ / "stamped.pdf";
    ASSERT_TRUE(window_.SaveFile(wide(out), u""));
    EXPECT_EQ(test::qpdfCheck(out).exitCode, 0);
    for (int page = 1; page <= 3; ++page) {
        const std::string text =
            test::pdftotext(out, {"-f", std::to_string(page), "-l", std::to_string(page)}).out;
        EXPECT_NE(text.find("Confidential"), std::string::npos) << page;
        EXPECT_EQ(text.find("Second") != std::string::npos, page == 2) << page;
    }
    // The text at a point starts there (y from the bottom of the page).
    const test::PdftotextWords words = test::pdftotextWords(out, 2);
    bool found = false;
    for (const test::BoxedWord& w : words.words) {
        if (w.text != "Second") continue;
        found = true;
        // The word's left edge lies within 2 points of the x that was asked for.
        EXPECT_NEAR(w.xMin, 100, 2);
    }
    EXPECT_TRUE(found);
    const test::PpmImage page1 = test::pdftoppmPage(out, 1, 72);
    ASSERT_FALSE(page1.pixels.empty());
    // The picture's middle, 45 points in from the left and the bottom.
    const size_t at = (static_cast<size_t>(page1.height - 45) * page1.width + 45) * 3;
    EXPECT_GT(static_cast<unsigned char>(page1.pixels[at]), 200);
    EXPECT_LT(static_cast<unsigned char>(page1.pixels[at + 1]), 60);
}

TEST_F(TfrmMainPagesTest, EnablePagesChangesOnlyThePagesThatExist) {
    const std::filesystem::path five = pagesFile("five.pdf", 5);
    ASSERT_TRUE(openAndWait(five));
    const struct {
        const char* list;
        bool readable;
        const char* expected;  // the readable flag of pages 1..5 afterwards
    } rows[] = {{"1-3,5", false, "00010"},       {"5-3", true, "00010"},
                {"2-", true, "00010"},           {"0,4", false, "00000"},
                {"1-2000000000", true, "11111"}, {"3;5 9", false, "11010"}};
    // The rows work on one document in turn: 5-3 and 2- change nothing; 0,4 leaves page 4
    // unreadable too; the huge range reaches only pages 1 to 5; 3;5 9 shows ; and space as
    // separators and ignores page 9.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.list);
        // The answer is 1 even for the lists that change no page.
        EXPECT_EQ(window_.EnablePages(row.list, row.readable, "\xb2\xbb\xbf\xc9\xd4\xc4"), 1);
        std::string flags;
        for (int p = 1; p <= 5; ++p) flags += doc()->getPage(p)->isReadable() ? '1' : '0';
        EXPECT_EQ(flags, row.expected);
    }
    // The text came in the system code page; the views draw it in UTF-8.
    EXPECT_EQ(window_.GetWindowInfo()->getUnreadablePageText(), "不可阅");
    window_.CloseDocument();
    // With no document open, the command answers 0.
    EXPECT_EQ(window_.EnablePages("1", false, "x"), 0);
}

TEST_F(TfrmMainPagesTest, FieldValuesInAndOut) {
    const std::filesystem::path form = dir_ / "form.pdf";
    test::writeFile(form, test::formPdf());
    ASSERT_TRUE(openAndWait(form));
    // The form fixture starts with Name holding Hello and Agree set to false.
    EXPECT_EQ(window_.ExportFieldValue(u"Name"), u"Hello");
    EXPECT_EQ(window_.ExportFieldValue(u"Agree"), u"false");
    EXPECT_EQ(window_.ExportFieldValue(u"No.Such.Field"), u"");
    // An unknown field answers 0 on import and an empty string on export.
    EXPECT_EQ(window_.ImportFieldValue(u"No.Such.Field", u"x"), 0);
    EXPECT_EQ(window_.ImportFieldValue(u"Agree", u"true"), 1);
    EXPECT_EQ(window_.ExportFieldValue(u"Agree"), u"true");
    EXPECT_EQ(window_.ImportFieldValue(u"Name", u"Filled in"), 1);
    EXPECT_EQ(window_.ExportFieldValue(u"Name"), u"Filled in");
    // The value is now part of the page, no longer a field to fill in.
    const GWideString name(u"Name");
    // The chain expects the form, the field and its first widget all to exist; widget 0 is the one
    // checked.
    FormWidget* widget = doc()->getCatalog()->getForm()->findFieldByName(&name)->getWidget(0);
    ASSERT_NE(widget->getAnnot(), nullptr);
    EXPECT_STREQ(widget->getAnnot()->getSubtype(), "WContent");
    // The value filled in must show up in the saved file's text.
    const std::string text = savedText("filled.pdf");
    EXPECT_NE(text.find("Filled in"), std::string::npos) << text;
}

}  // namespace
}  // namespace quillon
