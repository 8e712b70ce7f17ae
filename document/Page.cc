#include "document/Page.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/crypto/Md5.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "platform/ForkHandler.h"
#include "platform/RandomBytes.h"

namespace quillon {
namespace {

// "Parent" links come from the file: a chain longer than this, or one that
// comes back to a node already seen, ends the inherited lookup.
constexpr int kMaxParentHops = 1024;

// An entry a page reads: on the page alone, or inherited (the value on the
// page or its nearest ancestor through "Parent" where it has the wanted kind;
// objNone takes the page's own value of any kind).
struct AttrKey {
    const char* name;
    ObjType wanted;
    bool inherited;
};

// Looks every key up along one walk of the Parent chain, reading each node's
// entries once, as looking each key up on its own (the first entry of a name
// in a dictionary counts) would give. found[i] is null for a key not found;
// count is at most 32.
// The chain comes from the file: it ends after maxNodes nodes or where it
// comes back to a node already walked; the usual short chain is kept in
// place, without a heap allocation. A walk that starts above the page
// (startIsPage false) reads the inherited keys alone.
// With a parent cache (pages made in a row, keys always the same list), what
// the page's parent and its ancestors give is read once for the pages of
// that parent: the walk from the parent is the same for each of them, and a
// page met again on it adds nothing the page's own entries do not already
// give.
void findAttrs(Object* start, const AttrKey* keys, int count, Object** found,
               int maxNodes = kMaxParentHops, bool startIsPage = true,
               Retained<Object>* cachedParent = nullptr, Object** cachedFound = nullptr) {
    constexpr int kInPlace = 8;
    Object* inPlace[kInPlace];
    std::vector<Object*> more;
    int walked = 0;
    auto seen = [&](const Object* node) {
        for (int i = 0; i < walked; ++i)
            if ((i < kInPlace ? inPlace[i] : more[static_cast<size_t>(i - kInPlace)]) == node)
                return true;
        return false;
    };
    int missing = 0;
    // The keys by the first letter of their names, so that an entry is
    // compared with the keys that begin as it does, not with every key.
    constexpr uint8_t kNoKey = 0xff;
    uint8_t firstWith[64];
    uint8_t nextWith[32];
    std::memset(firstWith, kNoKey, sizeof firstWith);
    for (int k = count - 1; k >= 0; --k) {
        found[k] = nullptr;
        if (keys[k].inherited) ++missing;
        uint8_t& first = firstWith[keys[k].name[0] & 63];
        nextWith[k] = first;
        first = static_cast<uint8_t>(k);
    }
    for (Object* node = start; node && node->isDict() && walked < maxNodes;) {
        if (seen(node)) break;
        if (walked < kInPlace)
            inPlace[walked] = node;
        else
            more.push_back(node);
        const bool onPage = walked++ == 0 && startIsPage;
        Object* parent = nullptr;
        bool parentMet = false;
        uint32_t met = 0;  // keys whose first entry on this node was read
        const int length = node->dictLength();
        for (int i = 0; i < length; ++i) {
            const char* name = node->dictGetKey(i);
            if (!name) continue;
            if (!parentMet && name[0] == 'P' && std::strcmp(name, "Parent") == 0) {
                parentMet = true;
                parent = node->dictGetVal(i);
                continue;
            }
            for (int k = firstWith[name[0] & 63]; k != kNoKey; k = nextWith[k]) {
                const AttrKey& key = keys[k];
                // Equal first letters leave name[1] readable.
                if (key.name[0] != name[0] || key.name[1] != name[1] ||
                    std::strcmp(key.name, name) != 0)
                    continue;
                if ((met >> k) & 1 || found[k] || (!onPage && !key.inherited)) break;
                met |= uint32_t{1} << k;
                Object* value = node->dictGetVal(i);
                if (key.wanted == objNone || value->getType() == key.wanted) {
                    found[k] = value;
                    if (key.inherited) --missing;
                }
                break;
            }
        }
        if (missing == 0) break;
        if (onPage && cachedParent && parent && parent != start && parent->isDict()) {
            if (cachedParent->get() != parent) {
                findAttrs(parent, keys, count, cachedFound, maxNodes - 1, false);
                *cachedParent = Retained<Object>(parent);
            }
            for (int k = 0; k < count; ++k)
                if (keys[k].inherited && !found[k]) found[k] = cachedFound[k];
            break;
        }
        node = parent;
    }
}

// The system's random bytes for new page IDs, read a block at a time: one
// read serves 256 IDs instead of a system call each (a system call costs a
// microsecond or more on a virtual machine, and IDs come by the thousand).
// Every byte is handed out once and wiped as it goes. Each thread has its own
// block (documents open on several threads make IDs at once), and a forked
// child drops the block it inherited, so that two processes never hand out
// the same bytes.
struct RandomBlock {
    unsigned char bytes[4096];
    size_t used = sizeof bytes;
};
thread_local RandomBlock tRandomBlock;

void dropRandomBlock() {
    std::memset(tRandomBlock.bytes, 0, sizeof tRandomBlock.bytes);
    tRandomBlock.used = sizeof tRandomBlock.bytes;
}

bool takeRandomBytes(unsigned char* out, size_t n) {
    // Without the fork handler every ID reads the system on its own.
    static const bool forkSafe = runInChildAfterFork(dropRandomBlock);
    RandomBlock& block = tRandomBlock;
    if (!forkSafe || n > sizeof block.bytes) return randomBytes(out, n);
    if (sizeof block.bytes - block.used < n) {
        if (!randomBytes(block.bytes, sizeof block.bytes)) return false;
        block.used = 0;
    }
    std::memcpy(out, block.bytes + block.used, n);
    std::memset(block.bytes + block.used, 0, n);
    block.used += n;
    return true;
}

// A new random (version 4) GUID in its registry text form,
// "{XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX}" (the third group in lower case);
// false when the system has no random bytes to give. Written by hand: every
// page without an ID takes one, and printf's format parsing was half of it.
bool makeGuidText(char* out, size_t outSize) {
    constexpr size_t kGuidTextSize = 39;  // with the closing NUL
    if (outSize < kGuidTextSize) return false;
    unsigned char b[16];
    if (!takeRandomBytes(b, sizeof b)) return false;
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static constexpr char kUpper[] = "0123456789ABCDEF";
    static constexpr char kLower[] = "0123456789abcdef";
    char* p = out;
    *p++ = '{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
        const char* digits = (i == 6 || i == 7) ? kLower : kUpper;
        *p++ = digits[b[i] >> 4];
        *p++ = digits[b[i] & 0x0F];
    }
    *p++ = '}';
    *p = '\0';
    return true;
}

void makeTimeText(char* out, size_t outSize) {
    DateRec now;
    getLocalDate(&now);
    std::snprintf(out, outSize, "%4d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
}

}  // namespace

Page::Page(XRef* xref, int num, Object* pageRef, Object* pageDict, Catalog* catalog,
           PageParentAttrs* parentAttrs)
    : xref_(xref),
      num_(num),
      pageDict_(pageDict ? pageDict : (pageRef ? pageRef->fetch(xref) : Object::setNull(nullptr))),
      pageRef_(pageRef ? pageRef : Object::setNull(nullptr)),
      catalog_(catalog) {
    initAttrs(parentAttrs);
}

Page::~Page() {
    // What the PDF library made for the page goes first; the lock last.
    libraryData_.reset();
}

// ---- Attributes ------------------------------------------------------------

Object* Page::lookupInherited(const char* key, ObjType wanted) const {
    const AttrKey wantedKey{key, wanted, true};
    Object* found = nullptr;
    findAttrs(pageDict_.get(), &wantedKey, 1, &found);
    return found;
}

bool Page::readBox(Object* array, PDFRectangle* box) {
    if (!array || !array->isArray() || array->arrayLength() != 4) return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        Object* n = array->arrayGet(i);
        if (!n->isNum()) return false;
        v[i] = n->getNum();
    }
    box->x1 = v[0] < v[2] ? v[0] : v[2];
    box->x2 = v[0] < v[2] ? v[2] : v[0];
    box->y1 = v[1] < v[3] ? v[1] : v[3];
    box->y2 = v[1] < v[3] ? v[3] : v[1];
    return true;
}

void Page::clipBox(PDFRectangle* box) const {
    auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); };
    box->x1 = clamp(box->x1, mediaBox_.x1, mediaBox_.x2);
    box->x2 = clamp(box->x2, mediaBox_.x1, mediaBox_.x2);
    box->y1 = clamp(box->y1, mediaBox_.y1, mediaBox_.y2);
    box->y2 = clamp(box->y2, mediaBox_.y1, mediaBox_.y2);
}

void Page::initAttrs(PageParentAttrs* parentAttrs) {
    mediaBox_ = PDFRectangle{0, 0, 612, 792};
    rotate_ = 0;

    enum {
        kMedia,
        kCrop,
        kBleed,
        kTrim,
        kArt,
        kRotate,
        kLastModified,
        kBoxColorInfo,
        kGroup,
        kMetadata,
        kPieceInfo,
        kSeparationInfo,
        kKeys
    };
    static const AttrKey kKeyList[kKeys] = {
        {"MediaBox", objArray, true},     {"CropBox", objArray, true},
        {"BleedBox", objArray, true},     {"TrimBox", objArray, true},
        {"ArtBox", objArray, true},       {"Rotate", objInt, true},
        {"LastModified", objNone, false}, {"BoxColorInfo", objNone, false},
        {"Group", objNone, false},        {"Metadata", objNone, false},
        {"PieceInfo", objNone, false},    {"SeparationInfo", objNone, false},
    };
    static_assert(kKeys <= PageParentAttrs::kKeys);
    Object* found[kKeys];
    if (parentAttrs)
        findAttrs(pageDict_.get(), kKeyList, kKeys, found, kMaxParentHops, true,
                  &parentAttrs->parent_, parentAttrs->found_);
    else
        findAttrs(pageDict_.get(), kKeyList, kKeys, found);

    readBox(found[kMedia], &mediaBox_);

    // Without a readable CropBox the page shows its whole media box.
    cropBox_ = mediaBox_;
    if (Object* crop = found[kCrop]) {
        haveCropBox_ = true;
        readBox(crop, &cropBox_);
    }

    clipBox(&cropBox_);

    if (Object* rotate = found[kRotate]) {
        rotate_ = rotate->getInt() % 360;
        if (rotate_ < 0) rotate_ += 360;
    }

    // Without a box of its own, the bleed, trim and art boxes are the
    // (clipped) crop box; without its own entries a page keeps nothing more.
    bool rare = false;
    for (int k : {kBleed, kTrim, kArt, kLastModified, kBoxColorInfo, kGroup, kMetadata, kPieceInfo,
                  kSeparationInfo})
        rare = rare || found[k];
    if (!rare) return;
    rare_ = std::make_unique<RareAttrs>();
    rare_->bleedBox = rare_->trimBox = rare_->artBox = cropBox_;
    readBox(found[kBleed], &rare_->bleedBox);
    readBox(found[kTrim], &rare_->trimBox);
    readBox(found[kArt], &rare_->artBox);
    clipBox(&rare_->bleedBox);
    clipBox(&rare_->trimBox);
    clipBox(&rare_->artBox);

    // The page's own entries, the shared null when absent.
    auto own = [&](int k) {
        return Retained<Object>(found[k] ? found[k] : Object::setNull(nullptr));
    };
    rare_->lastModified = own(kLastModified);
    rare_->boxColorInfo = own(kBoxColorInfo);
    rare_->group = own(kGroup);
    rare_->metadata = own(kMetadata);
    rare_->pieceInfo = own(kPieceInfo);
    rare_->separationInfo = own(kSeparationInfo);
}

void Page::readContentsAndResources() const {
    if (contentsRead_.load(std::memory_order_acquire)) return;
    // The render thread and the main thread may ask at once. Reading fetches
    // under the table's lock anyway, and a thread holding it may ask (page
    // lock first, table second), so the table's lock guards the first read.
    XRef* table = xref_ ? xref_ : pageDict_->getXRef();
    std::unique_lock<XRef> holdTable;
    std::unique_lock<Mutex> holdOwn;
    if (table)
        holdTable = std::unique_lock<XRef>(*table);
    else
        holdOwn = std::unique_lock<Mutex>(mutex_);
    if (contentsRead_.load(std::memory_order_relaxed)) return;
    Object* resources = lookupInherited("Resources", objDict);
    resources_ = Retained<Object>(resources ? resources : Object::setNull(nullptr));
    contents_ = Retained<Object>(pageDict_->dictGet("Contents"));
    contentsRead_.store(true, std::memory_order_release);
}

Object* Page::getResourceDict() const {
    readContentsAndResources();
    return resources_.get();
}

Object* Page::getContents() const {
    readContentsAndResources();
    return contents_.get();
}

void Page::getDefaultCTM(double* ctm, double hDPI, double vDPI, int rotate, bool useMediaBox,
                         bool upsideDown) const {
    rotate = (rotate % 360 + rotate_) % 360;
    if (rotate < 0) rotate += 360;
    const PDFRectangle& b = useMediaBox ? mediaBox_ : cropBox_;
    const double kx = hDPI / 72.0;
    const double ky = vDPI / 72.0;
    // The box's corners land on the device rectangle from (0, 0) on, turned
    // clockwise by the rotation; upside down the device's y grows downwards.
    switch (rotate) {
        case 90:
            ctm[0] = 0;
            ctm[1] = upsideDown ? ky : -ky;
            ctm[2] = kx;
            ctm[3] = 0;
            ctm[4] = -kx * b.y1;
            ctm[5] = ky * (upsideDown ? -b.x1 : b.x2);
            break;
        case 180:
            ctm[0] = -kx;
            ctm[1] = 0;
            ctm[2] = 0;
            ctm[3] = upsideDown ? ky : -ky;
            ctm[4] = kx * b.x2;
            ctm[5] = ky * (upsideDown ? -b.y1 : b.y2);
            break;
        case 270:
            ctm[0] = 0;
            ctm[1] = upsideDown ? -ky : ky;
            ctm[2] = -kx;
            ctm[3] = 0;
            ctm[4] = kx * b.y2;
            ctm[5] = ky * (upsideDown ? b.x2 : -b.x1);
            break;
        default:
            ctm[0] = kx;
            ctm[1] = 0;
            ctm[2] = 0;
            ctm[3] = upsideDown ? -ky : ky;
            ctm[4] = -kx * b.x1;
            ctm[5] = ky * (upsideDown ? b.y2 : -b.y1);
            break;
    }
}

// ---- Page ID -----------------------------------------------------------------

const GString* Page::peekPageID() {
    std::lock_guard<Page> hold(*this);
    Object* dict = pageDict_.get();
    if (GString* id = dict->dictGet("ID")->getString()) return id;
    return !dict->isDict() && detachedId_ ? detachedId_.get() : nullptr;
}

const GString* Page::getPageID() {
    // Two threads asking at once must not give the page two identities.
    std::lock_guard<Page> hold(*this);
    Object* dict = pageDict_.get();
    if (GString* id = dict->dictGet("ID")->getString()) return id;
    if (!dict->isDict() && detachedId_) return detachedId_.get();

    char text[64];
    if (!makeGuidText(text, sizeof text)) makeTimeText(text, sizeof text);
    unsigned char digest[25];
    md5Digest(reinterpret_cast<const unsigned char*>(text), std::strlen(text), digest,
              sizeof digest);

    if (!dict->isDict()) {
        detachedId_ = std::make_unique<GString>(reinterpret_cast<const char*>(digest), 24, 1);
        return detachedId_.get();
    }
    Object* value =
        Object::makeString(nullptr, new GString(reinterpret_cast<const char*>(digest), 24, 1));
    Object* stored = dict->dictSet("ID", value);
    if (!stored) {
        Object::dispose(&value);
        return nullptr;
    }
    return stored->getString();
}

void Page::setPageID(const GString* text) {
    if (!text) return;
    std::lock_guard<Page> hold(*this);
    Object* dict = pageDict_.get();
    if (!dict->isDict()) {
        detachedId_ = std::make_unique<GString>(text->getCString(), text->getLength(), 0);
        return;
    }
    Object* value =
        Object::makeString(nullptr, new GString(text->getCString(), text->getLength(), 0));
    if (!dict->dictSet("ID", value)) Object::dispose(&value);
}

// ---- State -------------------------------------------------------------------

void Page::setReadable(bool readable) {
    std::lock_guard<Page> hold(*this);
    readable_ = readable;
}

Object* Page::findFontResource(const char* name) const {
    Object* font = pageDict_->dictGet("Resources")->dictGet("Font")->dictGet(name);
    return font->isDict() ? font : Object::setNull(nullptr);
}

void Page::notifyChanged() {
    if (catalog_) catalog_->pageChanged(num_);
    if (!xref_) return;
    if (TPDFViewer* viewer = xref_->getViewer()) viewer->PageContentChanged(num_);
}

Annots* Page::getAnnots() {
    // The render thread asks while it draws, an editor while it edits; the
    // list is read once, under the table's lock, whoever asks first.
    if (!xref_) return nullptr;
    std::lock_guard<XRef> hold(*xref_);
    if (!annots_) annots_ = std::make_unique<Annots>(this);
    return annots_.get();
}

void Page::setLibraryData(std::unique_ptr<PageLibraryData> data) {
    libraryData_ = std::move(data);
}

}  // namespace quillon
