// Reading seals back from the document: the record of a seal annotation,
// its verification against the fingerprint it stored, the strike lines an
// invalid seal is drawn with, and the document's seal list.
//
// Everything read here comes from the file. A record that cannot be read is
// no seal; a seal whose fingerprint cannot be computed or compared is
// invalid: nothing that fails half way ever leaves a seal looking valid.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// A form nested deeper than this is not a seal's appearance.
constexpr int kMaxFormDepth = 16;
// Sizes of a seal's appearance are small; anything beyond is cut to this so
// the content text stays well formed.
constexpr double kMaxAppearanceSide = 1e6;

int boundedInt(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::clamp(value, -kMaxAppearanceSide, kMaxAppearanceSide));
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The BaseInfo stream's text with its line ends dropped; false when it is
// longer than any record or cannot be read.
bool readBaseInfo(Object* stream, std::string* out) {
    out->clear();
    stream->streamReset();
    for (int c; (c = stream->streamGetChar()) != -1;) {
        if (c == '\r' || c == '\n') continue;
        if (out->size() >= SealInfo::kMaxBaseInfo) return false;
        out->push_back(static_cast<char>(c));
    }
    return true;
}

std::string strikeLines(int lw, bool vertical, int width, int height) {
    int x0[2], y0[2], x1[2], y1[2];
    if (vertical) {
        const int e = width / 2;
        for (int i = 0; i < 2; ++i) {
            x0[i] = x1[i] = i == 0 ? e - lw : e + lw;
            y0[i] = 0;
            y1[i] = height;
        }
    } else {
        const int e = height / 2;
        for (int i = 0; i < 2; ++i) {
            y0[i] = y1[i] = i == 0 ? e - lw : e + lw;
            x0[i] = 0;
            x1[i] = width;
        }
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  " q %d w\r\n %d %d m \r\n %d %d l\r\n S\r\nQ\r\nq %d w\r\n %d %d m \r\n %d %d "
                  "l\r\n S\r\nQ\r\n",
                  lw, x0[0], y0[0], x1[0], y1[0], lw, x0[1], y0[1], x1[1], y1[1]);
    return text;
}

}  // namespace

// What reading seals leaves in the document (strike lines, the record's
// validity, the seal list's numbers and count) shows what was found; it is
// no edit of the person's. The marks made while the document had no other
// edit since it was opened or saved are remembered by the count of edits
// they reached, so that the document still reads as unedited.
class TSignature::MarksScope {
  public:
    MarksScope(TSignature& seals, PDFDoc* document)
        : seals_(seals), document_(document), clean_(seals.Unedited(document)) {}
    ~MarksScope() {
        if (!clean_) return;
        if (auto now = StampOf(document_)) seals_.marks_ = *now;
    }
    MarksScope(const MarksScope&) = delete;
    MarksScope& operator=(const MarksScope&) = delete;

  private:
    TSignature& seals_;
    PDFDoc* document_;
    bool clean_;
};

std::optional<TSignature::DocumentStamp> TSignature::StampOf(PDFDoc* document) {
    const XRef* xref = document ? document->getXRef() : nullptr;
    if (!xref) return std::nullopt;
    return DocumentStamp{document->getLoadTick(), document->getModCount(),
                         xref->getStartXRefOffset()};
}

bool TSignature::Unedited(PDFDoc* document) const {
    if (!document) return false;
    if (document->getModCount() == 0) return true;
    const std::optional<DocumentStamp> now = StampOf(document);
    return now && *now == marks_;
}

bool TSignature::JudgementFresh(PDFDoc* document) const {
    const std::optional<DocumentStamp> now = StampOf(document);
    return now && *now == judgement_.stamp;
}

void TSignature::StampJudgement(PDFDoc* document) {
    if (auto now = StampOf(document)) judgement_.stamp = *now;
}

bool TSignature::SealHolds(PDFDoc* document, Annot* seal) {
    const bool fingerprintHolds = CheckStoredFingerprint(document, seal) == SealCheck::kValid;
    if (!judge_ || judgement_.busy || !seal || !seal->getDict()) return fingerprintHolds;
    if (!JudgementFresh(document)) {
        // The judge reads every seal through this object: the current record
        // and the last check are put back.
        const SealInfo record = FSealInfo;
        const SealCheck check = FLastSealCheck;
        judgement_.busy = true;
        try {
            judgement_.holds = judge_(document);
        } catch (...) {
            judgement_.holds.clear();
        }
        judgement_.busy = false;
        FSealInfo = record;
        FLastSealCheck = check;
        StampJudgement(document);
    }
    auto at = judgement_.holds.find(seal->getDict()->getObjNum());
    return at != judgement_.holds.end() ? at->second : fingerprintHolds;
}

bool TSignature::IsSealAnnot(Annot* annotation) {
    return annotation && annotation->isSubtype(kSealAnnotSubtype);
}

bool TSignature::IsVerifiedSeal(const SealInfo& record) {
    return record.bProtectDoc != 0 && record.proVersion > 2 && record.proVersion <= 10;
}

Annot* TSignature::SealOf(Annot* annotation) {
    if (!IsSealAnnot(annotation)) return nullptr;
    Annot* parent = annotation->getParent();
    return parent ? parent : annotation;
}

bool TSignature::ReadSealInfo(PDFDoc* document, Annot* annotation, bool verify) {
    if (!ReadSealRecord(document, annotation)) return false;
    if (!verify || !IsVerifiedSeal(FSealInfo)) return true;
    Annot* seal = SealOf(annotation);
    MarkSealValidity(document, seal, SealHolds(document, seal));
    return true;
}

bool TSignature::ReadSealRecord(PDFDoc* document, Annot* annotation) {
    FSealInfo.Clear();
    FLastSealCheck = SealCheck::kNotRead;
    Annot* seal = SealOf(annotation);
    if (!document || !seal) return false;
    Object* dict = seal->getDict();
    if (!dict || !dict->isDict()) return false;
    // The record first: without it there is no seal.
    try {
        ObjSlot info, base;
        dict->dictGet("Info", info.out());
        if (!info->isDict()) return false;
        info->dictGet("BaseInfo", base.out());
        if (!base->isStream()) return false;
        std::int32_t version = 0;
        ObjSlot pro;
        info->dictGet("proVersion", pro.out());
        if (pro->isNum()) version = boundedInt(pro->getNum());
        std::string text;
        if (!readBaseInfo(base.get(), &text) || text.empty() || !FSealInfo.ParseBaseInfo(text)) {
            FSealInfo.Clear();
            return false;
        }
        FSealInfo.ApplyProVersion(version);
        FSealInfo.ratio =
            FSealInfo.Width > 0 ? static_cast<float>(FSealInfo.actWidth / FSealInfo.Width) : 0.0f;
        FSealInfo.bCertSign =
            dict->dictGet("certContext")->isStream() && dict->dictGet("certSignMsg")->isStream()
                ? 1
                : 0;
    } catch (...) {
        FSealInfo.Clear();
        return false;
    }
    FLastSealCheck = SealCheck::kNotChecked;
    return true;
}

TSignature::SealCheck TSignature::CheckStoredFingerprint(PDFDoc* document, Annot* annotation) {
    Annot* seal = SealOf(annotation);
    if (!document || !seal || !IsVerifiedSeal(FSealInfo)) return FLastSealCheck;
    // A fingerprint that cannot be computed or compared leaves the seal
    // invalid.
    try {
        bool valid = !FSealInfo.strMd5.empty() &&
                     sameText(FSealInfo.strMd5,
                              Fingerprint(document, FSealInfo.proVersion, FSealInfo.IDS, seal));
        if (!valid && FSealInfo.proVersion == 7)
            valid = !FSealInfo.strMd5.empty() &&
                    sameText(FSealInfo.strMd5, Fingerprint(document, -7, {}, nullptr));
        FLastSealCheck = valid ? SealCheck::kValid : SealCheck::kChanged;
    } catch (...) {
        FLastSealCheck = SealCheck::kFailed;
    }
    return FLastSealCheck;
}

void TSignature::MarkSealValidity(PDFDoc* document, Annot* annotation, bool valid) {
    Annot* seal = SealOf(annotation);
    if (!document || !seal) return;
    // Marking does not change whether any seal holds.
    const bool judged = JudgementFresh(document);
    {
        const MarksScope marks(*this, document);
        try {
            if (valid != (FSealInfo.bEffect != 0)) {
                FSealInfo.bEffect = valid ? 1 : 0;
                RedrawSealAppearance(document, seal, valid);
                WriteSealInfo(document, seal);
                if (Page* page = seal->getPage()) page->notifyChanged();
                Annot* part = nullptr;
                for (int i = 0; seal->getChild(i, &part); ++i) {
                    if (!part) continue;
                    RedrawSealAppearance(document, part, valid);
                    if (Page* page = part->getPage()) page->notifyChanged();
                }
                // Once for the seal, whatever number of parts it has.
                ReportSealModified(seal, valid);
            }
            if (valid && FSealInfo.proVersion > 6 && FSealInfo.strMd6.empty()) {
                FSealInfo.SetText(SealInfo::kStrMd6, FingerprintV6(document));
                WriteSealInfo(document, seal);
            }
        } catch (...) {
            // Marking the change in the document failed; the seal is still
            // answered with the validity just found.
            FSealInfo.bEffect = valid ? 1 : 0;
        }
    }
    if (judged) StampJudgement(document);
}

bool TSignature::RewriteSealAppearance(PDFDoc* document, Annot* annotation, bool valid) {
    if (!RedrawSealAppearance(document, annotation, valid)) return false;
    ReportSealModified(annotation, valid);
    return true;
}

void TSignature::ReportSealModified(Annot* annotation, bool valid) {
    Annot* seal = SealOf(annotation);
    if (!OnSealModified || !seal) return;
    if (FRefreshingList) {
        FModifiedWhileRefreshing.emplace_back(seal->getDict(), valid);
        return;
    }
    for (size_t i = 0; i < FSealList.size(); ++i) {
        if (FSealList[i].annotation != seal->getDict()) continue;
        OnSealModified(static_cast<int>(i), valid ? 1 : 0);
        return;
    }
}

bool TSignature::RedrawSealAppearance(PDFDoc* document, Annot* annotation, bool valid) {
    XRef* xref = document ? document->getXRef() : nullptr;
    if (!xref || !annotation) return false;
    const int modCount = document->getModCount();
    Object* appearDict = nullptr;
    Object* stream = annotation->getAppearance(&appearDict);
    if (!stream || !stream->isStream() || !appearDict || !appearDict->isDict()) return false;

    // Down the forms to the picture: the form that draws the image, the
    // dictionary that names that form, and the image's name.
    Object* holder = appearDict;
    Object* form = nullptr;
    Object* formHolder = nullptr;
    std::string imageName;
    std::set<Object*> seen;
    for (int depth = 0;; ++depth) {
        if (!stream || !stream->isStream() || depth > kMaxFormDepth || !seen.insert(stream).second)
            return false;
        Object* dict = stream->streamGetDict();
        if (!dict || !dict->isDict()) return false;
        if (dict->dictGet("Subtype")->isNameNamed("Image")) break;
        form = stream;
        formHolder = holder;
        Object* xobjects = dict->dictGet("Resources")->dictGet("XObject");
        if (!xobjects->isDict() || xobjects->dictLength() < 1 || !xobjects->dictGetKey(0))
            return false;
        holder = xobjects;
        imageName = xobjects->dictGetKey(0);
        stream = xobjects->dictGetVal(0);
    }
    if (!form || !formHolder->dictGetKey(0)) return false;
    const std::string holderKey = formHolder->dictGetKey(0);

    Object* formDict = form->streamGetDict();
    int width = FSealInfo.actWidth, height = FSealInfo.actHeight;
    Object* bbox = formDict->dictGet("BBox");
    if (bbox->isArray() && bbox->arrayLength() <= 4 && bbox->arrayGet(2)->isNum() &&
        bbox->arrayGet(3)->isNum()) {
        width = boundedInt(bbox->arrayGet(2)->getNum());
        height = boundedInt(bbox->arrayGet(3)->getNum());
    }
    std::string content = "q " + std::to_string(width) + " 0 0 " + std::to_string(height) +
                          " 0 0 cm\r\n/" + imageName + " Do Q\r\n";
    if (!valid) {
        const int lw = boundedInt(static_cast<double>(FSealInfo.ratio) * 10);
        Page* page = annotation->getPage();
        const int rotation = page ? page->getRotate() : 0;
        content += strikeLines(lw, rotation == 90 || rotation == 270, width, height);
    }

    // A new unfiltered form with the old one's entries; the old one stays
    // in the file, unreferenced.
    Object* newDict = Object::makeDict(nullptr, false, xref);
    for (int i = 0; i < formDict->dictLength(); ++i) {
        const char* key = formDict->dictGetKey(i);
        if (!key || std::string_view(key) == "Filter" || std::string_view(key) == "DecodeParms" ||
            std::string_view(key) == "Length")
            continue;
        Object* value = formDict->dictGetValNF(i)->copyTo(xref, nullptr, 0);
        if (!newDict->dictSet(key, value)) Object::dispose(&value);
    }
    Stream* s = xref->makeStream(content.data(), static_cast<int>(content.size()), &newDict, 0);
    if (!s) {
        Object::dispose(&newDict);
        return false;
    }
    Object* newForm = Object::makeStream(nullptr, s, true, xref);
    if (formHolder == appearDict && holderKey == "N") {
        // The annotation keeps its chosen appearance: install it through the
        // annotation so that the one it draws is the new one.
        if (annotation->getDict()->dictGet("AP") == appearDict)
            annotation->setNormalAppearance(newForm);
        else
            annotation->setPrivateAppearance(newForm);
    } else {
        formHolder->dictSet(holderKey.c_str(), newForm);
    }
    RekeyFingerprintCache(document, modCount);
    return true;
}

int TSignature::RefreshSealList(PDFDoc* document, bool force) {
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    if (!catalog) {
        FSealList.clear();
        FSealListDoc = 0;
        return 0;
    }
    const auto tick = static_cast<std::int32_t>(document->getLoadTick());
    if (FSealListDoc == tick && !force) return static_cast<int>(FSealList.size());
    const MarksScope reading(*this, document);
    // Seals placed but not sent yet stay listed for the server while they
    // are still seals on a page of their document. The entries are only
    // compared with what is found below: one of another document may point
    // into a document closed since.
    std::vector<Object*> placed;
    if (FPlacedSealsDoc == tick) placed.swap(FPlacedSeals);
    FPlacedSeals.clear();
    FPlacedSealsDoc = tick;
    std::set<const Object*> onPages;
    FSealList.clear();
    FSealListDoc = tick;
    // A seal read below may turn valid or not before it has its place.
    FRefreshingList = true;
    FModifiedWhileRefreshing.clear();

    // The seals in sealIndex order, each with the number it was read with
    // and its annotation.
    std::vector<int> numbers;
    std::vector<Annot*> annots;
    for (int p = 1; p <= catalog->getNumPages(); ++p) {
        Page* page = catalog->getPage(p);
        Annots* list = page ? page->getAnnots() : nullptr;
        for (int a = 0; list && a < list->getNumAnnots(); ++a) {
            Annot* annot = list->getAnnot(a);
            if (!annot) continue;
            if (!placed.empty() && IsSealAnnot(annot)) onPages.insert(annot->getDict());
            annot->setSealPrintFlag(false);
            if (!ReadSealInfo(document, annot, true)) continue;
            if (FSealInfo.typeSign == kSealKindRaycode)
                annot->setSealPrintFlag(FSealInfo.bEffect != 0);
            if (!annot->getDict()->dictGet("Info")->isDict()) continue;  // a straddle part
            const int n = FSealInfo.sealIndex;
            const size_t at = SealListPosition(numbers, n);
            numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(at), n);
            annots.insert(annots.begin() + static_cast<std::ptrdiff_t>(at), annot);
            FSealList.insert(FSealList.begin() + static_cast<std::ptrdiff_t>(at),
                             {SealListText(n, FSealInfo.KeyName), annot->getDict()});
        }
    }

    for (Object* seal : placed) {
        if (onPages.count(seal) != 0) FPlacedSeals.push_back(seal);
    }

    LoadDocSealState(document);
    for (size_t i = 0; i < FSealList.size(); ++i) {
        if (numbers[i] == static_cast<int>(i)) continue;
        if (!ReadSealInfo(document, annots[i], true)) continue;
        // A signed seal keeps its number: the signature binds it (it tells
        // the seal from a twin of the same key placed in the same second),
        // and a record rewritten after signing would leave a signature that
        // no longer holds. Its entry keeps its place in the list.
        if (FSealInfo.bCertSign != 0) continue;
        FSealInfo.sealIndex = static_cast<std::int32_t>(i);
        WriteSealInfo(document, annots[i]);
    }
    if (static_cast<int>(FSealList.size()) != sealNum) {
        sealNum = static_cast<std::int32_t>(FSealList.size());
        SaveDocSealState(document);
    }
    FRefreshingList = false;
    std::vector<std::pair<Object*, bool>> modified;
    modified.swap(FModifiedWhileRefreshing);
    for (const auto& [dict, valid] : modified) {
        for (size_t i = 0; OnSealModified && i < FSealList.size(); ++i)
            if (FSealList[i].annotation == dict) OnSealModified(static_cast<int>(i), valid ? 1 : 0);
    }
    return static_cast<int>(FSealList.size());
}

size_t TSignature::SealListPosition(const std::vector<int>& numbers, int n) {
    // Behind every entry of a lower number, and behind a run of equal or
    // higher numbers that an equal one starts.
    size_t at = 0;
    while (at < numbers.size()) {
        if (numbers[at] < n) {
            ++at;
        } else if (numbers[at] != n) {
            break;
        } else {
            while (at < numbers.size() && numbers[at] >= n) ++at;
        }
    }
    return at;
}

int TSignature::GetSealCount(PDFDoc* document) {
    RefreshSealList(document, false);
    return static_cast<int>(FSealList.size());
}

Annot* TSignature::SealListAnnot(PDFDoc* document, size_t index) {
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    if (!catalog || index >= FSealList.size()) return nullptr;
    return catalog->findAnnot(FSealList[index].annotation);
}

std::u16string TSignature::SealListText(int sealIndex, const std::string& keyName) {
    // Appended piece by piece: GCC 12 at -O3 reports an overlap that cannot
    // happen inside a literal + temporary string concatenation.
    std::u16string text(u"#");
    text += Utf8ToWide(std::to_string(sealIndex));
    text += u' ';
    text += AnsiToWide(keyName);
    return text;
}

}  // namespace quillon
