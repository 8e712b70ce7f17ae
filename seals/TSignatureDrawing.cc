// What a seal vouches for, as the seal object computes and keeps it: the
// digests of its protected pages' drawing and of the document's actions (see
// SealDrawing), made when the seal is placed and when it is signed.

#include <algorithm>
#include <string>
#include <string_view>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "seals/SealDrawing.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// The stored text is a few lines a protected page (its digest and its
// place): a longer one is no such text.
constexpr size_t kMaxStoredText = 128 + 96 * (SealDrawing::kMaxListedPages + 4);
// Texts longer than this are stored compressed.
constexpr size_t kCompressedFrom = 1024;

}  // namespace

SealDrawingDigests TSignature::DrawingDigests(PDFDoc* document, Annot* seal,
                                              const SealInfo& record) {
    Annot* holder = SealOf(seal);
    XRef* xref = document && document->isOk() ? document->getXRef() : nullptr;
    if (!holder || !xref || !holder->getDict()) return {};
    // The objects never edited are read from the file's bytes too, for the
    // generations their references are written with.
    BaseStream* base = xref->getBaseStream();
    const unsigned char* bytes = base ? base->getStartPointer() : nullptr;
    const std::string_view file =
        bytes ? std::string_view(reinterpret_cast<const char*>(bytes),
                                 static_cast<size_t>(std::max<int64_t>(base->getLength(), 0)))
              : std::string_view();
    SealDrawing drawing(xref, file);
    return drawing.digests(holder->getDict()->getObjNum(), record);
}

bool TSignature::StoreDrawingDigests(PDFDoc* document, Annot* seal, const SealInfo& record) {
    Annot* holder = SealOf(seal);
    if (!document || !holder || !holder->getDict()) return false;
    const SealDrawingDigests digests = DrawingDigests(document, holder, record);
    if (!digests.ok()) return false;
    ObjSlot info;
    holder->getDict()->dictGet("Info", info.out());
    if (!info->isDict()) return false;
    const int modCount = document->getModCount();
    // A long list (a page a line) is compressed.
    const std::string text = SealDrawing::StoredText(digests);
    XRef* xref = document->getXRef();
    Object* dict = Object::makeDict(nullptr, false, xref);
    Stream* data = xref->makeStream(text.data(), static_cast<int>(text.size()), &dict,
                                    text.size() > kCompressedFrom ? 7 : 0);
    if (!data) {
        Object::dispose(&dict);
        return false;
    }
    Object* stream = Object::makeStream(nullptr, data, true, xref);
    if (!stream || !info->dictSet(SealDrawing::kInfoKey, stream)) return false;
    // Beside a seal's record: no fingerprint reads it.
    RekeyFingerprintCache(document, modCount);
    return true;
}

bool TSignature::StoredDrawingDigests(Annot* seal, SealDrawingDigests* digests) {
    Annot* holder = SealOf(seal);
    *digests = {};
    if (!holder || !holder->getDict()) return false;
    ObjSlot info, stored;
    holder->getDict()->dictGet("Info", info.out());
    if (!info->isDict()) return false;
    info->dictGet(SealDrawing::kInfoKey, stored.out());
    std::string_view text;
    if (stored->isString() && stored->getString()) {
        text = std::string_view(stored->getString()->getCString(),
                                static_cast<size_t>(stored->getString()->getLength()));
    } else if (stored->isStream() && stored->getStream()) {
        // Read straight into room for one byte more than a record may keep,
        // kept for the next seal: a seal over a thousand pages keeps some
        // seventy kilobytes here, and every seal of a document is read.
        thread_local std::string room;
        room.resize(kMaxStoredText + 1);
        Stream* s = stored->getStream();
        s->reset();
        size_t used = 0;
        for (int n;
             used < room.size() &&
             (n = s->readBlock(room.data() + used, static_cast<int>(room.size() - used))) > 0;)
            used += static_cast<size_t>(n);
        text = std::string_view(room.data(), used);
    }
    return text.size() <= kMaxStoredText && SealDrawing::ParseStoredText(text, digests);
}

}  // namespace quillon
