// The integrity check of a seal against the revision that placed it: a
// sealed manual (one seal placed and saved incrementally; signed, or not) is
// tampered with by an appended incremental update written by hand, as
// another program could, and opened afresh from the file. Every kind of
// tampering must be found and named; every change the seal code itself
// makes later, and every change nothing protected draws, must not be.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/SealDrawing.h"
#include "seals/SealKeyFixture.h"
#include "seals/SealTexts.h"
#include "seals/verify/SealHistory.h"
#include "seals/verify/SealIntegrityCheck.h"
#include "support/IncrementalUpdate.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::RawObject;

// The manual's objects: catalog 1, the one Pages node 2 (it gives the pages
// their media box), pages 3 to 5 drawing contents 6 to 8 with the fonts 9
// (F1) and 10 (F2).
constexpr int kPages = 2;
// These numbers follow the order in which manualPdf hands objects to makePdf: after the catalog
// and the Pages node come the pages, then their contents, then the fonts.
constexpr int kPage1 = 3, kPage2 = 4, kPage3 = 5;
constexpr int kContent1 = 6, kContent2 = 7;
// Left open on purpose. Each user appends its own entries (a media box, a rotation) and the
// closing ">>", so every rewrite of object 2 keeps the same Kids and Count.
constexpr const char* kPagesNode = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 ";

// Pages differ only in the chapter number, so a change to one page's content is told apart from
// the others. ContentChangedThenRestored writes content(1) back to restore page 1's exact bytes.
std::string content(int page) {
    return "BT /F1 14 Tf 40 340 Td (Chapter " + std::to_string(page) +
           ") Tj ET\nBT /F2 10 Tf 40 300 Td (The body text of the chapter.) Tj ET\n";
}

// Builds a stream object whose /Length matches bytes exactly. The extra entries go before the
// closing ">>" and must start with a space, as every caller's do.
std::string streamBody(const std::string& bytes, const std::string& extra = {}) {
    return "<< /Length " + std::to_string(bytes.size()) + extra + " >>\nstream\n" + bytes +
           "\nendstream";
}

// A picture in JPEG data (object 11), which page 1 of the manual may draw:
// its dictionary, and bytes of the data (no reader in this suite decodes
// them).
constexpr int kPicture = 11;
// Begins with a space so it can be passed as streamBody's extra entries.
constexpr const char* kPictureEntries =
    " /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
    "/BitsPerComponent 8 /Filter /DCTDecode";
// The head and tail bytes are fixed and only the 40 middle bytes follow fill. pictureData('a')
// twice gives identical data; another fill gives data of the same length that differs.
std::string pictureData(char fill) {
    return "\xff\xd8\xff\xe0" + std::string(40, fill) + "\xff\xd9";
}

// With withPicture, only page 1 gets an /Im1 resource and an operator that draws it. The picture
// becomes object 11, appended after the two fonts.
std::string manualPdf(bool withPicture = false) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        std::string(kPagesNode) + "/MediaBox [0 0 300 400] >>"};
    // The page dictionaries carry no media box and inherit the one on node 2, which the
    // inherited-box cases rely on. Page p draws content object 5 + p, so page 1 draws object 6 and
    // page 3 draws object 8.
    for (int p = 1; p <= 3; ++p)
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + p) +
                          " 0 R /Resources << /Font << /F1 9 0 R /F2 10 0 R >>" +
                          (p == 1 && withPicture ? " /XObject << /Im1 11 0 R >>" : "") + " >> >>");
    for (int p = 1; p <= 3; ++p)
        objects.push_back(streamBody(content(p) + (p == 1 && withPicture
                                                       ? "q 40 0 0 40 200 300 cm /Im1 Do Q\n"
                                                       : "")));
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    if (withPicture) objects.push_back(streamBody(pictureData('a'), kPictureEntries));
    return test::makePdf(objects);
}

// What the seal starts from.
enum class Base {
    kSealed,      // the whole document protected
    kSigned,      // the same, and signed
    kPageOne,     // page 1 alone protected
    kWithoutMd6,  // whole document, its record without the second digest
    kWithPicture,  // whole document, page 1 drawing the JPEG picture too
};

// Fixture that seals the manual in temp_ through the seal code. Cases then append hand-written
// updates or saves made by the seal code, and verdicts() reads every seal afresh from the file.
// sealNum_ is how the genuine seal is found again after each reopening.
class SealIntegrityTest : public test::SealKeyTest {
  public:
    fs::path file() const { return temp_ / "manual.pdf"; }
    TSignature& seal() { return *seals_; }
    std::string pin() const { return test::kSealPin; }

    // The manual with a seal of the key on page 1, saved incrementally.
    void makeBase(Base base) {
        // The unsealed manual is written to its own file and sealed in memory; only file()
        // receives the sealed result.
        const fs::path plain = temp_ / "plain.pdf";
        test::writeFile(plain, manualPdf(base == Base::kWithPicture));
        auto doc = test::openPdfDoc(plain);
        ASSERT_TRUE(doc->isOk());
        std::string ids;
        // Only kPageOne fills ids, with page 1's ids. Every other base passes it empty and
        // protects the whole document.
        if (base == Base::kPageOne) {
            ASSERT_EQ(seals_->SeriesPageIds(doc.get(), u"1", &ids), 0);
        }
        ASSERT_EQ(seals_->PrepareSeal(doc.get(), 0, 0, ids, 0, Utf8ToWide(pin())), 0);
        ASSERT_EQ(seals_->PlaceSeal(doc.get(), 1, 0, 1, 150, 200), 0);
        // The placed annotation is looked up again through page 1's annotations, since PlaceSeal's
        // result is only a status.
        Annot* placed = sealOn(doc.get(), 1);
        ASSERT_NE(placed, nullptr);
        // Signing happens before the save, so the signature belongs to the revision that placed
        // the seal.
        if (base == Base::kSigned) {
            const std::u16string code = Utf8ToWide(pin());
            ASSERT_EQ(seals_->DigitalSign(doc.get(), placed, &code), 0);
        }
        // Reads the record, clears its second digest and writes it back. This gives
        // SecondDigestAddedByReading a seal whose reading fills that digest in later.
        if (base == Base::kWithoutMd6) {
            ASSERT_TRUE(seals_->ReadSealInfo(doc.get(), placed, false));
            {
                SealInfo edited = seals_->record();
                edited.SetText(SealInfo::kStrMd6, "");
                seals_->SetRecord(edited);
            }
            ASSERT_TRUE(seals_->WriteSealInfo(doc.get(), placed));
        }
        // seals(), refOf and the tamperings all look up the genuine seal by this number in the
        // saved file.
        sealNum_ = placed->getDict()->getObjNum();
        ASSERT_GT(doc->saveAs(file().string()), 0);
    }

    // Returns the first seal annotation on the page, or nullptr when the page has none or no
    // annotation list at all.
    static Annot* sealOn(PDFDoc* doc, int page) {
        Annots* annots = doc->getPage(page)->getAnnots();
        for (int i = 0; annots && i < annots->getNumAnnots(); ++i)
            if (TSignature::IsSealAnnot(annots->getAnnot(i))) return annots->getAnnot(i);
        return nullptr;
    }
    // Every seal of the document (no straddle parts), the genuine one first.
    std::vector<Annot*> seals(PDFDoc* doc) const {
        std::vector<Annot*> out;
        for (int p = 1; p <= doc->getNumPages(); ++p) {
            Annots* annots = doc->getPage(p)->getAnnots();
            for (int i = 0; annots && i < annots->getNumAnnots(); ++i) {
                Annot* a = annots->getAnnot(i);
                if (!TSignature::IsSealAnnot(a) || a->getParent()) continue;
                // Inserting the genuine seal at the front makes verdicts().front() its verdict.
                // Copies, such as the one SealCopyOverText adds, follow in page order.
                out.insert(a->getDict()->getObjNum() == sealNum_ ? out.begin() : out.end(), a);
            }
        }
        return out;
    }

    // An object of the file as it now stands, in PDF syntax, after edit (on a
    // throwaway reading of the file) when given.
    std::string text(int num, const std::function<void(Object*, XRef*)>& edit = {}) {
        // Reads the file anew on each call, so edit changes only this throwaway copy and the
        // returned text. The file stays as it was until the text is passed to update().
        std::unique_ptr<XRef> xref = test::openXRefFile(file());
        Object* obj = xref->fetch(num);
        if (edit) edit(obj, xref.get());
        return objectToText(obj);
    }
    // The number the object under key of object num refers to.
    int refOf(int num, const std::vector<const char*>& path) {
        // Walks path one key at a time and uses a stream's dictionary when a step lands on a
        // stream, such as an appearance form. It returns the last reference's number, or 0 when
        // the last value is not a reference. For example, refOf(form, {"Resources", "XObject",
        // "Icon"}) gives the seal picture's number.
        std::unique_ptr<XRef> xref = test::openXRefFile(file());
        Object* obj = xref->fetch(num);
        int found = 0;
        for (const char* key : path) {
            Object* dict = obj->isStream() ? obj->streamGetDict() : obj;
            Object* value = dict->dictGetNF(key);
            found = value->isRef() ? value->getRefNum() : 0;
            obj = value->isRef() ? xref->fetch(found) : value;
        }
        return found;
    }
    std::string bytes() const { return test::readFile(file()); }
    // Appends one hand-written incremental update holding the given objects, so each call adds
    // exactly one revision.
    void update(const std::vector<RawObject>& objects) {
        test::writeFile(file(), test::appendUpdate(bytes(), objects));
    }
    // The document opened, edited by the seal code and saved incrementally.
    void edit(const std::function<void(PDFDoc*)>& change, bool whole = false) {
        // The document is destroyed at the end of the inner block, before the rename replaces the
        // file it was reading.
        const fs::path next = temp_ / "next.pdf";
        {
            auto doc = test::openPdfDoc(file());
            ASSERT_TRUE(doc->isOk());
            change(doc.get());
            // With whole set, the save writes the file anew instead of appending. This is how
            // FileWrittenWholeAfterSealingKeepsNoHistory loses the history.
            if (whole) doc->getXRef()->setFullRewrite(true);
            ASSERT_GT(doc->saveAs(next.string()), 0);
        }
        fs::rename(next, file());
    }
    // The record of the genuine seal rewritten by change, as its BaseInfo
    // stream.
    RawObject editedRecord(const std::function<void(PDFDoc*, Annot*, SealInfo*)>& change) {
        // Reads the genuine record through the seal code and lets change alter a copy. It returns
        // the composed text as a replacement for the BaseInfo stream reached through the seal's
        // Info dictionary. Nothing changes until the caller passes the result to update().
        auto doc = test::openPdfDoc(file());
        Annot* annot = sealOn(doc.get(), 1);
        EXPECT_TRUE(seals_->ReadSealInfo(doc.get(), annot, false));
        SealInfo record = seals_->record();
        change(doc.get(), annot, &record);
        const std::string text = record.ComposeBaseInfo();
        const int base = refOf(refOf(sealNum_, {"Info"}), {"BaseInfo"});
        // strLen repeats the text's length beside /Length.
        return {base, streamBody(text, " /strLen " + std::to_string(text.size()))};
    }

    // The verdict of every seal, the genuine one's first.
    std::vector<IntegrityVerdict> verdicts() {
        // A fresh SealHistory on each call reads the revisions the file now holds. Each record is
        // read with false, unlike the cases that pass true to let a reading write to the document.
        auto doc = test::openPdfDoc(file());
        EXPECT_TRUE(doc->isOk());
        SealHistory history(doc.get());
        std::vector<IntegrityVerdict> out;
        for (Annot* annot : seals(doc.get())) {
            EXPECT_TRUE(seals_->ReadSealInfo(doc.get(), annot, false));
            out.push_back(checkSealIntegrity(history, doc.get(), annot, seals_->record()));
        }
        return out;
    }

    int sealNum_ = 0;
};

// Inserts entry just after the first "<<", so "<< /Type /Page ..." becomes "<<  /CropBox [0 0 200
// 200]  /Type /Page ...". A text without "<<" comes back unchanged. dict is a copy, so the
// caller's string is untouched.
std::string insertEntry(std::string dict, const std::string& entry) {
    const size_t at = dict.find("<<");
    return at == std::string::npos ? dict : dict.insert(at + 2, " " + entry + " ");
}

using test::joined;

// ---- Tampering --------------------------------------------------------------

struct Tampering {
    // Becomes part of the test name, followed by _Sealed or _Signed, so it must be usable as one.
    const char* name;
    // Runs after makeBase and either appends updates or saves through the seal code.
    std::function<void(SealIntegrityTest&)> change;
    // Each must be among the genuine seal's reasons.
    std::vector<std::string> reasons;
    // And on the signed document as well.
    std::vector<std::string> signedReasons = {};
    // None of these may be.
    std::vector<std::string> absent = {};
};

// Built once as a function-local static, so ValuesIn gets one lasting vector.
const std::vector<Tampering>& tamperings() {
    static const std::vector<Tampering> cases = {
        {"CropBox",
         [](SealIntegrityTest& t) {
             t.update({{kPage1, insertEntry(t.text(kPage1), "/CropBox [0 0 200 200]")}});
         },
         {"page 1: crop box"}},
        {"InheritedMediaBox",
         [](SealIntegrityTest& t) {
             // Only the inherited media box changes, and every page inherits it, so the change is
             // named per page (pages 1 and 3 are checked).
             t.update({{kPages, std::string(kPagesNode) + "/MediaBox [0 0 612 792] >>"}});
         },
         {"page 1: media box", "page 3: media box"}},
        {"Rotation",
         [](SealIntegrityTest& t) {
             t.update({{kPage1, insertEntry(t.text(kPage1), "/Rotate 90")}});
         },
         {"page 1: rotation"}},
        {"InheritedRotation",
         [](SealIntegrityTest& t) {
             // The media box is kept as it was, so only the inherited rotation changes, and it is
             // named for each page that inherits it.
             t.update(
                 {{kPages, std::string(kPagesNode) + "/MediaBox [0 0 300 400] /Rotate 90 >>"}});
         },
         {"page 1: rotation", "page 2: rotation"}},
        {"ContentDictionaryOnly",
         [](SealIntegrityTest& t) {
             // The same bytes, read through a filter that makes nothing of
             // them: the page goes blank.
             t.update({{kContent1, streamBody(content(1), " /Filter /ASCIIHexDecode")}});
         },
         {"page 1: content stream dictionary", "page 1: content"}},
        {"FontNamesSwapped",
         [](SealIntegrityTest& t) {
             // Swaps which objects F1 and F2 name on page 3, while the names and the content bytes
             // stay as they were.
             t.update({{kPage3, t.text(kPage3, [](Object* page, XRef*) {
                            Object* fonts = page->dictGet("Resources")->dictGet("Font");
                            Object* f1 = fonts->dictGetNF("F1");
                            Object* f2 = fonts->dictGetNF("F2");
                            // Keeps the old entries held across the dictSet calls that replace
                            // them.
                            Retained<Object> one(f1), two(f2);
                            fonts->dictSet("F1", Object::makeRef(nullptr, 10, 0, nullptr));
                            fonts->dictSet("F2", Object::makeRef(nullptr, 9, 0, nullptr));
                        })}});
         },
         {"page 3: font F1 rebound", "page 3: font F2 rebound"}},
        {"SealRectangleMoved",
         [](SealIntegrityTest& t) {
             t.update({{t.sealNum_, t.text(t.sealNum_, [](Object* seal, XRef*) {
                            // A new Rect array under the same seal object; placement is part of
                            // what the check compares.
                            Object* rect = Object::makeArray(nullptr);
                            for (double v : {10.0, 10.0, 110.0, 110.0})
                                rect->arrayInsert(Object::makeReal(nullptr, v));
                            seal->dictSet("Rect", rect);
                        })}});
         },
         {"seal moved"}},
        {"SealPictureReplaced",
         [](SealIntegrityTest& t) {
             // Follows the seal's normal appearance form to its picture. The assertion stops the
             // case if the form names none.
             const int form = t.refOf(t.sealNum_, {"AP", "N"});
             const int image = t.refOf(form, {"Resources", "XObject", "Icon"});
             ASSERT_GT(image, 0);
             // Same object number, other bytes and no filter.
             t.update({{image, streamBody(std::string(12, '\x40'),
                                          " /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                          "/ColorSpace /DeviceRGB /BitsPerComponent 8")}});
         },
         {"seal picture replaced"}},
        {"SealDrawingDigestsRewritten",
         [](SealIntegrityTest& t) {
             // The drawing digests kept beside the record, written anew in
             // an update while the record and the seal stay as they were.
             const int stored = t.refOf(t.sealNum_, {"Info", SealDrawing::kInfoKey});
             // The kept digests are replaced by a text with a single digest line of zeros. Only
             // this object is rewritten.
             ASSERT_GT(stored, 0);
             t.update({{stored, streamBody(std::string(SealDrawing::kInfoKey) +
                                           "/2\ndrawing=" + std::string(64, '0') + "\n")}});
         },
         {"record edited"}},
        {"SealCopyOverText",
         [](SealIntegrityTest& t) {
             // A new seal annotation on page 2 that names the genuine record
             // and picture, over the text.
             const int num = test::nextObjectNumber(t.bytes());
             // The copy reuses the genuine seal's Info and appearance objects, so it shows the
             // same record and picture. verdicts() lists it after the genuine seal, and
             // IsFoundAndNamed expects it changed too.
             const int info = t.refOf(t.sealNum_, {"Info"});
             const int form = t.refOf(t.sealNum_, {"AP", "N"});
             t.update({{num,
                        "<< /Type /Annot /Subtype /Tarnwell:AddSeal /Rect [30 280 230 360] "
                        "/F 4 /Info " +
                            std::to_string(info) + " 0 R /AP << /N " + std::to_string(form) +
                            " 0 R >> >>"},
                       {kPage2,
                        insertEntry(t.text(kPage2), "/Annots [" + std::to_string(num) + " 0 R]")}});
         },
         {"page 2: annotation added"}},
        {"RecordNamesEdited",
         [](SealIntegrityTest& t) {
             // Only the names in the record change; the result replaces the BaseInfo stream.
             t.update({t.editedRecord([](PDFDoc*, Annot*, SealInfo* r) {
                 r->SetText(SealInfo::kUserName, "Mallory");
                 r->SetText(SealInfo::kCompName, "Other Unit");
                 r->SetText(SealInfo::kKeyName, "Other Seal");
             })});
         },
         {"record edited"}},
        {"FingerprintsRecomputedSignatureRemoved",
         [](SealIntegrityTest& t) {
             // Page 1 is forged in a first update. The fingerprints recomputed below read that
             // update, so they match the forged page.
             t.update({{kContent1, streamBody("BT /F1 14 Tf 40 340 Td (Forged) Tj ET\n")}});
             // bCertSign 0 makes the rewritten record say the seal is unsigned.
             RawObject record = t.editedRecord([&](PDFDoc* doc, Annot* seal, SealInfo* r) {
                 r->SetText(SealInfo::kStrMd5,
                            t.seal().Fingerprint(doc, r->proVersion, r->IDS, seal));
                 r->SetText(SealInfo::kStrMd6, t.seal().FingerprintV6(doc));
                 r->bCertSign = 0;
             });
             // A second update writes the record and strips the signature entries from the seal,
             // so record and seal agree with each other. Only the revision history still shows
             // page 1 changed and, on the signed base, the signature removed.
             t.update({record,
                       {t.sealNum_, t.text(t.sealNum_, [](Object* seal, XRef*) {
                            for (const char* key : {"certSignMsg", "certContext", "certSignMsg6"})
                                seal->dictRemove(key);
                        })}});
         },
         {"page 1: content"},
         {"signature removed"}},
        {"ContentChangedThenMarkedByReading",
         [](SealIntegrityTest& t) {
             // The seal code finds the seal broken and draws its strike
             // lines: the change is reported, the marking is not.
             t.update({{kContent1, streamBody("BT /F1 14 Tf 40 340 Td (Forged) Tj ET\n")}});
             // Reading with true lets the seal code write its marking into the document. The
             // assertion on bEffect checks the reading took the seal as broken, and the case's
             // absent list then requires that marking be named as no change.
             t.edit([&](PDFDoc* doc) {
                 ASSERT_TRUE(t.seal().ReadSealInfo(doc, SealIntegrityTest::sealOn(doc, 1), true));
                 ASSERT_EQ(t.seal().record().bEffect, 0);
             });
         },
         {"page 1: content"},
         {},
         {"seal appearance changed", "record edited"}},
        {"PageRedefinedInObjectStream",
         [](SealIntegrityTest& t) {
             // num and num + 1 are free numbers for appendUpdateWithObjectStream, which carries
             // the redefined page 1 (now drawing content 7) inside an object stream.
             const int num = test::nextObjectNumber(t.bytes());
             const std::string page = t.text(kPage1, [](Object* p, XRef*) {
                 p->dictSet("Contents", Object::makeRef(nullptr, kContent2, 0, nullptr));
             });
             test::writeFile(t.file(), test::appendUpdateWithObjectStream(
                                           t.bytes(), {{kPage1, page}}, num, num + 1));
         },
         {"page 1: content"}},
        {"PageAppendedWholeDocument",
         [](SealIntegrityTest& t) {
             // With the whole document protected, a fourth page in the node changes the page list.
             // The same update with only page 1 protected is PageAppendedPageOneProtected, which
             // must pass.
             const int num = test::nextObjectNumber(t.bytes());
             t.update({{num, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>"},
                       {kPages, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R " + std::to_string(num) +
                                    " 0 R] /Count 4 /MediaBox [0 0 300 400] >>"}});
         },
         {"page list changed"}},
    };
    return cases;
}

class TamperingTest : public SealIntegrityTest,
                      public ::testing::WithParamInterface<std::tuple<Tampering, Base>> {};

// Checking the fresh seal first makes sure any later change comes from the tampering, not the
// base.
TEST_P(TamperingTest, IsFoundAndNamed) {
    const auto& [tampering, base] = GetParam();
    makeBase(base);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(verdicts().front().state, SealIntegrity::kIntact) << "before tampering";
    tampering.change(*this);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<IntegrityVerdict> found = verdicts();
    ASSERT_FALSE(found.empty());
    const IntegrityVerdict& genuine = found.front();
    EXPECT_EQ(genuine.state, SealIntegrity::kChanged) << joined(genuine.reasons);
    std::vector<std::string> expected = tampering.reasons;
    // Reasons such as "signature removed" are expected only on the signed base, since the unsealed
    // base has no signature to lose.
    if (base == Base::kSigned)
        expected.insert(expected.end(), tampering.signedReasons.begin(),
                        tampering.signedReasons.end());
    for (const std::string& reason : expected)
        EXPECT_NE(std::find(genuine.reasons.begin(), genuine.reasons.end(), reason),
                  genuine.reasons.end())
            << "missing \"" << reason << "\" among " << joined(genuine.reasons);
    // The absent reasons must be missing on both bases.
    for (const std::string& reason : tampering.absent)
        EXPECT_EQ(std::find(genuine.reasons.begin(), genuine.reasons.end(), reason),
                  genuine.reasons.end())
            << "\"" << reason << "\" among " << joined(genuine.reasons);
    // A copy of the seal made by hand holds nothing either.
    for (size_t i = 1; i < found.size(); ++i)
        EXPECT_EQ(found[i].state, SealIntegrity::kChanged) << joined(found[i].reasons);
}

// Every tampering runs on both kSealed and kSigned. The name generator adds _Sealed or _Signed to
// the case name, so each pair is reported on its own.
INSTANTIATE_TEST_SUITE_P(Tamperings, TamperingTest,
                         ::testing::Combine(::testing::ValuesIn(tamperings()),
                                            ::testing::Values(Base::kSealed, Base::kSigned)),
                         [](const ::testing::TestParamInfo<std::tuple<Tampering, Base>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Base::kSigned ? "_Signed"
                                                                              : "_Sealed");
                         });

// ---- What is allowed --------------------------------------------------------

struct Allowed {
    const char* name;
    Base base;
    std::function<void(SealIntegrityTest&)> change;
};

const std::vector<Allowed>& allowed() {
    static const std::vector<Allowed> cases = {
        {"ContentChangedThenRestored", Base::kSealed,
         [](SealIntegrityTest& t) {
             // The second update writes back content(1)'s exact bytes, so the last revision draws
             // as the sealed one did.
             t.update({{kContent1, streamBody("BT /F1 14 Tf 40 340 Td (Forged) Tj ET\n")}});
             t.update({{kContent1, streamBody(content(1))}});
         }},
        {"SecondSealOnAnotherPage", Base::kSigned,
         [](SealIntegrityTest& t) {
             // A second seal, placed by the seal code on page 2 of the signed base; both seals
             // must stay intact.
             t.edit([&](PDFDoc* doc) {
                 ASSERT_EQ(t.seal().PrepareSeal(doc, 1, 0, "", 0, Utf8ToWide(t.pin())), 0);
                 ASSERT_EQ(t.seal().PlaceSeal(doc, 2, 0, 1, 150, 200), 0);
             });
         }},
        {"DocumentInformation", Base::kSealed,
         [](SealIntegrityTest& t) {
             t.edit([](PDFDoc* doc) {
                 ASSERT_TRUE(doc->getDocInfo()->setString("Title", u"Another title"));
             });
         }},
        {"PageAppendedPageOneProtected", Base::kPageOne,
         [](SealIntegrityTest& t) {
             // The same update as PageAppendedWholeDocument. With only page 1 protected, the new
             // page touches nothing the seal vouches for.
             const int num = test::nextObjectNumber(t.bytes());
             t.update({{num, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>"},
                       {kPages, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R " + std::to_string(num) +
                                    " 0 R] /Count 4 /MediaBox [0 0 300 400] >>"}});
         }},
        {"SealPictureCopiedUnderAnotherNumber", Base::kSealed,
         [](SealIntegrityTest& t) {
             // The form names a copy of its picture written as a new object:
             // it draws what it drew.
             const int form = t.refOf(t.sealNum_, {"AP", "N"});
             const int image = t.refOf(form, {"Resources", "XObject", "Icon"});
             ASSERT_GT(image, 0);
             const int copy = test::nextObjectNumber(t.bytes());
             // The copy carries the picture's own text under a new number, and the form is
             // rewritten to name it.
             t.update({{copy, t.text(image)},
                       {form, t.text(form, [&](Object* f, XRef*) {
                            f->streamGetDict()
                                ->dictGet("Resources")
                                ->dictGet("XObject")
                                ->dictSet("Icon", Object::makeRef(nullptr, copy, 0, nullptr));
                        })}});
         }},
        {"SignedAfterwards", Base::kSealed,
         [](SealIntegrityTest& t) {
             t.edit([&](PDFDoc* doc) {
                 const std::u16string code = Utf8ToWide(t.pin());
                 ASSERT_EQ(t.seal().DigitalSign(doc, SealIntegrityTest::sealOn(doc, 1), &code), 0);
             });
         }},
        {"SecondDigestAddedByReading", Base::kWithoutMd6,
         [](SealIntegrityTest& t) {
             t.edit([&](PDFDoc* doc) {
                 ASSERT_TRUE(t.seal().ReadSealInfo(doc, SealIntegrityTest::sealOn(doc, 1), true));
                 // Reading with true fills the second digest that the kWithoutMd6 base cleared.
                 ASSERT_FALSE(t.seal().record().strMd6.empty());
             });
         }},
        {"StrikeLinesAlone", Base::kSigned,
         [](SealIntegrityTest& t) {
             // Marked without a change: the mark is stale, and says nothing.
             t.edit([&](PDFDoc* doc) {
                 Annot* seal = SealIntegrityTest::sealOn(doc, 1);
                 ASSERT_TRUE(t.seal().ReadSealInfo(doc, seal, false));
                 SealInfo edited = t.seal().record();
                 // Marks the seal with bEffect 0 and redraws its appearance while nothing
                 // protected has changed.
                 edited.bEffect = 0;
                 t.seal().SetRecord(edited);
                 ASSERT_TRUE(t.seal().RewriteSealAppearance(doc, seal, false));
                 ASSERT_TRUE(t.seal().WriteSealInfo(doc, seal));
             });
         }},
        {"MovedWithTheKey", Base::kSealed,
         [](SealIntegrityTest& t) {
             t.edit([&](PDFDoc* doc) {
                 ASSERT_EQ(t.seal().MoveSeal(doc, 1, u"100,100", 1, Utf8ToWide(t.pin())), 0);
             });
         }},
        {"SignedSealMovedWithTheKey", Base::kSigned,
         [](SealIntegrityTest& t) {
             t.edit([&](PDFDoc* doc) {
                 // Reads the certSignMsg bytes afresh on each call, so before and after can be
                 // compared.
                 auto signature = [&] {
                     ObjSlot v;
                     SealIntegrityTest::sealOn(doc, 1)->getDict()->dictGet("certSignMsg", v.out());
                     return TSignature::SealObjectBytes(v.get());
                 };
                 const std::string before = signature();
                 ASSERT_EQ(t.seal().MoveSeal(doc, 1, u"100,100", 1, Utf8ToWide(t.pin())), 0);
                 // Signed again where it now is.
                 EXPECT_NE(signature(), before);
                 // The new signature must verify where the seal now stands.
                 ASSERT_EQ(
                     t.seal().CheckDigitalSign(doc, SealIntegrityTest::sealOn(doc, 1), nullptr),
                     TSignature::kDigitalSignGood);
             });
         }},
    };
    return cases;
}

class AllowedTest : public SealIntegrityTest, public ::testing::WithParamInterface<Allowed> {};

TEST_P(AllowedTest, LeavesEverySealIntact) {
    makeBase(GetParam().base);
    ASSERT_FALSE(HasFatalFailure());
    GetParam().change(*this);
    ASSERT_FALSE(HasFatalFailure());
    // Covers every seal, including a second seal a case placed.
    for (const IntegrityVerdict& v : verdicts())
        EXPECT_EQ(v.state, SealIntegrity::kIntact) << joined(v.reasons);
}

INSTANTIATE_TEST_SUITE_P(Allowed, AllowedTest, ::testing::ValuesIn(allowed()),
                         [](const ::testing::TestParamInfo<Allowed>& info) {
                             return std::string(info.param.name);
                         });

// ---- No history -------------------------------------------------------------

TEST_F(SealIntegrityTest, PictureDataNoDecoderHereReadsIsComparedAsStored) {
    // The file layer leaves JPEG data to the rendering engine, which this
    // suite does not start: the picture's stored bytes are compared. Other
    // bytes under the same dictionary are a change; the same bytes written
    // again are none.
    const struct {
        const char* name;
        char fill;
        SealIntegrity state;
    } cases[] = {
        {"the same bytes again", 'a', SealIntegrity::kIntact},
        {"other bytes", 'b', SealIntegrity::kChanged},
    };
    // makeBase writes file() anew on each round, so the second case starts without the first one's
    // update.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeBase(Base::kWithPicture);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(verdicts().front().state, SealIntegrity::kIntact) << "before the update";
        // The picture is rewritten under the same dictionary. Fill 'a' repeats the bytes makeBase
        // wrote; 'b' gives other bytes of the same length.
        update({{kPicture, streamBody(pictureData(c.fill), kPictureEntries)}});
        const IntegrityVerdict genuine = verdicts().front();
        EXPECT_EQ(genuine.state, c.state) << joined(genuine.reasons);
        if (c.state == SealIntegrity::kChanged) {
            // The only reason names the page and the resource name of the picture.
            EXPECT_EQ(genuine.reasons, std::vector<std::string>{"page 1: XObject Im1 changed"});
        }
    }
}

TEST_F(SealIntegrityTest, FileWrittenWholeAfterSealingKeepsNoHistory) {
    makeBase(Base::kSealed);
    ASSERT_FALSE(HasFatalFailure());
    // An empty change saved with whole rewrite, so the sealing revision is no longer in the file.
    edit([](PDFDoc*) {}, true);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<IntegrityVerdict> found = verdicts();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].state, SealIntegrity::kHistoryUnavailable);
}

// ---- Moving a signed seal ------------------------------------------------------

// A signed seal is signed again where it is moved to; one that cannot be
// (it no longer holds) is not moved, and keeps its signature and record.
TEST_F(SealIntegrityTest, SignedSealThatCannotBeSignedAgainStaysAsItWas) {
    makeBase(Base::kSigned);
    ASSERT_FALSE(HasFatalFailure());
    // The content is forged before the move, so the seal no longer holds when MoveSeal tries to
    // sign it again.
    update({{kContent1, streamBody("BT /F1 14 Tf 40 340 Td (Forged) Tj ET\n")}});
    auto doc = test::openPdfDoc(file());
    Annot* annot = sealOn(doc.get(), 1);
    // The rectangle and signature bytes are taken before the call, to show afterwards that none of
    // them changed.
    double before[4], after[4];
    annot->getRect(&before[0], &before[1], &before[2], &before[3]);
    std::vector<std::string> signature;
    for (const char* key : {"certSignMsg", "certContext"}) {
        ObjSlot v;
        annot->getDict()->dictGet(key, v.out());
        signature.push_back(TSignature::SealObjectBytes(v.get()));
    }
    EXPECT_EQ(seals_->MoveSeal(doc.get(), 1, u"100,100", 1, Utf8ToWide(pin())), kTextInvalidSeal);
    annot->getRect(&after[0], &after[1], &after[2], &after[3]);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(after[i], before[i]);
    // The move left no record of itself on the seal.
    EXPECT_FALSE(annot->getDict()->dictHasKey("QuillonMoves"));
    size_t i = 0;
    for (const char* key : {"certSignMsg", "certContext"}) {
        ObjSlot v;
        annot->getDict()->dictGet(key, v.out());
        EXPECT_EQ(TSignature::SealObjectBytes(v.get()), signature[i++]) << key;
    }
    ASSERT_TRUE(seals_->ReadSealInfo(doc.get(), annot, false));
    // The record still says signed.
    EXPECT_EQ(seals_->record().bCertSign, 1);
}

// ---- The hand-written updates -------------------------------------------------

TEST_F(SealIntegrityTest, HandWrittenUpdatesAreSoundToAnOutsideReader) {
    makeBase(Base::kSealed);
    ASSERT_FALSE(HasFatalFailure());
    // The hand-written update must pass qpdf's check, as a reader outside this code.
    update({{kPage1, insertEntry(text(kPage1), "/CropBox [0 0 200 200]")}});
    EXPECT_TRUE(test::qpdfChecksClean(file()));
    const int num = test::nextObjectNumber(bytes());
    // text(kPage1) reads the file after the first update, so the page in the object stream still
    // carries the crop box along with the new rotation.
    test::writeFile(file(), test::appendUpdateWithObjectStream(
                                bytes(),
                                {{kPage1, insertEntry(text(kPage1), "/Rotate 90")},
                                 {kContent1, streamBody("BT /F1 14 Tf 40 340 Td (Other) Tj ET\n")}},
                                num, num + 1));
    EXPECT_TRUE(test::qpdfChecksClean(file()));
    // Our reader sees both updates: the page turned and cropped, and the
    // object stream's page in place of the old one.
    auto doc = test::openPdfDoc(file());
    ASSERT_TRUE(doc->isOk());
    // The rotation of 90 comes from the second update and the crop width of 200 from the first,
    // carried over into it.
    EXPECT_EQ(doc->getPageRotate(1), 90);
    EXPECT_EQ(doc->getPageCropWidth(1), 200);
    SealHistory history(doc.get());
    // Four revisions: the plain manual, the incremental save that placed the seal, and the two
    // hand-written updates.
    EXPECT_EQ(history.revisionCount(), 4);
}

}  // namespace
}  // namespace quillon
