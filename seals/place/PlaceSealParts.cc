// Writing a prepared seal into the document as one or more annotations: the
// single seal and the slices of a straddle seal go through the same steps,
// so a straddle seal is written whole or not at all.

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/gfx/Picture.h"
#include "seals/place/SealPictureBytes.h"
#include "seals/place/SealPlacing.h"
#include "seals/place/SealWriting.h"
#include "seals/record/SealInfo.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

// The streams a digital signature leaves on the parent, which the other
// parts of a seal signed while it is placed refer to as well.
constexpr const char* kSignatureKeys[] = {"certSignMsg", "certContext", "certSignMsg6"};

// The pictures and forms of one distinct slice: the bisect form shows the
// same two parts on many pages and writes each part's form once.
struct SliceForms {
    std::string rgb, watermarkRgb;
    int watermarkW = 0, watermarkH = 0;
    Object* form = nullptr;
    Object* watermarkForm = nullptr;
};
using SliceKey = std::tuple<int, int, int, int>;  // from, to, turn, page rotation

SliceKey sliceKey(const SealPart& part) {
    return {part.from, part.to, part.turn, part.page->getRotate()};
}

}  // namespace

int PlaceSealParts(PDFDoc* document, SealInfo record, const Picture& picture,
                   const std::vector<SealPart>& parts, const Picture& watermark,
                   const PlacingOptions& options, Annot** placed, SealInfo* written) {
    *placed = nullptr;
    if (!document || parts.empty()) return -1;
    XRef* xref = document->getXRef();
    const int kind = record.typeSign;
    // Barcodes are opaque, but not over a print watermark, which they would
    // hide: with one, their white stays transparent like any seal's.
    const bool mask = (kind != kSealKindBarcode && kind != kSealKindRaycode) || !watermark.isNull();

    // Every picture is made before anything goes into the document: a seal
    // one of whose slices cannot be drawn is not placed at all.
    std::map<SliceKey, SliceForms> slices;
    for (const SealPart& part : parts) {
        auto [it, added] = slices.try_emplace(sliceKey(part));
        if (!added) continue;
        SliceForms& made = it->second;
        const int columns = part.to - part.from;
        const Picture slice = part.from == 0 && columns == picture.width()
                                  ? picture
                                  : picture.copied(part.from, 0, columns, picture.height());
        const bool drawn = !slice.isNull() && options.drawPicture(slice, part.turn, &made.rgb);
        if (!drawn || made.rgb.empty()) return kTextSealPictureFailed;
        if (watermark.isNull()) continue;
        // The watermark, in points, is cut at the same share of its width.
        const long long wide = watermark.width();
        const int wFrom = static_cast<int>(wide * part.from / picture.width());
        const int wTo = static_cast<int>(wide * part.to / picture.width());
        const Picture mark = watermark.copied(wFrom, 0, wTo - wFrom, watermark.height());
        const bool across = part.turn == 90 || part.turn == 270;
        if (!mark.isNull() && BitmapToRGB(mark, part.turn, &made.watermarkRgb)) {
            made.watermarkW = across ? mark.height() : mark.width();
            made.watermarkH = across ? mark.width() : mark.height();
        }
    }
    for (const SealPart& part : parts) {
        SliceForms& made = slices[sliceKey(part)];
        if (made.form) continue;
        made.form = SealPictureForm(xref, made.rgb, part.pixelW, part.pixelH,
                                    part.page->getRotate(), mask, false);
        if (!made.form) return kTextSealPictureFailed;
        // A watermark that cannot be made leaves the part without one.
        if (!made.watermarkRgb.empty())
            made.watermarkForm =
                SealPictureForm(xref, made.watermarkRgb, made.watermarkW, made.watermarkH,
                                part.page->getRotate(), true, false);
    }

    std::vector<Annot*> annots;
    for (const SealPart& part : parts) {
        Annot* annot = part.page->getAnnots()->createAnnot(kSealAnnotSubtype, part.x1, part.y1,
                                                           part.x1 + part.w, part.y1 + part.h);
        if (!annot) {
            for (size_t i = annots.size(); i-- > 0;)
                parts[i].page->getAnnots()->removeAnnot(annots[i]);
            return kTextSealPictureFailed;
        }
        const SliceForms& made = slices[sliceKey(part)];
        InstallSealAppearance(annot, made.form, options.whiteBackground);
        if (made.watermarkForm) annot->setWatermarkAppearance(made.watermarkForm);
        annots.push_back(annot);
    }

    // The parent holds the record, with its own part's size.
    const SealInfo whole = record;
    const SealPart& first = parts.front();
    Annot* parent = annots.front();
    record.Width = static_cast<float>(first.w);
    record.Height = static_cast<float>(first.h);
    record.actWidth = first.pixelW;
    record.actHeight = first.pixelH;
    DocSealCounters counters;
    LoadDocSealCounters(document, &counters);
    record.sealIndex = counters.sealNum;
    WriteSealRecord(document, parent, record, options.fingerprints);
    counters.sealNum += 1;
    SaveDocSealCounters(document, counters, options.fingerprints);
    Object* childList =
        parent->getDict()->dictSet("ChildList", Object::makeArray(nullptr, false, xref));
    if (options.recorded) options.recorded(parent, record, counters);
    // Signed while it is placed: the parts copy the parent's signature
    // streams afterwards.
    const bool signing = static_cast<bool>(options.sign);
    const int result = signing ? options.sign(parent, record) : 0;

    // Every other part names the parent's page and annotation, and the
    // parent lists each part's page and annotation.
    for (size_t i = 1; i < annots.size(); ++i) {
        Object* dict = annots[i]->getDict();
        if (signing)
            for (const char* key : kSignatureKeys) {
                ObjSlot stream;
                parent->getDict()->dictGet(key, stream.out());
                if (stream->isStream() && stream->isIndirect()) dict->dictSet(key, stream.get());
            }
        childList->arrayInsert(parts[i].page->getDict());
        childList->arrayInsert(dict);
        dict->dictSet("P", first.page->getDict());
        dict->dictSet("Parent", parent->getDict());
    }
    Page* drawn = nullptr;
    for (const SealPart& part : parts)
        if (part.page != drawn && part.page) (drawn = part.page)->notifyChanged();

    record.Width = whole.Width;
    record.Height = whole.Height;
    record.actWidth = whole.actWidth;
    record.actHeight = whole.actHeight;
    *written = std::move(record);
    *placed = parent;
    return result;
}

}  // namespace quillon
