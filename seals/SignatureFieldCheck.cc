#include "seals/SignatureFieldCheck.h"

#include <cstring>
#include <mutex>

#include "core/base/GWideString.h"
#include "core/crypto/Sha1.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/PDFDoc.h"
#include "seals/CertInfoFunctions.h"

namespace quillon {

namespace {

constexpr size_t kSha1Bytes = 20;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bytes of the document's file from its first byte (the signer counted
// from there, even when something precedes the header); copy receives them
// when the stream holds no buffer of its own.
std::string_view wholeFile(XRef* xref, std::string* copy) {
    BaseStream* base = xref ? xref->getBaseStream() : nullptr;
    if (!base) return {};
    const int64_t start = base->getStart();
    const int64_t length = base->getLength();
    if (start < 0 || length < 0) return {};
    if (const unsigned char* p = base->getStartPointer()) {
        return std::string_view(reinterpret_cast<const char*>(p - start),
                                static_cast<size_t>(start + length));
    }
    std::lock_guard<XRef> hold(*xref);
    base->setPos(0);
    char block[1 << 16];
    int got = 0;
    while (base->readBlock(block, static_cast<int>(sizeof block), &got) > 0 && got > 0) {
        copy->append(block, static_cast<size_t>(got));
    }
    base->reset();
    return *copy;
}

bool verifySha1Form(const std::string_view ranges[2], const GString* message, CertInfo* info) {
    char content[kSha1Bytes];
    size_t size = sizeof content;
    if (!VerifySignedMessage(message->getCString(), static_cast<size_t>(message->getLength()),
                             content, &size, info) ||
        size != kSha1Bytes) {
        return false;
    }
    CSHA1 sha1;
    for (int i = 0; i < 2; ++i) {
        sha1.Update(reinterpret_cast<const unsigned char*>(ranges[i].data()), ranges[i].size());
    }
    sha1.Final();
    unsigned char digest[kSha1Bytes];
    return sha1.GetHash(digest, sizeof digest, false) &&
           std::memcmp(digest, content, kSha1Bytes) == 0;
}

}  // namespace

bool SignatureFieldCheck::rangesSound(const int64_t range[4], int64_t fileSize) {
    for (int i = 0; i < 4; ++i) {
        if (range[i] < 0) return false;
    }
    int64_t end0 = 0;
    int64_t end1 = 0;
    if (__builtin_add_overflow(range[0], range[1], &end0) ||
        __builtin_add_overflow(range[2], range[3], &end1)) {
        return false;
    }
    return end0 <= range[2] && end1 <= fileSize;
}

bool SignatureFieldCheck::coversWholeFile(const int64_t range[4], std::string_view file) {
    const int64_t size = static_cast<int64_t>(file.size());
    if (!rangesSound(range, size) || range[0] != 0 || range[2] + range[3] != size) return false;
    const int64_t holeStart = range[1];
    const int64_t holeEnd = range[2];
    if (holeEnd - holeStart < 2 || file[static_cast<size_t>(holeStart)] != '<' ||
        file[static_cast<size_t>(holeEnd - 1)] != '>') {
        return false;
    }
    for (int64_t i = holeStart + 1; i < holeEnd - 1; ++i) {
        if (!isHexDigit(file[static_cast<size_t>(i)])) return false;
    }
    return true;
}

std::vector<SignatureFieldState> SignatureFieldCheck::checkDocument(PDFDoc* doc) {
    std::vector<SignatureFieldState> out;
    Form* form = doc && doc->isOk() && doc->getCatalog() ? doc->getCatalog()->getForm() : nullptr;
    if (!form) return out;
    std::string copy;
    const std::string_view file = wholeFile(doc->getXRef(), &copy);
    for (int i = 0; i < form->getNumFields(); ++i)
        checkField(form->getField(i), file, doc, &out, 0);
    return out;
}

void SignatureFieldCheck::checkField(FormField* field, std::string_view file, PDFDoc* doc,
                                     std::vector<SignatureFieldState>* out, int depth) {
    if (!field || depth > Form::kMaxDepth) return;
    checkSignature(field, file, doc, out);
    for (int i = 0; i < field->getNumChildren(); ++i) {
        checkField(field->getChild(i), file, doc, out, depth + 1);
    }
}

void SignatureFieldCheck::checkSignature(FormField* field, std::string_view file, PDFDoc* doc,
                                         std::vector<SignatureFieldState>* out) {
    if (field->getType() != FormField::kindSignature) return;
    Object* sig = Form::fieldLookup(field->getDict(), "V");
    if (!sig->isDict()) return;
    ObjSlot contentsSlot, rangeSlot, subFilterSlot, timeSlot;
    Object* contents = sig->dictGet("Contents", contentsSlot.out());
    Object* byteRange = sig->dictGet("ByteRange", rangeSlot.out());
    Object* subFilter = sig->dictGet("SubFilter", subFilterSlot.out());
    if (!contents->isString() || !byteRange->isArray() || byteRange->arrayLength() < 4 ||
        !subFilter->isName()) {
        return;
    }
    SignatureFieldState state;
    for (int i = 0; i < 4; ++i) {
        ObjSlot element;
        Object* n = byteRange->arrayGet(i, element.out());
        if (!n->isInt()) return;
        state.byteRange[i] = n->getInt();
    }
    GWideString name;
    if (field->getFullName(&name)) state.fieldName.assign(name.getCString(), name.getLength());
    state.subFilter = subFilter->getName();
    Object* when = sig->dictGet("M", timeSlot.out());
    DateRec date;
    if (when->isString() && when->getString()->parseDate(&date)) state.signingTime = date;

    const GString* message = contents->getString();
    state.rangesSound = rangesSound(state.byteRange, static_cast<int64_t>(file.size()));
    if (state.rangesSound) {
        const std::string_view ranges[2] = {file.substr(static_cast<size_t>(state.byteRange[0]),
                                                        static_cast<size_t>(state.byteRange[1])),
                                            file.substr(static_cast<size_t>(state.byteRange[2]),
                                                        static_cast<size_t>(state.byteRange[3]))};
        if (state.subFilter == "adbe.pkcs7.detached" || state.subFilter == "ETSI.CAdES.detached") {
            const char* pieces[2] = {ranges[0].data(), ranges[1].data()};
            const size_t lengths[2] = {ranges[0].size(), ranges[1].size()};
            state.verified = VerifyDetachedSignature(2, pieces, lengths, message->getCString(),
                                                     static_cast<size_t>(message->getLength()),
                                                     &state.signer) == 1;
        } else if (state.subFilter == "adbe.pkcs7.sha1") {
            state.verified = verifySha1Form(ranges, message, &state.signer);
        }
        state.coversWholeFile = coversWholeFile(state.byteRange, file);
        XRef* xref = doc->getXRef();
        state.revisions = xref->getNumRevisions();
        state.revision = xref->getRevision(state.byteRange[2] + state.byteRange[3]);
    }
    // The signer is shown whether or not the signature holds.
    ReadSignerCertInfo(message->getCString(), static_cast<size_t>(message->getLength()),
                       &state.signer);
    out->push_back(std::move(state));
}

}  // namespace quillon
