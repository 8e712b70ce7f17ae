#include "document/poppler/PopplerDocument.h"

// clang-format off
#include <GlobalParams.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <SplashOutputDev.h>
#include <Annot.h>
#include <goo/GooString.h>
// clang-format on

#include <optional>

#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CMemWriter.h"

namespace quillon {

PopplerDocument::PopplerDocument(XRef* xref, const GString* password)
    : xref_(xref), password_(password ? new GString(password) : nullptr) {}

PopplerDocument::~PopplerDocument() {
    // The library's document goes before the bytes it reads.
    doc_.reset();
}

int PopplerDocument::getNumPages() {
    MutexLocker g(mutex_);
    return refresh() ? doc_->getNumPages() : 0;
}

bool PopplerDocument::refresh() {
    MutexLocker g(mutex_);
    if (!xref_) return false;
    if (doc_ && builtModCount_ == xref_->getModCount()) return doc_->isOk();
    return open();
}

bool PopplerDocument::open() {
    const int modCount = xref_->getModCount();
    BaseStream* base = xref_->getBaseStream();
    const unsigned char* bytes = nullptr;
    size_t length = 0;
    if (base) {
        const int64_t n = base->getLength();
        bytes = base->getStartPointer();
        if (n > 0 && !bytes) {
            // A stream without a buffer is read once into our own copy.
            if (original_.empty()) {
                original_.resize(static_cast<size_t>(n));
                base->reset();
                int got = 0;
                base->readBlock(original_.data(), static_cast<int>(std::min<int64_t>(n, INT32_MAX)),
                                &got);
                original_.resize(static_cast<size_t>(std::max(got, 0)));
            }
            bytes = reinterpret_cast<const unsigned char*>(original_.data());
            length = original_.size();
        } else if (n > 0) {
            length = static_cast<size_t>(n);
        }
    }
    std::string update;
    if (modCount != 0 || !bytes) {
        CMemWriter mem;
        bool written;
        if (bytes) {
            written = xref_->writeUpdateImage(&mem);
        } else {
            // A document with no bytes behind it is given whole.
            written = xref_->writeFullRewrite(&mem, 1.7) > 0;
        }
        mem.flush();
        if (!written || mem.hasFailed()) return false;
        update = mem.takeData();
    }
    // The old document goes before the bytes it reads are replaced.
    doc_.reset();
    image_.clear();
    if (update.empty()) {
        imageData_ = reinterpret_cast<const char*>(bytes);
        imageLength_ = length;
    } else if (!bytes) {
        image_ = std::move(update);
        imageData_ = image_.data();
        imageLength_ = image_.size();
    } else {
        image_.reserve(length + update.size() + 1);
        image_.append(reinterpret_cast<const char*>(bytes), length);
        // The update starts on a line of its own.
        if (length && bytes[length - 1] != '\n' && bytes[length - 1] != '\r' && update[0] != '\n' &&
            update[0] != '\r')
            image_ += '\n';
        image_ += update;
        imageData_ = image_.data();
        imageLength_ = image_.size();
    }
    if (!imageData_ || imageLength_ == 0) return false;
    auto* stream =
        new ::MemStream(imageData_, 0, static_cast<Goffset>(imageLength_), ::Object(::objNull));
    std::optional<GooString> pw;
    if (password_) pw.emplace(password_->getCString(), password_->getLength());
    doc_ = std::make_unique<::PDFDoc>(stream, pw, pw);
    builtModCount_ = modCount;
    ++generation_;
    ++rebuilds_;
    return doc_->isOk();
}

bool PopplerDocument::displayPageSlice(::OutputDev* out, int page, double hDPI, double vDPI,
                                       int rotate, bool useMediaBox, bool crop, bool printing,
                                       int sliceX, int sliceY, int sliceW, int sliceH,
                                       bool (*abortCheck)(void*), void* abortData,
                                       bool (*annotFilter)(void*, void*), void* annotData) {
    MutexLocker g(mutex_);
    if (!out || !refresh()) return false;
    if (page < 1 || page > doc_->getNumPages()) return false;
    if (auto* splash = dynamic_cast<::SplashOutputDev*>(out)) {
        // The device's font cache is keyed by the document's references, so
        // it is started again on each new image.
        auto it = startedDevices_.find(out);
        if (it == startedDevices_.end() || it->second != generation_) {
            splash->startDoc(doc_.get());
            startedDevices_[out] = generation_;
        }
    }
    auto filter = reinterpret_cast<bool (*)(::Annot*, void*)>(annotFilter);
    doc_->displayPageSlice(out, page, hDPI, vDPI, rotate, useMediaBox, crop, printing, sliceX,
                           sliceY, sliceW, sliceH, abortCheck, abortData, filter, annotData);
    return true;
}

void PopplerDocument::forgetDevice(::OutputDev* out) {
    MutexLocker g(mutex_);
    startedDevices_.erase(out);
}

}  // namespace quillon
