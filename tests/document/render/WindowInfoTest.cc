// The per-control document state: opening and closing (failures leave
// nothing half open), printing through a printer device context (pdfinfo
// and pdftoppm check the printed file), and copying to the clipboard under
// the document's permissions.

#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/SecurityHandler.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/PrintOptions.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/PdfPrinterContext.h"
#include "platform/gfx/Picture.h"
#include "platform/gfx/SystemClipboard.h"
#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "support/RenderedPixels.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Counts the process's open descriptors by listing /proc/self/fd. The listing also includes the
// "." and ".." entries and the descriptor opendir holds, but that offset is the same on every
// call, so only differences between counts mean anything. Answers 0 when the directory cannot be
// opened.
int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Builds n pages whose only word is their 1-based number; n = 2 gives "page 1" and "page 2".
std::vector<test::WordsPage> pagesOf(int n) {
    std::vector<test::WordsPage> pages;
    for (int i = 0; i < n; ++i) pages.push_back({{"page " + std::to_string(i + 1)}});
    return pages;
}

// Each test gets a fresh temporary directory, log and window. log_ is declared before win_ because
// win_ is built with its address, and members are destroyed in reverse order, so the window goes
// before the log it writes to.
class WindowInfoTest : public ::testing::Test {
  protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir_ / name;
        test::writeFile(p, bytes);
        return p;
    }
    // Installs a view factory and a newly started engine before every open, so each file is opened
    // by a fresh engine.
    bool open(const fs::path& p) {
        win_.setViewFactory(DisplayModelSplash::factory());
        win_.setRenderingEngine(startEngine());
        return win_.openFile(Utf8ToWide(p.string()).c_str(), nullptr);
    }
    int count(const std::string& prefix) { return static_cast<int>(log_.linesOf(prefix).size()); }

    test::TempDir dir_;
    ViewerLog log_;
    WindowInfo win_{&log_};
};

TEST_F(WindowInfoTest, AFailedOpenLeavesNoDocumentAndNoDescriptor) {
    const fs::path good = write("good.pdf", test::wordsPdf(pagesOf(3)));
    const fs::path bad = write("bad.pdf", "%PDF-1.4\nnothing here\n");
    const int before = openDescriptors();
    // Both failures are tried while a document is already open: a path that does not exist, and a
    // file with a PDF header but no body.
    for (const fs::path& p : {dir_ / "missing.pdf", bad}) {
        SCOPED_TRACE(p.filename().string());
        // Reopening the good file first means each failed open also has an old document and view
        // to get rid of.
        ASSERT_TRUE(open(good));
        ASSERT_NE(win_.createView(500, 500, 100, 0, 3), nullptr);
        // Cleared so the checks below see only what the failed open logged.
        log_.clear();
        EXPECT_FALSE(open(p));
        EXPECT_FALSE(win_.hasDocument());
        EXPECT_EQ(win_.getViewCount(), 0);
        // The old document closed, the error reported, then closed again.
        const auto lines = log_.lines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(count("ShowEngineError "), 1);
        // However much the failure logged before, it must end with a close.
        EXPECT_EQ(lines.back(), "DocumentClosed 0");
        // The count must return to the one taken before any open, so neither the failed file nor
        // the replaced document keeps a descriptor.
        EXPECT_EQ(openDescriptors(), before);
    }
    // Open and close cycles, one of them while the worker renders.
    for (int k = 0; k < 10; ++k) {
        ASSERT_TRUE(open(good));
        // A view 2000 pixels tall shows several pages, so queueVisiblePages gives the worker pages
        // to render while closeDocument runs.
        DisplayModel* v = win_.createView(400, 2000, 150, 0, 3);
        ASSERT_NE(v, nullptr);
        v->queueVisiblePages();
        EXPECT_TRUE(win_.closeDocument());
    }
    // With nothing open, closing again reports false.
    EXPECT_FALSE(win_.closeDocument());
    EXPECT_EQ(openDescriptors(), before);
}

// Each window asks for the passwords of its own documents through the prompt
// it was given: another window's prompt, and the process-wide one, never
// hear of them.
TEST_F(WindowInfoTest, EachWindowAsksForItsDocumentsPasswordsThroughItsOwnPrompt) {
    const fs::path plain = write("plain.pdf", test::wordsPdf(pagesOf(1)));
    const fs::path locked = dir_ / "locked.pdf";
    // Locks the copy with user password "user", owner password "owner" and a 128-bit key.
    ASSERT_EQ(test::qpdfEncrypt(plain, locked, {"user", "owner", "128"}).exitCode, 0);
    // A prompt that records what it was asked and types `typed` (null
    // cancels).
    auto answering = [](std::vector<std::string>* asked, const char* typed) -> AuthPrompt {
        // The prompt records each text it is shown. For a non-null answer it returns a new
        // StandardAuthData holding the same password in both slots; for a null answer it returns
        // null.
        return [asked, typed](const char* prompt) -> StandardAuthData* {
            asked->push_back(prompt);
            if (!typed) return nullptr;
            const GString pw(typed);
            return new StandardAuthData(&pw, &pw);
        };
    };
    std::vector<std::string> askedHere, askedThere, askedProcess;
    // The process-wide prompt would answer correctly, so if the second window fell back to it, its
    // open would succeed and askedProcess would not be empty.
    SecurityHandler::setAuthPrompt(answering(&askedProcess, "user"));
    ViewerLog otherLog;
    WindowInfo other(&otherLog);
    other.setRenderingEngine(startEngine());
    other.setPasswordPrompt(answering(&askedThere, nullptr));
    win_.setPasswordPrompt(answering(&askedHere, "user"));

    const bool openedHere = open(locked);
    const bool openedThere = other.openFile(Utf8ToWide(locked.string()).c_str(), nullptr);
    // Cleared right after both opens so the process-wide prompt does not reach later tests.
    SecurityHandler::setAuthPrompt(nullptr);
    EXPECT_TRUE(openedHere);
    EXPECT_FALSE(openedThere);
    EXPECT_EQ(askedHere.size(), 1u);
    EXPECT_EQ(askedThere.size(), 1u);  // cancelled at once
    EXPECT_TRUE(askedProcess.empty());
    // The cancelled prompt is reported exactly once, as the password error.
    EXPECT_EQ(otherLog.linesOf("ShowEngineError "),
              std::vector<std::string>{"ShowEngineError " + std::to_string(PDFDoc::errPassword)});
}

TEST_F(WindowInfoTest, WithoutADocumentEverythingAnswersNothing) {
    // A 72-dpi printer and a valid one-page list, yet nothing prints with no document open.
    PdfPrinterContext printer(72);
    PDFPrintInfo info{{1}, false};
    EXPECT_FALSE(win_.print(&printer, &info, 1, nullptr));
    EXPECT_FALSE(win_.okToCopy());
    EXPECT_FALSE(win_.okToPrint());
    EXPECT_EQ(win_.getModCount(), 0);
    EXPECT_EQ(win_.saveAs((dir_ / "x.pdf").string()), 0);
    EXPECT_EQ(win_.createView(100, 100, 100, 0, 1), nullptr);
}

// The printed file holds copies x pages pages, each showing its page.
TEST_F(WindowInfoTest, PrintsCopiesOfThePagesIntoAPdfFile) {
    // Printing through PdfPrinterContext here needs the GUI application; the test fails rather
    // than skips without it.
    ASSERT_TRUE(ensureGuiApplication());
    const fs::path pdf = write("doc.pdf", test::wordsPdf(pagesOf(3)));
    ASSERT_TRUE(open(pdf));
    struct Case {
        std::vector<int> pages;
        int copies;
    } const cases[] = {{{1, 2, 3}, 1}, {{3, 1}, 2}, {{2}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copies) + " copies");
        constexpr int kDpi = 100;
        PdfPrinterContext printer(kDpi);
        PDFPrintInfo info{c.pages, false};
        log_.clear();
        ASSERT_TRUE(win_.print(&printer, &info, c.copies, nullptr));
        // finish() yields the printed PDF's bytes, which are written to disk so the outside tools
        // can read them.
        const std::string bytes = printer.finish();
        const fs::path out = write("printed.pdf", bytes);
        // Copies repeat the whole list, so {3, 1} with 2 copies prints 4 pages.
        const int total = static_cast<int>(c.pages.size()) * c.copies;
        EXPECT_EQ(test::pdfinfoField(out, "Pages"), std::to_string(total));
        // Progress: opened, one step a page, closed.
        EXPECT_EQ(count("ShowProgress 263 "), total + 1);
        // The job's last log line closes the progress display.
        EXPECT_EQ(log_.lines().back().rfind("ShowProgress -1 -1 -1", 0), 0u);

        // Each printed page: the source page (300 x 400 points, smaller than
        // A4) at actual size, centred. Compared in blocks of 25 pixels, as
        // the page is rendered at a third of the printer's resolution.
        const int outW = static_cast<int>(std::trunc(416.0 / 100 * kDpi * 100) / 100);
        const int outH = static_cast<int>(std::trunc(555.0 / 100 * kDpi * 100) / 100);
        for (int k = 0; k < total; ++k) {
            // Printed page k shows list entry k modulo the list length, so copies come out
            // collated: {3, 1} twice prints 3, 1, 3, 1.
            const int src = c.pages[static_cast<size_t>(k) % c.pages.size()];
            const test::Rgb printed = test::oracleRgb(out, k + 1, kDpi);
            const test::Rgb source = test::oracleRgb(pdf, src, kDpi);
            // The paper must be wider than the source page for the page to sit centred on it.
            ASSERT_GT(printed.width, outW);
            const int worst = test::worstPrintedBlock(printed, source, outW, outH);
            EXPECT_LT(worst, 24) << "printed page " << k + 1;
        }
    }
}

TEST_F(WindowInfoTest, AManualDuplexJobAsksOnceThenPrintsTheBacks) {
    ASSERT_TRUE(open(write("doc.pdf", test::wordsPdf(pagesOf(3)))));
    for (int copies : {1, 2}) {
        PdfPrinterContext printer(72);
        // The -1 entry is where the job stops to ask; it is not a page, so three pages print per
        // copy.
        PDFPrintInfo info{{1, 2, -1, 3}, true};
        log_.clear();
        ASSERT_TRUE(win_.print(&printer, &info, copies, nullptr));
        EXPECT_EQ(printer.pageCount(), 3 * copies);
        // The question is asked once per copy.
        EXPECT_EQ(count("ShowMessage 265 1 1"), copies);
        // Three pages a copy, the pause not counted.
        EXPECT_EQ(log_.linesOf("ShowProgress 263 0 ").front(),
                  "ShowProgress 263 0 " + std::to_string(3 * copies));
        // The question comes after page 2 and before page 3.
        const auto lines = log_.lines();
        size_t ask = 0, third = 0;
        for (size_t k = 0; k < lines.size(); ++k) {
            // Keeps the index of the first question and the last index of a step-3 progress line.
            if (lines[k].rfind("ShowMessage 265", 0) == 0 && ask == 0) ask = k;
            if (lines[k].rfind("ShowProgress 263 3 ", 0) == 0) third = k;
        }
        EXPECT_LT(ask, third);
    }
}

// A printer that fails where asked and keeps every bitmap drawn on it.
class FailingPrinter final : public PrinterContext {
  public:
    // One bitmap as drawn, 3 bytes a pixel with rows rowSize bytes apart, copied so it outlives
    // the caller's buffer.
    struct Drawn {
        int width, height, rowSize;
        std::vector<unsigned char> data;
        // Blue, green, red at a point given as fractions of the bitmap.
        const unsigned char* at(double fx, double fy) const {
            // fx and fy are fractions in [0, 1); a fraction of 1 would index past the row or the
            // data.
            const int x = static_cast<int>(fx * width), y = static_cast<int>(fy * height);
            return &data[static_cast<size_t>(y) * rowSize + x * 3];
        }
    };
    std::vector<Drawn> drawn;
    // Set before printing: failStartDoc makes every startDoc refuse, and failEndPage makes every
    // endPage fail.
    bool failStartDoc = false, failEndPage = false;
    // pages counts only pages whose endPage succeeded, docs only documents actually started, and
    // aborts each abortDoc call.
    int pages = 0, docs = 0, aborts = 0;
    // A 600 x 800 pixel page at 72 dpi.
    int width() const override { return 600; }
    int height() const override { return 800; }
    int dpiX() const override { return 72; }
    int dpiY() const override { return 72; }
    void fillRect(int, int, int, int, uint32_t) override {}
    void drawLine(int, int, int, int, uint32_t) override {}
    void drawCenteredText(int, int, int, int, const std::string&, const char*, int,
                          uint32_t) override {}
    void drawBgrBitmap(const unsigned char* data, int bw, int bh, int rowSize, int, int, int, int,
                       int, int, int, int) override {
        drawn.push_back({bw, bh, rowSize, {data, data + static_cast<size_t>(rowSize) * bh}});
    }
    void invertRect(int, int, int, int) override {}
    bool copyArea(int, int, int, int, Picture*) override { return false; }
    // The check short-circuits, so a refused start is not counted in docs.
    bool startDoc(const std::string&) override { return !failStartDoc && ++docs > 0; }
    bool endDoc() override { return true; }
    void abortDoc() override { ++aborts; }
    bool startPage() override { return true; }
    bool endPage() override {
        if (failEndPage) return false;
        ++pages;
        return true;
    }
    int physicalOffsetX() const override { return 0; }
    int physicalOffsetY() const override { return 0; }
};

TEST_F(WindowInfoTest, PrintingThatPrintsNothingFails) {
    ASSERT_TRUE(open(write("doc.pdf", test::wordsPdf(pagesOf(3)))));
    FailingPrinter noDoc;
    noDoc.failStartDoc = true;
    PDFPrintInfo info{{1, 2}, false};
    EXPECT_FALSE(win_.print(&noDoc, &info, 2, nullptr));
    // Even a job that never starts ends by closing the progress display.
    EXPECT_EQ(log_.lines().back().rfind("ShowProgress -1", 0), 0u);
    FailingPrinter noPage;
    noPage.failEndPage = true;
    EXPECT_FALSE(win_.print(&noPage, &info, 2, nullptr));
    EXPECT_EQ(noPage.aborts, 2);  // one a copy

    // Lists and counts from outside.
    struct Case {
        std::vector<int> pages;
        bool duplex;
        int copies;
    } const refused[] = {
        {{1}, false, 0},
        {{1}, false, 1000000},
        {{-1}, true, 1},
        {{-1, -1}, true, 1},
        {{1, -1, 2}, false, 1},
        {{0}, false, 1},
        {{4}, false, 1},
        {{1, -7}, true, 1},
        {std::vector<int>(WindowInfo::kMaxPrintListLength + 1, 1), false, 1},
    };
    // Each entry is refused: no copies, a million copies, a list of pauses only, a pause without
    // duplex, page 0, page 4 of three, a negative entry other than -1, and a list one entry over
    // kMaxPrintListLength.
    for (const Case& c : refused) {
        FailingPrinter printer;
        PDFPrintInfo bad{c.pages, c.duplex};
        EXPECT_FALSE(win_.print(&printer, &bad, c.copies, nullptr));
        // docs staying 0 shows each refusal comes before startDoc.
        EXPECT_EQ(printer.docs, 0);
    }
    // A null print info is refused as well.
    EXPECT_FALSE(win_.print(&noDoc, nullptr, 1, nullptr));
}

// A seal whose appearance names itself as its picture's form is followed
// once, not for ever; a seal that reaches its picture prints it.
TEST_F(WindowInfoTest, SealPicturesPrintAndTheirFormsAreFollowedWithoutLooping) {
    // wordsPdf numbers the extra objects upwards from `more` in the order listed: seal one, its
    // form, seal two, its form, the image.
    const int more = test::firstMoreObject(1);
    auto pages = pagesOf(1);
    pages[0].extra =
        "/Annots [" + std::to_string(more) + " 0 R " + std::to_string(more + 2) + " 0 R]";
    const std::string m = std::to_string(more);
    const std::string form1 = std::to_string(more + 1), form2 = std::to_string(more + 3);
    const std::string image = std::to_string(more + 4);
    // Two red pixels.
    const std::string redPixels =
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length 6 >>\nstream\n" +
        std::string("\xff\0\0\xff\0\0", 6) + "\nendstream";
    // The first form names itself as its own XObject, so naively following its resources would
    // never end; the second form's resources reach the image.
    const fs::path pdf = write(
        "seals.pdf",
        test::wordsPdf(pages, "",
                       {"<< /Type /Annot /Subtype /Tarnwell:AddSeal /Rect [100 100 200 150] "
                        "/AP << /N " +
                            form1 + " 0 R >> >>",
                        "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject "
                        "<< /X " +
                            form1 + " 0 R >> >> /Length 0 >>\nstream\n\nendstream",
                        "<< /Type /Annot /Subtype /tarnwell:addseal /Rect [100 200 200 250] "
                        "/AP << /N " +
                            form2 + " 0 R >> >>",
                        "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject "
                        "<< /I " +
                            image + " 0 R >> >> /Length 0 >>\nstream\n\nendstream",
                        redPixels}));
    ASSERT_TRUE(open(pdf));
    int asked = 0;
    // The check counts its calls and always allows printing.
    win_.setSealPrintCheck([&](Object*) { return ++asked > 0; });
    PdfPrinterContext printer(72);
    PrintOptions actualSize;
    // fitToPaper 0 prints at actual size, so at 72 dpi one point is one pixel.
    actualSize.fitToPaper = 0;
    PDFPrintInfo info{{1}, false};
    ASSERT_TRUE(win_.print(&printer, &info, 1, &actualSize));
    // The check runs once per seal: the self-naming form does not make it run again, and the
    // second seal, whose subtype is in lower case, is asked as well.
    EXPECT_EQ(asked, 2);
    const fs::path out = write("printed.pdf", printer.finish());
    const test::Rgb printed = test::oracleRgb(out, 1, 72);
    ASSERT_GT(printed.width, 0);
    // The picture fills its seal's rectangle (x 100..200, y 150..200 from
    // the top of the 400-point page, printed at the paper's top left).
    const size_t at = (size_t(175) * printed.width + 150) * 3;
    // Red high and green low: the image's colour, not white paper.
    EXPECT_GT(static_cast<unsigned char>(printed.pixels[at]), 240);
    EXPECT_LT(static_cast<unsigned char>(printed.pixels[at + 1]), 40);
}

// A printable seal whose picture the print code draws is left out of the
// page image, so it prints once; a seal the check leaves alone is part of
// the page image and gets no picture of its own.
TEST_F(WindowInfoTest, ASealPrintedAsAPictureIsNotAlsoInThePageImage) {
    const int more = test::firstMoreObject(1);
    auto pages = pagesOf(1);
    pages[0].extra = "/Annots [" + std::to_string(more) + " 0 R]";
    // Objects are numbered in the order passed: seal, its form, the image. /F 4 sets the
    // annotation's print flag, and /Length 21 is the byte count of the form's content.
    const std::string form = std::to_string(more + 1), image = std::to_string(more + 2);
    // The appearance paints its box blue; its picture is one red pixel.
    const fs::path pdf =
        write("seal.pdf",
              test::wordsPdf(
                  pages, "",
                  {"<< /Type /Annot /Subtype /Tarnwell:AddSeal /F 4 /Rect [100 100 200 150] "
                   "/AP << /N " +
                       form + " 0 R >> >>",
                   "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject "
                   "<< /I " +
                       image + " 0 R >> >> /Length 21 >>\nstream\n0 0 1 rg 0 0 1 1 re f\nendstream",
                   "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                   "/DeviceRGB /BitsPerComponent 8 /Length 3 >>\nstream\n" +
                       std::string("\xff\0\0", 3) + "\nendstream"}));
    ASSERT_TRUE(open(pdf));
    PrintOptions fitted;
    struct Case {
        bool asPicture;
        const PrintOptions* options;
    } const cases[] = {{true, &fitted}, {true, nullptr}, {false, &fitted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.asPicture ? "picture" : "page") +
                     (c.options ? "" : ", no options"));
        // The check gives the case's answer for every seal.
        win_.setSealPrintCheck([&](Object*) { return c.asPicture; });
        FailingPrinter printer;
        PDFPrintInfo info{{1}, false};
        ASSERT_TRUE(win_.print(&printer, &info, 1, c.options));
        // The page image is drawn first; a seal printed as a picture adds one more bitmap after
        // it.
        ASSERT_EQ(printer.drawn.size(), c.asPicture ? 2u : 1u);
        // The seal's middle (x 150, 125 up) on the page image.
        const auto& page = printer.drawn[0];
        // Bitmap rows run downward while page y runs up, so 125 points up lies 1 - 125 / height of
        // the way down; x 150 is inside the seal's 100 to 200.
        const unsigned char* px = page.at(150.0 / pages[0].width, 1 - 125.0 / pages[0].height);
        if (c.asPicture) {
            EXPECT_GT(px[0], 240);  // white: the page left the seal out
            EXPECT_GT(px[2], 240);
            // The picture is a single pixel, so its top-left point shows its colour.
            const unsigned char* pic = printer.drawn[1].at(0, 0);
            EXPECT_LT(pic[0], 20);  // the red picture
            EXPECT_GT(pic[2], 240);
        } else {
            EXPECT_GT(px[0], 200);  // blue: drawn with the page
            EXPECT_LT(px[2], 40);
        }
    }
}

// Graying a range: the pages' colours go, the viewer hears of each page,
// and a document that forbids changes is left alone.
TEST_F(WindowInfoTest, GraysARangeOfPagesWhenTheDocumentAllowsChanges) {
    auto pages = pagesOf(3);
    const fs::path plain = write("colour.pdf", test::wordsPdf(pages));
    EXPECT_EQ(win_.convertPagesToGray(1, 1), 0);  // no document
    ASSERT_TRUE(open(plain));
    // Page 0 and a range past the last page are both refused with 0.
    EXPECT_EQ(win_.convertPagesToGray(0, 1), 0);
    EXPECT_EQ(win_.convertPagesToGray(2, 4), 0);
    const int mods = win_.getModCount();
    log_.clear();
    // Returns 1 after graying pages 2 and 3.
    EXPECT_EQ(win_.convertPagesToGray(2, 3), 1);
    const auto told = log_.linesOf("PageContentChanged ");
    // Compared as sets, so the order of the reports is not checked.
    EXPECT_EQ(std::set<std::string>(told.begin(), told.end()),
              (std::set<std::string>{"PageContentChanged 2", "PageContentChanged 3"}));
    // Graying counts as a modification of the document.
    EXPECT_GT(win_.getModCount(), mods);

    const fs::path locked = dir_ / "locked.pdf";
    // An empty user password lets it open without a prompt, and --modify=none forbids changes.
    ASSERT_EQ(test::qpdfEncrypt(plain, locked, {"", "owner", "128", "--modify=none"}).exitCode, 0);
    ASSERT_TRUE(open(locked));
    log_.clear();
    // Refused: the call answers 0 and no page is reported.
    EXPECT_EQ(win_.convertPagesToGray(1, 3), 0);
    EXPECT_EQ(count("PageContentChanged "), 0);
}

TEST_F(WindowInfoTest, CopiesTheSelectedTextUnlessTheDocumentForbidsIt) {
    ASSERT_TRUE(ensureGuiApplication());
    // The real system clipboard, handed to the window so copies land there.
    SystemClipboard clipboard;
    win_.setClipboard(&clipboard);
    const fs::path plain = write("plain.pdf", test::wordsPdf({{{"first line", "second line"}}}));
    const fs::path locked = dir_ / "locked.pdf";
    // --extract=n forbids copying text; the empty user password again opens it without a prompt.
    ASSERT_EQ(test::qpdfEncrypt(plain, locked, {"", "owner", "128", "--extract=n"}).exitCode, 0);
    for (const fs::path& p : {plain, locked}) {
        SCOPED_TRACE(p.filename().string());
        const bool allowed = p == plain;
        ASSERT_TRUE(open(p));
        EXPECT_EQ(win_.okToCopy(), allowed);
        auto* v = static_cast<DisplayModelSplash*>(win_.createView(400, 500, 100, 0, 1));
        ASSERT_NE(v, nullptr);
        // Seeded so an untouched clipboard can be told apart from a copied one.
        ASSERT_TRUE(clipboard.setText("before"));
        log_.clear();
        // The drag runs from just inside the page's top left to 290 by 100 pixels further on,
        // covering both lines; releasing the button copies the selection when copying is allowed.
        v->setToolMode(DisplayModelSplash::kToolSelectText);
        const PdfPageInfo* r = v->getPageInfo(1);
        v->onLButtonDown(r->screenX + 2, r->screenY + 2);
        v->onMouseMove(r->screenX + 290, r->screenY + 100);
        v->onLButtonUp(r->screenX + 290, r->screenY + 100);
        if (allowed) {
            EXPECT_EQ(SystemClipboard::text(), v->getSelectedText());
            EXPECT_NE(SystemClipboard::text().find("first line"), std::string::npos);
            EXPECT_NE(SystemClipboard::text().find("second line"), std::string::npos);
            EXPECT_EQ(count("ClipboardCopied"), 1);
        } else {
            EXPECT_EQ(SystemClipboard::text(), "before");
            EXPECT_EQ(count("ClipboardCopied"), 0);
            // The refusal is reported once, with the copy-not-allowed message.
            EXPECT_EQ(count("ShowMessage " + std::to_string(WindowInfo::kTextCopyNotAllowed)), 1);
        }
    }
}

}  // namespace
}  // namespace quillon
