// The decoded bytes a page's streams are charged: a stream whose filters can
// only expand so far goes unread until the page's budget is in question, and
// the page is refused exactly when what its streams really decode to exceeds
// the budget, or when one stream decodes past its own bound.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/TZipCompress.h"
#include "core/settings/TResManager.h"
#include "document/poppler/PageBudget.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::streamObject;

// The data as the engine's own compressor stores it.
std::string engineDeflated(const std::string& data) {
    TZipCompress zip;
    zip.writeBytes(data.data(), static_cast<int>(data.size()));
    Object* dict = nullptr;
    Retained<Stream> packed(zip.finish(&dict));
    return packed ? test::readStreamChars(packed.get()) : std::string();
}

// Bytes that hardly compress: stored about as large as they decode.
std::string noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// The settings store of a private configuration folder, with a page budget
// of 1 MB.
class PageBudgetTest : public ::testing::Test {
  protected:
    PageBudgetTest()
        : config_("XDG_CONFIG_HOME", (temp_.path() / "config").string()),
          data_("XDG_DATA_HOME", (temp_.path() / "data").string()) {
        ResAddRef();
        ResSetSettingInt(u"MaxPageDecodeMB", 1);
    }
    ~PageBudgetTest() override {
        ResRelease();
        loadDecodeLimits();
    }

    test::TempDir temp_;
    test::ScopedEnv config_, data_;
};

TEST_F(PageBudgetTest, APageIsRefusedOnlyForWhatItsStreamsReallyDecodeTo) {
    const std::string zeros(600 * 1024, '\0');
    const struct {
        const char* what;
        std::vector<std::string> streams;  // objects 3, 4, ...
        const char* refusal;               // empty: within the budget
    } cases[] = {
        // Charged unread, the two would pass 1 MB; read, they are 1.4 kB.
        {"noise that could expand past the budget",
         {streamObject(" /Filter /FlateDecode", engineDeflated(noise(700, 1))),
          streamObject(" /Filter /FlateDecode", engineDeflated(noise(700, 2)))},
         ""},
        {"two streams of 600 kB each",
         {streamObject(" /Filter /FlateDecode", engineDeflated(zeros)),
          streamObject(" /Filter /FlateDecode", engineDeflated(zeros))},
         "the streams of the page decode to more than 1 MB"},
        {"stored as they are", {streamObject("", noise(4000, 3))}, ""},
        {"a hex stage after Flate",
         {streamObject(" /Filter [/FlateDecode /ASCIIHexDecode]",
                       engineDeflated(std::string(900, 'a')))},
         ""},
        // Flate twice can expand past what one stream may decode to: it is
        // measured, and 2 MB from a few hundred bytes is past its bound.
        {"Flate twice",
         {streamObject(" /Filter [/FlateDecode /FlateDecode]",
                       engineDeflated(engineDeflated(std::string(2 << 20, ' '))))},
         "a stream (object 3) decodes to more than 1 MB"},
        {"a filter measured as it is read",
         {streamObject(" /Filter /LZWDecode",
                       std::string("\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01", 9))},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refs;
        for (size_t i = 0; i < c.streams.size(); ++i) refs += std::to_string(3 + i) + " 0 R ";
        std::vector<std::string> objects = {"<< /Type /Catalog >>", "[" + refs + "]"};
        objects.insert(objects.end(), c.streams.begin(), c.streams.end());
        auto xref = test::openXRef(test::makePdf(objects));
        ASSERT_TRUE(xref);
        PageBudget budget(nullptr, nullptr);
        std::lock_guard<XRef> hold(*xref);
        const bool within = budget.chargeStreams(xref->fetch(2), xref.get());
        EXPECT_EQ(within, std::string(c.refusal).empty()) << budget.refusal();
        EXPECT_EQ(budget.refusal(), c.refusal);
        EXPECT_FALSE(budget.aborted());
    }
}

// Charges add up across calls: streams charged unread by earlier calls are
// read once the budget is in question, so a later stream is judged against
// what the earlier ones really decoded to.
TEST_F(PageBudgetTest, EarlierStreamsChargedUnreadAreSettledLater) {
    std::vector<std::string> objects = {"<< /Type /Catalog >>"};
    for (int i = 0; i < 3; ++i)
        objects.push_back(
            streamObject(" /Filter /FlateDecode", engineDeflated(noise(500, 10 + i))));
    objects.push_back(
        streamObject(" /Filter /FlateDecode", engineDeflated(std::string(1000 * 1024, '\0'))));
    auto xref = test::openXRef(test::makePdf(objects));
    ASSERT_TRUE(xref);
    PageBudget budget(nullptr, nullptr);
    std::lock_guard<XRef> hold(*xref);
    for (int num = 2; num <= 4; ++num)
        EXPECT_TRUE(budget.chargeStreams(xref->fetch(num), xref.get()));
    // 1.5 kB read so far and 1000 kB now: within 1 MB.
    EXPECT_TRUE(budget.chargeStreams(xref->fetch(5), xref.get())) << budget.refusal();
    // The same 1000 kB drawn again is past it.
    EXPECT_FALSE(budget.chargeStreams(xref->fetch(5), xref.get()));
    EXPECT_EQ(budget.refusal(), "the streams of the page decode to more than 1 MB");
}

// Pages that share one heavy font through their own resources, charged with
// what the document's objects were found to reach on earlier pages. Each page
// is still charged the font's program every time it draws it, an edit that
// makes the font heavier is charged from the next page on, and every page
// gets the verdict it gets without anything remembered.
TEST_F(PageBudgetTest, PagesSharingAHeavyResourceAreEachChargedForIt) {
    constexpr int kPages = 40;
    constexpr int kFirstPage = 7;
    // 1 catalog; 2 font; 3 descriptor; 4 its 400 kB program; 5 a 700 kB
    // program; 6 a form that draws the font and names its own resources
    // after the page's (a loop back); 7... each page's resources.
    std::vector<std::string> objects = {
        "<< /Type /Catalog >>",
        "<< /Type /Font /Subtype /TrueType /FontDescriptor 3 0 R /Widths [1 2 3] >>",
        "<< /Type /FontDescriptor /FontFile2 4 0 R >>",
        streamObject(" /Filter /FlateDecode", engineDeflated(std::string(400 * 1024, '\0'))),
        streamObject(" /Filter /FlateDecode", engineDeflated(std::string(700 * 1024, '\0'))),
        streamObject(" /Subtype /Form /Resources " + std::to_string(kFirstPage) +
                         " 0 R /Filter /FlateDecode",
                     engineDeflated("BT /F1 9 Tf (a) Tj ET"))};
    for (int i = 0; i < kPages; ++i)
        objects.push_back(
            "<< /Font << /F1 2 0 R >> /XObject << /X1 6 0 R >> /Shared [2 0 R 6 0 R] >>");
    auto xref = test::openXRef(test::makePdf(objects));
    ASSERT_TRUE(xref);
    std::lock_guard<XRef> hold(*xref);
    PageBudget::Reach reach;
    // Each page as the drawer charges it: its resources, then the form
    // drawn `draws` times. Whether it stays within the budget, with the
    // reach remembered and without.
    auto charge = [&](int page, int draws, PageBudget::Reach* r) {
        PageBudget budget(nullptr, nullptr, r);
        Object* resources = xref->fetch(kFirstPage + page);
        bool within = budget.chargeStreams(resources, xref.get());
        for (int k = 0; k < draws && within; ++k)
            within = budget.chargeStreams(resources->dictGetNF("XObject"), xref.get());
        return within;
    };
    const struct {
        const char* what;
        int draws;
        bool within;
    } cases[] = {
        {"the font once", 0, true},
        {"the font twice", 1, true},
        {"the font three times", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int page = 0; page < kPages; ++page) {
            EXPECT_EQ(charge(page, c.draws, &reach), c.within) << "page " << page + 1;
            EXPECT_EQ(charge(page, c.draws, nullptr), c.within) << "page " << page + 1;
        }
    }
    // The shared objects are remembered; the pages' resources reach back to
    // themselves through the form, so each is walked anew.
    EXPECT_GE(reach.size(), 4u);
    // The descriptor now names the 700 kB program as well: 1.1 MB a page.
    xref->fetch(3)->dictSet("FontFile3", Object::makeRef(nullptr, 5, 0, xref.get()));
    for (int page = 0; page < kPages; ++page) {
        EXPECT_FALSE(charge(page, 0, &reach)) << "page " << page + 1;
        EXPECT_FALSE(charge(page, 0, nullptr)) << "page " << page + 1;
    }
}

}  // namespace
}  // namespace quillon
