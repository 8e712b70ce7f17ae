// Opening documents: the error codes of failed opens (and that nothing stays
// open behind them), the header scan, the private copy, memory documents,
// progress reports, the document information and saving, checked against
// pdfinfo and qpdf where they have something to say.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/Stream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/RecordingViewer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

int openDescriptors() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

using test::openPdfDoc;

std::string replaced(std::string bytes, const std::string& from, const std::string& to) {
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

// Where the document reads from: its first kept stream's file.
fs::path copyPath(const PDFDoc& doc) {
    Stream* s = doc.getStream(0);
    const GWideString* name = s ? s->getBaseStream()->getFileName() : nullptr;
    return name ? fs::path(WideToUtf8(name->getCString())) : fs::path();
}

TEST(PDFDocTest, FailedOpensGiveTheirCodeAndLeaveNothingOpen) {
    test::TempDir dir;
    fs::create_directory(dir / "runtime");
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "runtime").string());
    const fs::path folder = privateTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string sampleBytes = test::readFile(test::samplePdf());
    test::writeFile(dir / "empty.pdf", "");
    test::writeFile(dir / "garbage.pdf", std::string(3000, 'x') + "\n%%EOF\n");
    test::writeFile(dir / "no-pages.pdf", replaced(sampleBytes, "/Pages 2 0 R", "/Pagez 2 0 R"));
    test::writeFile(dir / "no-count.pdf", replaced(sampleBytes, "/Count 1", "/Count ()"));
    std::string broken = test::readFile(test::fixtures() / "xref-update.pdf");
    test::writeFile(dir / "damaged.pdf", replaced(broken, " 00000 n \n", " 00000 x \n"));
    auto enc = test::qpdfEncrypt(test::samplePdf(), dir / "encrypted.pdf",
                                 {"user", "owner", "128", "--use-aes=y"});
    ASSERT_EQ(enc.exitCode, 0) << enc.err;
    fs::create_directory(dir / "folder.pdf");
    ASSERT_EQ(mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);

    struct Case {
        fs::path file;
        const char* password;
        int code;
    };
    const std::vector<Case> cases = {
        {dir / "missing.pdf", nullptr, PDFDoc::errOpenFile},
        {dir / "folder.pdf", nullptr, PDFDoc::errOpenFile},
        // Neither waited on (a FIFO without a writer) nor read without end.
        {dir / "fifo.pdf", nullptr, PDFDoc::errOpenFile},
        {"/dev/zero", nullptr, PDFDoc::errOpenFile},
        {dir / "empty.pdf", nullptr, PDFDoc::errEmptyFile},
        {test::fixtures() / "xref-no-xref.pdf", nullptr, PDFDoc::errCatalog},
        {dir / "garbage.pdf", nullptr, PDFDoc::errCatalog},
        {dir / "no-pages.pdf", nullptr, PDFDoc::errCatalog},
        {dir / "no-count.pdf", nullptr, PDFDoc::errCatalog},
        {dir / "damaged.pdf", nullptr, PDFDoc::errDamaged},
        {dir / "encrypted.pdf", "wrong", PDFDoc::errPassword},
        {dir / "encrypted.pdf", nullptr, PDFDoc::errPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + (c.password ? " with a password" : ""));
        const int before = openDescriptors();
        test::RecordingViewer viewer;
        {
            auto doc = openPdfDoc(c.file, &viewer, c.password);
            EXPECT_FALSE(doc->isOk());
            EXPECT_EQ(doc->getErrorCode(), c.code);
            EXPECT_EQ(doc->getNumPages(), 0);
            EXPECT_EQ(doc->getPage(1), nullptr);
        }
        // The progress display is closed after every open.
        ASSERT_FALSE(viewer.calls.empty());
        EXPECT_EQ(viewer.calls.back(), "ShowProgress 0 0 0 0");
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_TRUE(fs::is_empty(folder));
    }
    // The right password opens it.
    auto doc = openPdfDoc(dir / "encrypted.pdf", nullptr, "user");
    EXPECT_TRUE(doc->isOk());
    EXPECT_EQ(doc->getNumPages(), 1);
}

TEST(PDFDocTest, EachDocumentAsksForItsPasswordThroughItsOwnPrompt) {
    test::TempDir dir;
    const fs::path file = dir / "encrypted.pdf";
    auto enc = test::qpdfEncrypt(test::samplePdf(), file, {"user", "owner", "128", "--use-aes=y"});
    ASSERT_EQ(enc.exitCode, 0) << enc.err;
    const std::string bytes = test::readFile(file);
    // Two windows: one whose user types the password, one whose user cancels.
    std::vector<std::string> typed, cancelled;
    AuthPrompt types = [&](const char* prompt) -> StandardAuthData* {
        typed.push_back(prompt);
        const GString pw("user");
        return new StandardAuthData(&pw, &pw);
    };
    AuthPrompt cancels = [&](const char* prompt) -> StandardAuthData* {
        cancelled.push_back(prompt);
        return nullptr;
    };
    PDFDoc first(new GWideString(Utf8ToWide(file.string()).c_str()), nullptr, nullptr, types);
    PDFDoc second(new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr),
                  nullptr, nullptr, cancels);
    EXPECT_TRUE(first.isOk());
    EXPECT_EQ(second.getErrorCode(), PDFDoc::errPassword);
    EXPECT_EQ(typed, (std::vector<std::string>{"请输入密码："}));
    EXPECT_EQ(cancelled, (std::vector<std::string>{"请输入密码："}));
    // Later questions of the first document go to its prompt as well.
    EXPECT_TRUE(static_cast<bool>(first.getXRef()->getAuthPrompt()));
}

TEST(PDFDocTest, ErrorCodesNameTheirLanguageTexts) {
    const std::vector<std::pair<int, int>> table = {
        {0, 171},  {1, 172},  {2, 173},  {3, 174},  {4, 175}, {11, 176}, {12, 202},
        {13, 203}, {14, 171}, {15, 171}, {16, 171}, {5, 0},   {17, 0},   {-1, 0},
    };
    for (const auto& [code, text] : table) {
        EXPECT_EQ(PDFDoc::errorTextId(code), text) << code;
    }
}

TEST(PDFDocTest, HeaderIsLookedForInTheFirstKilobyte) {
    test::TempDir dir;
    const std::string bytes = test::readFile(test::samplePdf());
    struct Case {
        std::string name;
        std::string content;
        double version;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"plain", bytes, 1.4, true},
        {"junk 500", std::string(500, 'j') + bytes, 1.4, true},
        {"junk 1018", std::string(1018, 'j') + bytes, 1.4, true},
        {"version 1.7", replaced(bytes, "%PDF-1.4", "%PDF-1.7"), 1.7, true},
        {"version 2.0", replaced(bytes, "%PDF-1.4", "%PDF-2.0"), 2.0, true},
        {"no digit", replaced(bytes, "%PDF-1.4", "%PDF-x.4"), 0, true},
        {"no header", replaced(bytes, "%PDF-1.4", "%PFD-1.4"), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "header.pdf";
        test::writeFile(file, c.content);
        auto doc = openPdfDoc(file);
        EXPECT_EQ(doc->isOk(), c.opens) << doc->getErrorCode();
        EXPECT_DOUBLE_EQ(doc->getPDFVersion(), c.version);
        if (c.opens) {
            EXPECT_EQ(doc->getNumPages(), 1);
        }
    }
    // From byte 1019 on the header is not found: offsets count from byte 0.
    test::writeFile(dir / "late.pdf", std::string(1019, 'j') + bytes);
    auto late = openPdfDoc(dir / "late.pdf");
    EXPECT_EQ(late->getPDFVersion(), 0);
    EXPECT_EQ(late->getXRef() ? late->getXRef()->getStreamStart() : -1, 0);
    auto early = openPdfDoc(test::fixtures() / "xref-update.pdf");
    EXPECT_EQ(early->getXRef()->getStreamStart(), 0);
}

TEST(PDFDocTest, ReadsAPrivateCopyThatNeverHasAName) {
    test::TempDir dir;
    fs::create_directory(dir / "runtime");
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir / "runtime").string());
    const fs::path folder = privateTempFolder();
    ASSERT_FALSE(folder.empty());
    const fs::path source = dir / "source.pdf";
    fs::copy_file(test::samplePdf(), source);
    const int before = openDescriptors();
    {
        auto doc = openPdfDoc(source);
        ASSERT_TRUE(doc->isOk());
        EXPECT_EQ(WideToUtf8(doc->getFileName()), source.string());
        EXPECT_TRUE(copyPath(*doc).empty());
        // The copy is open, yet nothing in the private folder shows it: a
        // crash now would leave nothing of the document behind.
        EXPECT_EQ(openDescriptors(), before + 2);
        EXPECT_TRUE(fs::is_empty(folder));
        // The source may go (or be overwritten) meanwhile: the document reads
        // its own copy.
        test::writeFile(source, "overwritten");
        fs::remove(source);
        EXPECT_TRUE(doc->getXRef()->fetch(4)->isStream());
        EXPECT_DOUBLE_EQ(doc->getPageMediaWidth(1), 612);
    }
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(openDescriptors(), before);
}

TEST(PDFDocTest, OpensFromMemory) {
    const std::string bytes = std::string(100, ' ') + test::readFile(test::samplePdf());
    auto* stream = new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr);
    {
        PDFDoc doc(stream, nullptr, nullptr);
        ASSERT_TRUE(doc.isOk());
        EXPECT_EQ(doc.getFileName(), nullptr);
        EXPECT_EQ(doc.getStream(0), stream);
        EXPECT_EQ(doc.getStream(1), nullptr);
        EXPECT_EQ(doc.getStream(-1), nullptr);
        EXPECT_DOUBLE_EQ(doc.getPDFVersion(), 1.4);
        EXPECT_EQ(doc.getNumPages(), 1);
        EXPECT_DOUBLE_EQ(doc.getPageCropHeight(1), 792);
        EXPECT_EQ(doc.getPageRotate(1), 0);
        EXPECT_EQ(doc.getPageMediaWidth(2), 0);
        EXPECT_FALSE(doc.keepStream(nullptr));
        doc.setFileName(nullptr);
        ASSERT_NE(doc.getFileName(), nullptr);
        EXPECT_EQ(doc.getFileName()[0], u'\0');
    }
    // An empty stream is not ok: the document cannot be read.
    auto* empty = new VirtualMemStream(bytes.data(), 0, nullptr);
    PDFDoc none(empty, nullptr, nullptr);
    EXPECT_FALSE(none.isOk());
    EXPECT_EQ(none.getErrorCode(), PDFDoc::errOpenFile);
    PDFDoc null(static_cast<VirtualMemStream*>(nullptr), nullptr, nullptr);
    EXPECT_EQ(null.getErrorCode(), PDFDoc::errOpenFile);
}

TEST(PDFDocTest, ReportsProgressWhileOpening) {
    test::RecordingViewer viewer;
    auto doc = openPdfDoc(test::samplePdf(), &viewer);
    ASSERT_TRUE(doc->isOk());
    const std::vector<std::string> expected = {
        "ShowProgress 413 0 1 0",     "ShowProgress 414 0 1 0", "ShowProgress 408 0 1 0",
        "ShowProgress 409 0 1 0",     "ShowProgress 409 0 1 0", "ShowProgress 411 99 100 0",
        "ShowProgress 411 100 100 0", "ShowProgress 0 0 0 0",
    };
    EXPECT_EQ(viewer.calls, expected);
    EXPECT_EQ(doc->getModCount(), 0);
    EXPECT_NE(doc->getLoadTick(), 0u);
    EXPECT_TRUE(doc->okToPrint());
    EXPECT_TRUE(doc->okToChange());
    // Without a viewer nothing is reported and the document still opens.
    EXPECT_TRUE(openPdfDoc(test::samplePdf())->isOk());
}

TEST(PDFDocInfoTest, ReadsAndSetsTheInformationDictionary) {
    // An existing dictionary.
    auto hybrid = openPdfDoc(test::fixtures() / "xref-hybrid.pdf");
    ASSERT_TRUE(hybrid->isOk());
    GWideString title;
    EXPECT_TRUE(hybrid->getDocInfo()->getString("Title", &title));
    EXPECT_EQ(std::u16string(title.getCString()), u"hybrid");
    EXPECT_FALSE(hybrid->getDocInfo()->getString("Author", &title));

    // None: looking creates nothing, setting makes an indirect one.
    test::TempDir dir;
    const fs::path source = dir / "info.pdf";
    fs::copy_file(test::samplePdf(), source);
    auto doc = openPdfDoc(source);
    ASSERT_TRUE(doc->isOk());
    PDFDocInfo* info = doc->getDocInfo();
    GWideString none;
    GString date;
    EXPECT_FALSE(info->getString("Title", &none));
    EXPECT_FALSE(info->getDate("ModDate", &date));
    EXPECT_TRUE(info->getInfoDict(false)->isNull());
    EXPECT_TRUE(doc->getXRef()->getTrailerDict()->dictGetNF("Info")->isNull());
    EXPECT_EQ(doc->getModCount(), 0);

    EXPECT_TRUE(info->setString("Title", u"Quillon \u4e2d\u6587"));
    Object* ref = doc->getXRef()->getTrailerDict()->dictGetNF("Info");
    ASSERT_TRUE(ref->isRef());
    EXPECT_TRUE(ref->fetch(doc->getXRef())->isDict());
    GString* stored = info->getInfoDict(false)->dictGet("Title")->getString();
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->isUnicode());
    EXPECT_EQ(stored->getHexFlag(), 1);
    GWideString back;
    EXPECT_TRUE(info->getString("Title", &back));
    EXPECT_EQ(std::u16string(back.getCString()), u"Quillon \u4e2d\u6587");

    const DateRec when{2024, 5, 6, 7, 8, 9, true, -240};
    EXPECT_TRUE(info->setModDate(&when));
    EXPECT_STREQ(info->getInfoDict(false)->dictGet("ModDate")->getString()->getCString(),
                 "D:20240506070809-04'00");
    EXPECT_TRUE(info->getDate("ModDate", &date));
    EXPECT_STREQ(date.getCString(), "2024-05-06 07:08:09");
    EXPECT_GT(doc->getModCount(), 0);

    // Saved and read back by pdfinfo; the document takes the new name.
    const fs::path saved = dir / "saved.pdf";
    ASSERT_GT(doc->saveAs(saved.string()), 0) << doc->getErrorCode();
    EXPECT_EQ(WideToUtf8(doc->getFileName()), saved.string());
    EXPECT_TRUE(test::qpdfChecksClean(saved));
    EXPECT_EQ(test::pdfinfoField(saved, "Title"), "Quillon \u4e2d\u6587");
    // Saving over the file the document was opened from works too: the
    // document reads its private copy.
    auto again = openPdfDoc(source);
    ASSERT_TRUE(again->getDocInfo()->setString("Subject", u"in place"));
    ASSERT_GT(again->saveAs(source.string()), 0) << again->getErrorCode();
    EXPECT_TRUE(test::qpdfChecksClean(source));
    auto reread = openPdfDoc(source);
    ASSERT_TRUE(reread->isOk());
    GWideString subject;
    EXPECT_TRUE(reread->getDocInfo()->getString("Subject", &subject));
    EXPECT_EQ(std::u16string(subject.getCString()), u"in place");
    // A target that cannot be written fails with code 1.
    EXPECT_EQ(again->saveAs((dir / "no/such/folder/x.pdf").string()), 0);
    EXPECT_EQ(again->getErrorCode(), PDFDoc::errOpenFile);
}

TEST(PDFDocInfoTest, SavesAndLaterEntriesShareOneInformationDictionary) {
    // A document without information, changed elsewhere: the first save
    // makes the dictionary to record the change, and what is set afterwards
    // goes into that same dictionary.
    test::TempDir dir;
    const fs::path source = dir / "doc.pdf";
    fs::copy_file(test::samplePdf(), source);
    auto doc = openPdfDoc(source);
    ASSERT_TRUE(doc->isOk());
    ASSERT_FALSE(doc->getDocInfo()->hasInfo());
    Object* page = doc->getPage(1)->getDict();
    ASSERT_TRUE(page->dictSet("Rotate", Object::makeInt(nullptr, 90)));
    const fs::path first = dir / "first.pdf";
    ASSERT_GT(doc->saveAs(first.string()), 0) << doc->getErrorCode();
    EXPECT_TRUE(doc->getDocInfo()->hasInfo());
    const int infoNum = doc->getXRef()->getTrailerDict()->dictGetNF("Info")->getRefNum();
    EXPECT_FALSE(test::pdfinfoField(first, "ModDate").empty());

    ASSERT_TRUE(doc->getDocInfo()->setString("Title", u"one dictionary"));
    const fs::path second = dir / "second.pdf";
    ASSERT_GT(doc->saveAs(second.string()), 0) << doc->getErrorCode();
    EXPECT_EQ(doc->getXRef()->getTrailerDict()->dictGetNF("Info")->getRefNum(), infoNum);
    EXPECT_TRUE(test::qpdfChecksClean(second));
    EXPECT_EQ(test::pdfinfoField(second, "Title"), "one dictionary");
    EXPECT_FALSE(test::pdfinfoField(second, "ModDate").empty());
    const test::CommandResult shown = test::qpdfShowObject(second, infoNum);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("/Title"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("/ModDate"), std::string::npos) << shown.out;
    // No other object of the file is an information dictionary.
    int holders = 0;
    std::istringstream lines(test::qpdfObjectSummary(second));
    for (std::string line; std::getline(lines, line);)
        if (line.find(" ModDate") != std::string::npos || line.find(" Title") != std::string::npos)
            ++holders;
    EXPECT_EQ(holders, 1) << test::qpdfObjectSummary(second);
}

// A save fails, and writes nothing, when its target is no regular file or
// when a rewrite would lose an object that cannot be read (the catalog
// error: a page of this document's page tree cannot be read).
TEST(PDFDocTest, SavesThatWouldLoseDataFailWithTheirCode) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo.pdf").c_str(), 0600), 0);
    auto doc = openPdfDoc(test::fixtures() / "hostile-page-unreadable.pdf");
    ASSERT_TRUE(doc->isOk()) << doc->getErrorCode();
    EXPECT_EQ(doc->saveAs((dir / "fifo.pdf").string()), 0);
    EXPECT_EQ(doc->getErrorCode(), PDFDoc::errOpenFile);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.pdf"));
    doc->getXRef()->setFullRewrite(true);
    EXPECT_EQ(doc->saveAs((dir / "full.pdf").string()), 0);
    EXPECT_EQ(doc->getErrorCode(), PDFDoc::errCatalog);
    EXPECT_FALSE(fs::exists(dir / "full.pdf"));
}

}  // namespace
}  // namespace quillon
