// The seal object's placing: the placing code's preparing and placing with
// the seal object's key, options, record and seal list, the record written
// into a seal, seals re-created from server data, and the document's seal
// counters.

#include <memory>

#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"

namespace quillon {

DocSealCounters TSignature::docCounters() const {
    DocSealCounters counters;
    counters.sealNum = sealNum;
    counters.lockedIndex = lockedIndex;
    counters.printKeySN = PrintKeySN;
    counters.straddle = Straddle;
    return counters;
}

void TSignature::setDocCounters(const DocSealCounters& counters) {
    sealNum = counters.sealNum;
    lockedIndex = counters.lockedIndex;
    PrintKeySN = counters.printKeySN;
    Straddle = counters.straddle;
}

PlacingOptions TSignature::placingOptions() {
    PlacingOptions options;
    options.autoRotate = options_.AutoRotate != 0;
    options.whiteBackground = options_.WhiteBackgroup != 0;
    options.drawPicture = SealPictureStep
                              ? SealPictureStep
                              : [this](const Picture& slice, int rotation, std::string* rgb) {
                                    return DrawSealDate(*this, slice, rotation, rgb);
                                };
    options.straddleSetup = keys_.ready() && FHasStraddle ? FHandwriter.get() : nullptr;
    options.fingerprints = &fingerprints_;
    return options;
}

int TSignature::LoadDocSealState(PDFDoc* document) {
    DocSealCounters counters;
    const int result = LoadDocSealCounters(document, &counters);
    setDocCounters(counters);
    return result;
}

int TSignature::SaveDocSealState(PDFDoc* document) {
    return SaveDocSealCounters(document, docCounters(), &fingerprints_);
}

bool TSignature::WriteSealInfo(PDFDoc* document, Annot* annotation) {
    return WriteSealRecord(document, annotation, FSealInfo, &fingerprints_);
}

int TSignature::WriteSealAnnot(PDFDoc* document, int pageNum, int proVersion,
                               const std::string& baseInfo, std::string_view certContext,
                               std::string_view certSignMsg, std::string_view picture,
                               int pictureHeight, int pictureWidth, double left, double top,
                               double right, double bottom) {
    ServerSeal seal;
    seal.pageNum = pageNum;
    seal.proVersion = proVersion;
    seal.baseInfo = baseInfo;
    seal.certContext = certContext;
    seal.certSignMsg = certSignMsg;
    seal.picture = picture;
    seal.pictureHeight = pictureHeight;
    seal.pictureWidth = pictureWidth;
    seal.left = left;
    seal.top = top;
    seal.right = right;
    seal.bottom = bottom;
    DocSealCounters counters;
    SealInfo record;
    Annot* recorded = nullptr;
    const int result = WriteServerSeal(document, seal, options_.WhiteBackgroup != 0, &fingerprints_,
                                       &counters, &record, &recorded);
    if (result != 0) return result;
    setDocCounters(counters);
    if (recorded) {
        FSealInfo = record;
        FSealList.push_back(
            {SealListText(FSealInfo.sealIndex, FSealInfo.KeyName), recorded->getDict()});
    }
    return 0;
}

int TSignature::PrepareSeal(PDFDoc* document, int choice, int straddle, const std::string& ids,
                            int fingerprintVerified, const std::u16string& password) {
    SealRequest request;
    request.ids = ids;
    return prepareSeal(document, choice, straddle, std::move(request), fingerprintVerified,
                       password);
}

int TSignature::PrepareSealOnPages(PDFDoc* document, int choice, int straddle,
                                   const std::vector<int>& pages, int fingerprintVerified,
                                   const std::u16string& password) {
    SealRequest request;
    request.pages = pages;
    return prepareSeal(document, choice, straddle, std::move(request), fingerprintVerified,
                       password);
}

int TSignature::prepareSeal(PDFDoc* document, int choice, int straddle, SealRequest request,
                            int fingerprintVerified, const std::u16string& password) {
    // A seal that cannot be prepared leaves none to place.
    prepared_.reset();
    request.choice = choice;
    request.straddle = straddle != 0;
    request.pinChecked = fingerprintVerified != 0;
    request.password = password;
    request.keyLocation = KeyLocation();
    request.protect = options_.ProtectedDoc;
    request.creationTime = options_.ThirdTime;
    SealSources sources;
    sources.barcodes = FImageReady ? FImageComponent.get() : nullptr;
    sources.pen = FHandwriterReady ? FHandwriter.get() : nullptr;
    sources.penPostil = FHasFSHandWrite != 0;
    sources.penRaycode = FHasRaycode != 0;
    PreparedSeal seal;
    const int result =
        quillon::PrepareSeal(document, request, FSealInfo, keys_, sources, fingerprints_, &seal);
    if (result != 0) return result;
    // The prepared seal is the current record and picture until it is placed.
    FSealInfo = seal.record;
    FSealBitmap = seal.picture;
    prepared_ = std::move(seal);
    return 0;
}

int TSignature::PlaceSeal(PDFDoc* document, int pageNum, int anchor, int sign, double x, double y) {
    if (!keys_.ready()) return kTextNoSealModule;
    if (!prepared_ || !document || !document->isOk()) return -1;
    // The record of the seal being placed is the current one: the date
    // stamp drawn on its picture and its signing read it there.
    FSealInfo = prepared_->record;
    PlacingOptions options = placingOptions();
    options.recorded = [this](Annot* parent, const SealInfo& record,
                              const DocSealCounters& counters) {
        setDocCounters(counters);
        FSealInfo = record;
        FSealList.push_back({SealListText(record.sealIndex, record.KeyName), parent->getDict()});
    };
    if (sign && options_.AutoCertificate) {
        options.sign = [this, document](Annot* parent, const SealInfo&) {
            return SignPlacedSeal(document, parent);
        };
    }
    Annot* parent = nullptr;
    SealInfo written;
    const int result =
        quillon::PlaceSeal(document, *prepared_, pageNum, anchor, x, y, options, &parent, &written);
    // A seal that was not placed leaves the record as it was prepared; a
    // placed one stays prepared for the next position of a series.
    if (!parent) {
        FSealInfo = prepared_->record;
        return result;
    }
    FSealInfo = written;
    // What the seal vouches for, kept beside its record: a seal that is never
    // signed is still checked against edits in place (by accident; a forger
    // can write them anew, which a signature prevents).
    if (written.bProtectDoc) StoreDrawingDigests(document, parent, written);
    if (OnSealAdded) OnSealAdded(static_cast<int>(FSealList.size()) - 1);
    // The list holds the seals of one document: a seal placed in another
    // starts it afresh.
    const auto tick = static_cast<std::int32_t>(document->getLoadTick());
    if (FPlacedSealsDoc != tick) FPlacedSeals.clear();
    FPlacedSealsDoc = tick;
    FPlacedSeals.push_back(parent->getDict());
    return result;
}

int TSignature::PlacePostil(PDFDoc* document, int pageNum, double x, double y) {
    if (!FSealBitmap) return -1;
    return quillon::PlacePostil(document, *FSealBitmap, FSealInfo.Width, FSealInfo.Height, pageNum,
                                x, y, placingOptions());
}

}  // namespace quillon
