#include "document/poppler/PopplerDocument.h"

// clang-format off
#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <XRef.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>

#include "core/pdf/Object.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/poppler/LibraryObjects.h"

namespace quillon {

namespace {

// Names that a rasterising device keeps fonts under: a replaced font
// dictionary, descriptor or font program would otherwise be drawn as it was.
bool mayBeCachedByNumber(Object* obj) {
    Object* d = obj->isStream() ? obj->streamGetDict() : obj;
    if (!d || !d->isDict()) return false;
    Object* type = d->dictGetNF("Type");
    if (type->isNameNamed("Font") || type->isNameNamed("FontDescriptor")) return true;
    if (!obj->isStream()) return false;
    Object* subtype = d->dictGetNF("Subtype");
    return !d->dictGetNF("Length1")->isNull() || !d->dictGetNF("Length2")->isNull() ||
           !d->dictGetNF("Length3")->isNull() || subtype->isNameNamed("Type1C") ||
           subtype->isNameNamed("CIDFontType0C") || subtype->isNameNamed("OpenType");
}

}  // namespace

PopplerDocument::PopplerDocument(XRef* xref) : xref_(xref) {}

PopplerDocument::~PopplerDocument() {
    // The library's document goes before the bytes it reads.
    doc_.reset();
}

::XRef* PopplerDocument::libraryXRef() const {
    return doc_ ? doc_->getXRef() : nullptr;
}

bool PopplerDocument::refresh() {
    MutexLocker g(mutex_);
    if (!xref_ || failed_) return false;
    if (!doc_ && !open()) return false;
    handOver();
    return true;
}

std::string PopplerDocument::skeleton() {
    int root = 0;
    {
        std::lock_guard<XRef> hold(*xref_);
        Object* ref = xref_->getTrailerDict()->dictGetNF("Root");
        if (ref->isRef()) root = ref->getRefNum();
    }
    const int size = std::max(root + 1, 2);
    if (root <= 0) root = 1;
    std::string out = "%PDF-1.7\n";
    const size_t at = out.size();
    out += std::to_string(root) +
           " 0 obj\n<< /Type /Catalog /Pages << /Type /Pages /Kids [] /Count 0 >> >>\nendobj\n";
    const size_t table = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n";
    char line[32];
    for (int num = 0; num < size; ++num) {
        if (num == root)
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        else
            std::snprintf(line, sizeof line, "0000000000 %05d f \n", num == 0 ? 65535 : 0);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(root) +
           " 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return out;
}

bool PopplerDocument::open() {
    BaseStream* base = xref_->getBaseStream();
    const char* bytes = nullptr;
    size_t length = 0;
    if (base && base->getLength() > 0) {
        const int64_t n = base->getLength();
        bytes = reinterpret_cast<const char*>(base->getStartPointer());
        if (bytes) {
            length = static_cast<size_t>(n);
        } else {
            // A stream without a buffer is read once into our own copy.
            std::lock_guard<XRef> hold(*xref_);
            original_.resize(static_cast<size_t>(n));
            base->reset();
            int got = 0;
            base->readBlock(original_.data(), static_cast<int>(std::min<int64_t>(n, INT32_MAX)),
                            &got);
            original_.resize(static_cast<size_t>(std::max(got, 0)));
            bytes = original_.data();
            length = original_.size();
        }
    }
    // A file our reader had to repair (a section found away from where the
    // file says, objects off their offsets) may read otherwise, or not at
    // all, in the library's own reader: it is drawn from our reading, every
    // object handed over, so what is drawn is what every other command and
    // the seal check see.
    if (xref_->wasRepaired()) bytes = nullptr;
    if (bytes && length > 0 && openLibrary(bytes, length)) return true;
    skeleton_ = skeleton();
    handAll_ = true;
    if (openLibrary(skeleton_.data(), skeleton_.size())) return true;
    failed_ = true;
    return false;
}

bool PopplerDocument::openLibrary(const char* bytes, size_t length) {
    // The library reads the stored bytes with the password that opened ours;
    // the padded form opens them whichever password was typed.
    std::optional<GooString> password;
    if (const auto* handler =
            dynamic_cast<const StandardSecurityHandler*>(xref_->getSecurityHandler())) {
        if (const unsigned char* padded = handler->getPaddedUserPassword())
            password.emplace(reinterpret_cast<const char*>(padded), 32);
    }
    auto* stream = new ::MemStream(bytes, 0, static_cast<Goffset>(length), ::Object(::objNull));
    doc_ = std::make_unique<::PDFDoc>(stream, std::optional<GooString>(), password);
    if (!doc_->isOk()) {
        doc_.reset();
        return false;
    }
    ++opens_;
    syncedSerial_ = 0;
    return true;
}

void PopplerDocument::handOver() {
    ::XRef* lib = doc_->getXRef();
    std::lock_guard<XRef> hold(*xref_);
    const uint64_t serial = xref_->getChangeSerial();
    if (serial == syncedSerial_ && !handAll_) return;
    const int n = xref_->getNumEntries();
    for (int num = 1; num < n; ++num) {
        XRefEntry* e = xref_->findEntry(num);
        if (!e || (!handAll_ && e->changeSerial <= syncedSerial_)) continue;
        const int gen = e->type == 2 ? 0 : e->gen;
        const ::Ref ref{num, gen};
        const bool known = num < lib->getNumObjects() && lib->getEntry(num, false) &&
                           lib->getEntry(num, false)->type != xrefEntryFree;
        Object* obj = e->type == 0 ? Object::setNull(nullptr) : xref_->fetch(num);
        ++handedOver_;
        if (obj->isNull() || obj->isNone()) {
            // A freed entry reads as nothing in the library too.
            if (known) lib->add(ref, 0, false);
            continue;
        }
        if (known && mayBeCachedByNumber(obj)) ++fontEpoch_;
        ::Object value = libraryValue(lib, obj, xref_);
        if (!known) lib->add(ref, 0, true);
        lib->setModifiedObject(&value, ref);
    }
    handAll_ = false;
    syncedSerial_ = serial;
}

void PopplerDocument::countReadsOf(const std::vector<int>& streams) {
    if (!doc_) return;
    ::XRef* lib = doc_->getXRef();
    for (const int num : streams) {
        if (!counted_.insert(num).second) continue;
        XRefEntry* e = xref_->findEntry(num);
        // An object our model changed was handed over already, read through
        // the same counting stream.
        if (!e || e->type == 0 || e->changeSerial > 0) continue;
        const ::Ref ref{num, e->type == 2 ? 0 : e->gen};
        if (num >= lib->getNumObjects() || !lib->getEntry(num, false) ||
            lib->getEntry(num, false)->type == xrefEntryFree)
            continue;
        Object* obj = xref_->fetch(num);
        if (!obj->isStream() || mayBeCachedByNumber(obj)) continue;
        ::Object value = libraryValue(lib, obj, xref_);
        if (value.isStream()) lib->setModifiedObject(&value, ref);
    }
}

void PopplerDocument::prepareDevice(::OutputDev* out) {
    auto* splash = dynamic_cast<::SplashOutputDev*>(out);
    if (!splash || !doc_) return;
    auto it = startedDevices_.find(out);
    if (it != startedDevices_.end() && it->second == fontEpoch_) return;
    // The device's font cache is keyed by the library's references.
    splash->startDoc(doc_.get());
    startedDevices_[out] = fontEpoch_;
}

void PopplerDocument::forgetDevice(::OutputDev* out) {
    MutexLocker g(mutex_);
    startedDevices_.erase(out);
}

}  // namespace quillon
