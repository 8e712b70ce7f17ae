// Taking seals off a document (the newest first), graying them, and the
// seal check and withdrawal dialogs.

#include <algorithm>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/TPDFViewer.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

// An annotation and the list it can be removed from.
struct Removal {
    Annot* annot;
    Annots* list;
};

// Where the annotation can be removed from: its page's list, when that page
// holds it; a null list otherwise.
Removal removalOf(Annot* annot) {
    Page* page = annot ? annot->getPage() : nullptr;
    Annots* list = page ? page->getAnnots() : nullptr;
    if (!list || list->findByDict(annot->getDict()) != annot) return {annot, nullptr};
    return {annot, list};
}

}  // namespace

int TSignature::DeleteSeal(PDFDoc* document, Annot* annotation, bool skipPin,
                           const std::u16string& password) {
    if (!keys_.ready() || !keys_.engine()) return kTextNoSealModule;
    Annot* seal = SealOf(annotation);
    if (!ReadSealInfo(document, seal, true)) return kTextLoadSealInfoFailed;
    LoadDocSealState(document);
    if (sealNum != FSealInfo.sealIndex + 1) return kTextDeleteOutOfOrder;
    if (!skipPin)
        if (int result = VerifyPin(password, true, false)) return result;

    // Everything that goes is found first: a seal is taken off whole or not
    // at all.
    const Removal own = removalOf(seal);
    if (!own.list) return -1;
    std::vector<Removal> parts;
    Annot* part = nullptr;
    for (int i = 0; seal->getChild(i, &part); ++i) {
        if (!part) continue;  // a part no page holds any more is gone already
        const Removal r = removalOf(part);
        if (!r.list) return -1;
        if (std::none_of(parts.begin(), parts.end(),
                         [&](const Removal& p) { return p.annot == part; }))
            parts.push_back(r);
    }

    Object* dict = seal->getDict();
    Page* page = seal->getPage();
    for (const Removal& r : parts) {
        Page* partPage = r.annot->getPage();
        r.list->removeAnnot(r.annot);
        if (partPage) partPage->notifyChanged();
    }
    if (!own.list->removeAnnot(seal)) return -1;

    sealNum -= 1;
    SaveDocSealState(document);
    for (size_t i = 0; i < FSealList.size(); ++i) {
        if (FSealList[i].annotation != dict) continue;
        FSealList.erase(FSealList.begin() + static_cast<std::ptrdiff_t>(i));
        if (OnSealDeleted) OnSealDeleted(static_cast<int>(i));
        break;
    }
    FPlacedSeals.erase(std::remove(FPlacedSeals.begin(), FPlacedSeals.end(), dict),
                       FPlacedSeals.end());
    if (page) page->notifyChanged();
    return 0;
}

int TSignature::DeleteLastSeal(PDFDoc* document, const std::u16string& password) {
    RefreshSealList(document, false);
    if (FSealList.empty()) return kTextNoSeals;
    Annot* last = SealListAnnot(document, FSealList.size() - 1);
    if (!last) return kTextLoadSealInfoFailed;
    return DeleteSeal(document, last, false, password);
}

int TSignature::DoffSeal(PDFDoc* document, Annot* annotation, bool sameKey) {
    Annot* seal = SealOf(annotation);
    if (!ReadSealInfo(document, seal, true) || FSealInfo.doffSign != 0 || FSealInfo.bEffect == 0)
        return -1;
    if (sameKey && !IsSameKey()) {
        if (FViewer) FViewer->ShowMessage(kTextOtherKey, true, false);
        return kTextOtherKey;
    }
    // A part that cannot be grayed says so and leaves the rest to go on.
    Annot* part = nullptr;
    for (int i = 0; seal->getChild(i, &part); ++i)
        if (part) GraySealImage(document, part);
    if (GraySealImage(document, seal) != 0) return kTextSealGrayFailed;
    FSealInfo.doffSign = 1;
    FSealInfo.bProtectDoc = 0;
    WriteSealInfo(document, seal);
    return 0;
}

int TSignature::CheckAllSeals(PDFDoc* document) {
    RefreshSealList(document, false);
    if (FSealList.empty()) return kTextNoSeals;
    if (Presenter) Presenter->RunSealCheckDialog({document, nullptr, FViewer, this});
    return 0;
}

void TSignature::ShowSealCheck(PDFDoc* document, Annot* annotation) {
    // Looking only reads: the dialog judges the seal itself.
    if (!ReadSealRecord(document, annotation)) return;
    if (Presenter) Presenter->RunSealCheckDialog({document, SealOf(annotation), FViewer, this});
    if (FViewer) FViewer->RequestRepaint(true);
}

int TSignature::WithdrawSeal(PDFDoc* document, Annot* annotation) {
    if (!ReadSealInfo(document, annotation, true)) return -1;
    if (!IsSameKey()) {
        if (FViewer) FViewer->ShowMessage(kTextOtherKey, true, false);
        return kTextOtherKey;
    }
    SealDialogRequest request;
    request.document = document;
    request.mode = 1;  // withdraw a seal
    request.seals.push_back({AnsiToWide(FSealInfo.KeyName), std::nullopt});
    request.viewer = FViewer;
    request.sealObject = this;
    const SealDialogAnswer answer =
        Presenter ? Presenter->RunSealDialog(request) : SealDialogAnswer{};
    if (answer.ok) {
        const int result =
            DeleteSeal(document, annotation, answer.fingerprintVerified, answer.password);
        if (result > 0 && FViewer) FViewer->ShowMessage(result, true, false);
        if (FViewer) FViewer->RequestRepaint(false);
    }
    return 0;
}

}  // namespace quillon
