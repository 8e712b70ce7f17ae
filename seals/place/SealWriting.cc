/*
 * Reads and writes the document-wide seal counters kept in the catalog dictionary, writes a seal
 * annotation's Info record, and places a seal received from a server. WriteServerSeal ties these
 * together in order. It creates the annotation and its appearance, loads the counters, and
 * renumbers and stores the record. It then increments and saves the counters and attaches the
 * certificate streams. After each write the fingerprint cache, when given, is rekeyed with the
 * modification count read before that write.
 */
#include "seals/place/SealWriting.h"

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "seals/fingerprint/FingerprintCache.h"
#include "seals/place/SealPlacing.h"
#include "seals/record/SealInfo.h"

namespace quillon {

namespace {

// A null cache is skipped, so the writers work without one.
void rekey(FingerprintCache* fingerprints, PDFDoc* document, int modCount) {
    if (fingerprints) fingerprints->Rekey(document, modCount);
}

}  // namespace

int LoadDocSealCounters(PDFDoc* document, DocSealCounters* counters) {
    *counters = DocSealCounters();
    Object* root = document && document->getCatalog() ? document->getCatalog()->getDict() : nullptr;
    if (!root || !root->isDict()) return -1;
    auto number = [root](const char* key, const char* alias, std::int32_t* out) {
        ObjSlot v;
        root->dictGet(key, v.out());
        // The alias is read only when the plain key holds no number.
        if (!v->isNum() && alias) root->dictGet(alias, v.out());
        if (!v->isNum()) return;
        const double d = v->getNum();
        // Counters are small; a value out of range is no counter.
        if (d > -1e9 && d < 1e9) *out = static_cast<std::int32_t>(d);
    };
    number("sealNum", "PEX_sealNum", &counters->sealNum);
    number("lockedIndex", "PEX_lockedIndex", &counters->lockedIndex);
    number("Straddle", nullptr, &counters->straddle);
    ObjSlot sn;
    root->dictGet("PrintKeySN", sn.out());
    // PrintKeySN is read as ANSI bytes and widened.
    if (sn->isString() && sn->getString())
        counters->printKeySN = AnsiToWide(std::string_view(
            sn->getString()->getCString(), static_cast<size_t>(sn->getString()->getLength())));
    return 0;
}

int SaveDocSealCounters(PDFDoc* document, const DocSealCounters& counters,
                        FingerprintCache* fingerprints) {
    // Read before any dictSet, so Rekey gets the count as it stood before this save.
    const int modCount = document ? document->getModCount() : 0;
    Object* root = document && document->getCatalog() ? document->getCatalog()->getDict() : nullptr;
    if (!root || !root->isDict()) return -1;
    XRef* xref = document->getXRef();
    // Only the plain keys are written; aliases already in the catalog stay as they were.
    root->dictSet("sealNum", Object::makeInt(nullptr, counters.sealNum, false, xref));
    root->dictSet("lockedIndex", Object::makeInt(nullptr, counters.lockedIndex, false, xref));
    const std::string sn = WideToAnsi(counters.printKeySN);
    root->dictSet("PrintKeySN", Object::makeString(
                                    nullptr, new GString(sn.data(), static_cast<int>(sn.size()), 0),
                                    false, xref));
    root->dictSet("Straddle", Object::makeInt(nullptr, counters.straddle, false, xref));
    rekey(fingerprints, document, modCount);
    return 0;
}

bool WriteSealRecord(PDFDoc* document, Annot* annotation, const SealInfo& record,
                     FingerprintCache* fingerprints) {
    if (!document || !annotation || !annotation->isSubtype(kSealAnnotSubtype)) return false;
    Object* dict = annotation->getDict();
    if (!dict || !dict->isDict()) return false;
    XRef* xref = document->getXRef();
    const int modCount = document->getModCount();
    // The slot lets go before Info is replaced: the old value goes with it.
    Object* info = nullptr;
    {
        ObjSlot found;
        dict->dictGet("Info", found.out());
        // An existing Info dictionary is reused, so its other keys survive.
        if (found->isDict()) info = found.get();
    }
    if (!info) {
        // Registered first, so the annotation holds it by reference.
        info = Object::makeDict(nullptr, true, xref);
        if (!info || !dict->dictSet("Info", info)) return false;
    }
    // proVersion is written even when BaseInfo fails below, so a false return can still leave the
    // document changed.
    info->dictSet("proVersion", Object::makeInt(nullptr, record.proVersion, false, xref));
    Object* baseInfo = SealTextStream(xref, record.ComposeBaseInfo());
    if (baseInfo) info->dictSet("BaseInfo", baseInfo);
    rekey(fingerprints, document, modCount);
    return baseInfo != nullptr;
}

int WriteServerSeal(PDFDoc* document, const ServerSeal& seal, bool whiteBackground,
                    FingerprintCache* fingerprints, DocSealCounters* counters, SealInfo* record,
                    Annot** recorded) {
    *recorded = nullptr;
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    Page* page = catalog ? catalog->getPage(seal.pageNum) : nullptr;
    if (!page || !page->getAnnots()) return -1;
    XRef* xref = document->getXRef();
    Annot* annot = page->getAnnots()->createAnnot(kSealAnnotSubtype, seal.left, seal.top,
                                                  seal.right, seal.bottom);
    if (!annot) return -1;
    // The picture is taken as deflated RGB with near-white pixels transparent. When no form can be
    // made the annotation stays without an appearance and placing goes on.
    if (Object* form = SealPictureForm(xref, seal.picture, seal.pictureWidth, seal.pictureHeight,
                                       page->getRotate(), true, true))
        InstallSealAppearance(annot, form, whiteBackground);

    // Its result is ignored; on failure the counters keep their defaults.
    LoadDocSealCounters(document, counters);
    // The record takes this document's next number; a text that holds no
    // record leaves the annotation without one.
    SealInfo received;
    // For a text that is no record, the new annotation stays on the page, *recorded stays null and
    // 0 is returned.
    if (!received.ParseBaseInfo(seal.baseInfo)) {
        if (page) page->notifyChanged();
        return 0;
    }
    // A signed seal keeps the number it was signed with, which its
    // signature binds; the counters still count it.
    const bool signedSeal = !seal.certSignMsg.empty() && !seal.certContext.empty();
    if (!signedSeal) received.sealIndex = counters->sealNum;
    const std::string renumbered = received.ComposeBaseInfo();
    // A fresh direct Info replaces any already on the annotation; the pointer dictSet returns is
    // used as that new dictionary.
    Object* info = annot->getDict()->dictSet("Info", Object::makeDict(nullptr, false, xref));
    info->dictSet("proVersion", Object::makeInt(nullptr, seal.proVersion, false, xref));
    if (Object* stream = SealTextStream(xref, renumbered)) info->dictSet("BaseInfo", stream);

    record->Clear();
    // The record is parsed from the renumbered text, so its sealIndex and typeSign are those just
    // written.
    record->ParseBaseInfo(renumbered);
    record->ApplyProVersion(seal.proVersion);
    if (record->typeSign == kSealKindBarcode || record->typeSign == kSealKindRaycode) {
        Object* appearance = annot->getAppearance();
        if (appearance && appearance->isStream()) {
            ObjSlot icon;
            SealFormIcon(appearance)->fetch(xref, icon.out());
            if (icon->isStream()) icon->streamGetDict()->dictRemove("Mask");
        }
    }
    // WriteSealRecord finds the Info set above and rewrites proVersion and BaseInfo from *record
    // after ApplyProVersion; its result is not checked.
    WriteSealRecord(document, annot, *record, fingerprints);
    // Incremented for signed seals too, whose index was not taken from the counter.
    counters->sealNum += 1;
    SaveDocSealCounters(document, *counters, fingerprints);
    *recorded = annot;

    // The certificate streams go in only after the counters are saved and the cache rekeyed.
    if (!seal.certSignMsg.empty())
        if (Object* s = SealTextStream(xref, seal.certSignMsg))
            annot->getDict()->dictSet("certSignMsg", s);
    if (!seal.certContext.empty())
        if (Object* s = SealTextStream(xref, seal.certContext))
            annot->getDict()->dictSet("certContext", s);
    if (page) page->notifyChanged();
    return 0;
}

}  // namespace quillon
