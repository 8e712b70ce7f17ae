// Document fingerprints through the seal object: the bytes each version
// feeds its digest (recomputed here with OpenSSL from the text they must
// be), what enters and what never does, version 10's page list and IDS
// texts, the protected-area text, the cache with its key and re-keying, the
// page lock and the busy bracket.

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/base/GString.h"
#include "core/crypto/Base64.h"
#include "core/pdf/Object.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/CommaLocale.h"
#include "seals/SealComponentsScript.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"
#include "support/PdfDocFile.h"
#include "support/RecordingViewer.h"
#include "support/Sha1Text.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::sha1Hex;

std::string sha1Alphabet(const std::string& bytes) {
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
    char out[29] = {};
    base64EncodeCustom(d, sizeof d, out, sizeof out, digestAlphabet);
    return out;
}

// Pages as objects 3, 4, ... under the root 2, each with `pages[i]` in its
// dictionary; `more` objects follow.
std::string pagesPdf(const std::vector<std::string>& pages, const std::vector<std::string>& more) {
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>"};
    for (const std::string& p : pages)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + p + " >>");
    objects.insert(objects.end(), more.begin(), more.end());
    return test::makePdf(objects);
}

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

class FingerprintTest : public ::testing::Test {
  protected:
    FingerprintTest()
        : config_("XDG_CONFIG_HOME", (temp_ / "config").string()),
          data_("XDG_DATA_HOME", (temp_ / "data").string()),
          runtime_("XDG_RUNTIME_DIR", (temp_ / "run").string()) {
        fs::create_directories(temp_ / "run");
        fs::permissions(temp_ / "run", fs::perms::owner_all);
        seals_ = std::make_unique<TSignature>(
            &viewer_, nullptr,
            std::make_shared<test::ScriptedFactory>(std::make_shared<test::SealScript>()));
    }
    std::unique_ptr<PDFDoc> open(const std::string& bytes) {
        const fs::path file = temp_ / ("doc" + std::to_string(++files_) + ".pdf");
        test::writeFile(file, bytes);
        std::unique_ptr<PDFDoc> doc = test::openPdfDoc(file);
        EXPECT_TRUE(doc->isOk());
        return doc;
    }
    std::string fp(PDFDoc* doc, int version, const std::string& ids = {}) {
        return seals_->Fingerprint(doc, version, ids, nullptr);
    }

    test::TempDir temp_;
    test::ScopedEnv config_, data_, runtime_;
    test::RecordingViewer viewer_;
    std::unique_ptr<TSignature> seals_;
    int files_ = 0;
};

// The exact bytes of each version for small documents, digested here.
TEST_F(FingerprintTest, EachVersionDigestsExactlyItsBytes) {
    const std::string note = "<< /Type /Annot /Subtype /Text /Rect [0 0 1.5 2] >>";
    const std::string noteL0 = "<</Type /Annot/Subtype /Text\r\n/Rect [0 0 1.5 2]\r\n>>";
    const std::string noteL2 = "<</Type/Annot/Subtype/Text/Rect[0 0 1.5 2]>>";
    const std::string nul = std::string("<< /Subtype /Text /Contents (a\\000b) >>");
    const std::string nulL2 = std::string("<</Subtype/Text/Contents(a\0b)>>", 31);
    const std::string nulCut = "<</Subtype/Text/Contents(a>>";
    const std::string seal = "<< /Type /Annot /Subtype /tarnwell:addseal /Rect [0 0 9 9] >>";
    const std::string date = "<< /Subtype /Text /M (D:20240102030405) >>";
    const std::string created = "<< /Subtype /Text /CreationDate (D:19991231235959Z) >>";
    const std::string parentDated = "<< /Subtype /Text /Parent 5 0 R /M (D:20000101000000) >>";
    struct Case {
        const char* name;
        std::vector<std::string> pages;
        std::vector<std::string> more;
        int version;
        std::string fed;  // the bytes the digest must have been fed
    };
    const Case cases[] = {
        // Contents as an array: version 3 digests only the annotations,
        // version 5 the array's streams as well.
        {"array contents, v3",
         {"/Contents [5 0 R 6 0 R] /Annots [4 0 R]"},
         {note, stream("q"), stream("Q")},
         3,
         noteL0},
        {"array contents, v5",
         {"/Contents [5 0 R 6 0 R] /Annots [4 0 R]"},
         {note, stream("q"), stream("Q")},
         5,
         "qQ" + noteL2},
        {"single contents, v3",
         {"/Contents 5 0 R /Annots [4 0 R]"},
         {note, stream("BT ET")},
         3,
         "BT ET" + noteL0},
        // Pages last to first, annotations last to first, seals never.
        {"order, v5",
         {"/Contents 6 0 R /Annots [5 0 R 9 0 R 10 0 R]", "/Contents 7 0 R /Annots [8 0 R]"},
         {note, stream("one"), stream("two"), "<< /Subtype /Text /NM (p2) >>", seal,
          "<< /Subtype /Link /NM (p1) >>"},
         5,
         "two<</Subtype/Text/NM(p2)>>one<</Subtype/Link/NM(p1)>>" + noteL2},
        // Version 6: contents first to last, one date line per annotation.
        {"v6 date",
         {"/Contents 5 0 R /Annots [4 0 R]"},
         {date, stream("x")},
         6,
         "x2024-1-0 3:4:5:0\r\n"},
        {"v6 no date", {"/Annots [4 0 R]"}, {note}, 6, "Error\r\n"},
        {"v6 creation date", {"/Annots [4 0 R]"}, {created}, 6, "1999-12-0 23:59:59:0\r\n"},
        {"v6 parent's date",
         {"/Annots [4 0 R]"},
         {parentDated, "<< /M (D:20110203040506) >>"},
         6,
         "2011-2-0 4:5:6:0\r\n"},
        {"v6 seal", {"/Annots [4 0 R]"}, {seal}, 6, ""},
        // Version 7 and -7: a string measured to its NUL in -7 only.
        {"v7 string", {"/Contents 5 0 R /Annots [4 0 R]"}, {nul, stream("q Q")}, 7, "q Q" + nulL2},
        {"v-7 string",
         {"/Contents 5 0 R /Annots [4 0 R]"},
         {nul, stream("q Q")},
         -7,
         "q Q" + nulCut},
        // Then the resources: each dictionary's values, each array's elements;
        // references written with their numbers.
        {"v8 resources",
         {"/Resources << /ProcSet [/PDF /Text] /Font << /F1 4 0 R /F2 5 0 R >> >>"},
         {"<< /Type /Font /BaseFont /Helvetica >>", "<< /Type /Font /FontFile 4 0 R >>"},
         8,
         "/PDF/Text<</Type/Font/BaseFont/Helvetica>><</Type/Font/FontFile 4 0 R>>"},
        {"v7 references written",
         {"/Annots [4 0 R]"},
         {"<< /Subtype /Text /P 3 0 R >>"},
         7,
         "<</Subtype/Text/P 3 0 R>>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PDFDoc> doc = open(pagesPdf(c.pages, c.more));
        EXPECT_EQ(fp(doc.get(), c.version), sha1Hex(c.fed));
    }
}

TEST_F(FingerprintTest, AResourceStreamEntersWithItsDictionaryAndStoredBytes) {
    std::unique_ptr<PDFDoc> doc =
        open(pagesPdf({"/Resources << /XObject << /X1 4 0 R >> >>"},
                      {"<< /Type /XObject /Subtype /Form /Length 3 >>\nstream\nabc\nendstream"}));
    const std::string fed = "<</Type/XObject/Subtype/Form/Length 3>>stream\r\nabc\r\nendstream";
    EXPECT_EQ(fp(doc.get(), 8), sha1Hex(fed));
    // Version 10 skips references but not what is direct.
    const std::vector<TSignature::PageDigest>& list = seals_->PageDigestList(doc.get());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].digest, sha1Alphabet(fed));
}

TEST_F(FingerprintTest, SealsNeverEnterAndTextAnnotationsAlwaysDo) {
    const std::string bytes =
        pagesPdf({"/Contents [4 0 R 5 0 R] /Annots [6 0 R] /ID (a)", "/Contents 5 0 R /ID (b)"},
                 {stream("q"), stream("Q"), "<< /Subtype /Link /Rect [0 0 5 5] >>"});
    const int versions[] = {3, 5, 6, 7, -7, 8, 10};
    std::unique_ptr<PDFDoc> plain = open(bytes);
    std::vector<std::string> before;
    for (int v : versions) before.push_back(fp(plain.get(), v));

    std::unique_ptr<PDFDoc> sealed = open(bytes);
    for (int p = 1; p <= 2; ++p)
        ASSERT_TRUE(sealed->getCatalog()->getPage(p)->getAnnots()->createAnnot("Tarnwell:AddSeal",
                                                                               10, 10, 60, 60));
    std::unique_ptr<PDFDoc> noted = open(bytes);
    ASSERT_TRUE(noted->getCatalog()->getPage(1)->getAnnots()->createAnnot("Text", 1, 1, 2, 2));
    for (size_t i = 0; i < std::size(versions); ++i) {
        SCOPED_TRACE(versions[i]);
        EXPECT_EQ(fp(sealed.get(), versions[i]), before[i]);
        EXPECT_NE(fp(noted.get(), versions[i]), before[i]);
    }
}

TEST_F(FingerprintTest, OtherVersionsGiveAnEmptyTextInsideTheBusyBracket) {
    std::unique_ptr<PDFDoc> doc = open(pagesPdf({""}, {}));
    for (int v : {0, 1, 4, 9, 11, -3, -8}) EXPECT_EQ(fp(doc.get(), v), "") << v;
    EXPECT_EQ(viewer_.callsOf("BeginBusy").size(), 7u);
    EXPECT_EQ(viewer_.callsOf("EndBusy").size(), 7u);
}

std::vector<std::string> storedIds(PDFDoc* doc) {
    std::vector<std::string> ids;
    for (int p = 1; p <= doc->getCatalog()->getNumPages(); ++p) {
        const GString* id = doc->getCatalog()->getPage(p)->peekPageID();
        ids.push_back(id ? id->getCString() : "(none)");
    }
    return ids;
}

TEST_F(FingerprintTest, PageListNamesPagesByIdAndKeepsIdsUniqueWithoutWritingThem) {
    std::unique_ptr<PDFDoc> doc = open(pagesPdf(
        {"/ID (abc) /Contents 8 0 R", "/ID (ABC)", "/ID (abc)", "/ID (other)", ""},
        {stream("x")}));
    const std::vector<TSignature::PageDigest> list = seals_->PageDigestList(doc.get());
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].name, "abc");
    EXPECT_EQ(list[0].digest, sha1Alphabet("x"));
    EXPECT_EQ(list[1].name, "ABC1");
    EXPECT_EQ(list[2].name, "abc2");
    EXPECT_EQ(list[3].name, "other");
    // A page without an ID goes by none.
    EXPECT_EQ(list[4].name, "");
    std::string text;
    for (size_t i = 0; i < 5; ++i) text += list[i].name + "=" + list[i].digest + "\r\n";
    EXPECT_EQ(list[5].name, "ALLSEAL");
    EXPECT_EQ(list[5].digest, sha1Alphabet(text));
    // Building the list only read: no page was renamed or given an ID.
    EXPECT_EQ(doc->getModCount(), 0);
    EXPECT_EQ(storedIds(doc.get()),
              (std::vector<std::string>{"abc", "ABC", "abc", "other", "(none)"}));

    // Naming the pages, as placing a seal does, stores the names the list
    // gave and a new ID (24 digest characters) for the page without one;
    // the list then names every page by what it stores.
    EXPECT_EQ(NamePages(doc.get()), 3);
    EXPECT_GT(doc->getModCount(), 0);
    std::vector<std::string> ids = storedIds(doc.get());
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.end() - 1),
              (std::vector<std::string>{"abc", "ABC1", "abc2", "other"}));
    EXPECT_EQ(ids[4].size(), 24u);
    const std::vector<TSignature::PageDigest> named = seals_->PageDigestList(doc.get());
    ASSERT_EQ(named.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(named[i].name, ids[i]);
        EXPECT_EQ(named[i].digest, list[i].digest);
    }
    // Named once, the pages stay as they are.
    const int modCount = doc->getModCount();
    EXPECT_EQ(NamePages(doc.get()), 0);
    EXPECT_EQ(doc->getModCount(), modCount);
    EXPECT_EQ(storedIds(doc.get()), ids);
}

TEST_F(FingerprintTest, PageListCountsTheEarlierNamesThatBeginWithAPagesId) {
    // No ID repeats, but one begins another: the later, shorter one is
    // numbered as NamePages numbers it, whichever comes first in the list.
    std::unique_ptr<PDFDoc> doc =
        open(pagesPdf({"/ID (abcd)", "/ID (AB)", "/ID (xy)", "/ID (xyz)"}, {}));
    const std::vector<TSignature::PageDigest> list = seals_->PageDigestList(doc.get());
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, "abcd");
    EXPECT_EQ(list[1].name, "AB1");
    EXPECT_EQ(list[2].name, "xy");
    EXPECT_EQ(list[3].name, "xyz");
    EXPECT_EQ(NamePages(doc.get()), 1);
    EXPECT_EQ(storedIds(doc.get()), (std::vector<std::string>{"abcd", "AB1", "xy", "xyz"}));
}

TEST_F(FingerprintTest, Version10AnswersForTheIdsText) {
    std::unique_ptr<PDFDoc> doc =
        open(pagesPdf({"/ID (p1)", "/ID (p2) /Contents 6 0 R", "/ID (p3)"}, {stream("y")}));
    const std::vector<TSignature::PageDigest> list = seals_->PageDigestList(doc.get());
    ASSERT_EQ(list.size(), 4u);
    const std::string d1 = list[0].digest, d2 = list[1].digest, d3 = list[2].digest;
    struct Case {
        std::string ids;
        std::string result;
    };
    const Case cases[] = {
        {"", list[3].digest},
        {"nothing$", "$$"},
        {"p2$", d2 + "$$"},
        {"p1$p3$", d1 + "$" + d3 + "$$"},
        {"P3$p1$", d3 + "$" + d1 + "$$"},
        {"p2 p1", d2 + "$" + d1 + "$"},
        {" p2 $ $p1", d2 + "$$" + d1 + "$"},
        {"p2$$", d2 + "$$$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        EXPECT_EQ(fp(doc.get(), 10, c.ids), c.result);
    }
    // A seal's page is where the search starts: with two pages named alike,
    // the one from there on is found first.
    std::unique_ptr<PDFDoc> twins =
        open(pagesPdf({"/ID (tw)", "/ID (tw)", "/Contents 6 0 R"}, {stream("z")}));
    const std::vector<TSignature::PageDigest> l2 = seals_->PageDigestList(twins.get());
    Annot* onPage2 =
        twins->getCatalog()->getPage(2)->getAnnots()->createAnnot("Tarnwell:AddSeal", 0, 0, 1, 1);
    EXPECT_EQ(seals_->Fingerprint(twins.get(), 10, "tw$", nullptr), l2[0].digest + "$$");
    EXPECT_EQ(seals_->Fingerprint(twins.get(), 10, "tw$", onPage2), l2[1].digest + "$$");
}

TEST_F(FingerprintTest, ProtectAreaTextNamesThePageRanges) {
    std::unique_ptr<PDFDoc> doc =
        open(pagesPdf({"/ID (i1)", "/ID (i2)", "/ID (i3)", "/ID (i4)", "/ID (i5)"}, {}));
    struct Case {
        std::string ids;
        int label;
        std::u16string ranges;
    };
    const Case cases[] = {
        {"", kTextProtectDocument, u""},
        {"i1$i2$i3$i5$", kTextProtectSomePages, u"(1-3,5)"},
        {"i1$i2$i3$i4$i5$", kTextProtectAllPages, u"(1-5)"},
        {"I5$i4$i3$i2$i1$", kTextProtectAllPages, u"(1-5)"},
        {"i2$i4$", kTextProtectSomePages, u"(2,4)"},
        {"i1$i2$i3$i4$i5$gone$", kTextProtectSomePages, u"(1-5)"},
        {"gone$", kTextProtectSomePages, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ids);
        SealInfo record;
        record.IDS = c.ids;
        EXPECT_EQ(seals_->ProtectAreaText(doc.get(), record), ResGetText(c.label) + c.ranges);
    }
}

TEST_F(FingerprintTest, TheCacheIsKeyedByModificationCountAndLoadTick) {
    const std::string bytes = pagesPdf({"/Contents 4 0 R /ID (one)"}, {stream("content")});
    std::unique_ptr<PDFDoc> doc = open(bytes);
    const std::string v5 = fp(doc.get(), 5);
    const std::string v10 = fp(doc.get(), 10);
    // A second document with the same count: its own digests, not the
    // first one's from the cache.
    std::unique_ptr<PDFDoc> other =
        open(pagesPdf({"/Contents 4 0 R /ID (one)"}, {stream("another")}));
    EXPECT_EQ(other->getModCount(), doc->getModCount());
    EXPECT_NE(other->getLoadTick(), doc->getLoadTick());
    EXPECT_EQ(fp(other.get(), 5), sha1Hex("another"));
    EXPECT_NE(fp(other.get(), 10), v10);
    EXPECT_EQ(fp(doc.get(), 5), v5);

    // An edit raises the count: recomputed.
    int old = doc->getModCount();
    Page* page = doc->getCatalog()->getPage(1);
    ASSERT_TRUE(page->getAnnots()->createAnnot("Text", 0, 0, 1, 1));
    const std::string edited5 = fp(doc.get(), 5);
    const std::string edited10 = fp(doc.get(), 10);
    EXPECT_NE(edited5, v5);
    EXPECT_NE(edited10, v10);

    // Re-keyed after a write of the seal code's own: the cached digests
    // hold for the new count (so what is answered is the cache's, even for
    // an edit that does reach the fingerprint, as this one does).
    old = doc->getModCount();
    ASSERT_TRUE(page->getAnnots()->createAnnot("Square", 0, 0, 1, 1));
    seals_->RekeyFingerprintCache(doc.get(), old);
    EXPECT_EQ(fp(doc.get(), 5), edited5);
    EXPECT_EQ(fp(doc.get(), 10), edited10);
    // Re-keying another count or another document changes nothing.
    ASSERT_TRUE(page->getAnnots()->createAnnot("Circle", 0, 0, 1, 1));
    seals_->RekeyFingerprintCache(doc.get(), old);
    seals_->RekeyFingerprintCache(other.get(), doc->getModCount() - 1);
    EXPECT_NE(fp(doc.get(), 5), edited5);
}

TEST_F(FingerprintTest, NumbersDoNotFollowTheUserLocale) {
    const std::string bytes =
        pagesPdf({"/Annots [4 0 R]"}, {"<< /Subtype /Text /Rect [0.5 0 1.25 2] >>"});
    std::unique_ptr<PDFDoc> doc = open(bytes);
    const std::string expected = sha1Hex("<</Subtype/Text/Rect[0.5 0 1.25 2]>>");
    std::string v5, v10;
    char probe[16];
    {
        test::CommaLocale comma(temp_ / "locales");
        if (!comma.active()) GTEST_SKIP() << "no German locale can be made";
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        v5 = fp(doc.get(), 5);
        v10 = seals_->PageDigestList(doc.get())[0].digest;
    }
    EXPECT_STREQ(probe, "1,5");
    EXPECT_EQ(v5, expected);
    EXPECT_EQ(v10, sha1Alphabet("<</Subtype/Text/Rect[0.5 0 1.25 2]>>"));
}

TEST_F(FingerprintTest, AFingerprintWaitsForThePageLock) {
    std::unique_ptr<PDFDoc> doc = open(pagesPdf({"/Contents 4 0 R"}, {stream("locked")}));
    Page* page = doc->getCatalog()->getPage(1);
    std::atomic<bool> done{false};
    page->lock();
    std::string result;
    std::thread worker([&] {
        result = seals_->Fingerprint(doc.get(), 8, "", nullptr);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    page->unlock();
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(result, sha1Hex("locked"));
}

}  // namespace
}  // namespace quillon
