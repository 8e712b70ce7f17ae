#include "seals/SignatureFieldCheck.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

#include "core/base/GWideString.h"
#include "core/crypto/Sha1.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormWidget.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/CertInfoFunctions.h"

namespace quillon {

namespace {

constexpr size_t kSha1Bytes = 20;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The T of dict and of its Parent chain joined by '.', outermost first; a
// chain that loops or runs past the form's bound is cut there.
std::u16string partialNames(Object* dict) {
    std::vector<std::u16string> parts;
    std::unordered_set<const Object*> seen;
    for (int depth = 0; depth <= Form::kMaxDepth && dict->isDict() && seen.insert(dict).second;
         ++depth) {
        Object* t = dict->dictGet("T");
        if (t->isString()) {
            GWideString part;
            t->getString()->toWide(&part);
            parts.emplace_back(part.getCString(), static_cast<size_t>(part.getLength()));
        }
        dict = dict->dictGet("Parent");
    }
    std::u16string name;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!name.empty()) name += u'.';
        name += *it;
    }
    return name;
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

bool verifySha1Form(const std::vector<const char*>& pieces, const std::vector<size_t>& lengths,
                    const GString* message, CertInfo* info) {
    char content[kSha1Bytes];
    size_t size = sizeof content;
    if (!VerifySignedMessage(message->getCString(), static_cast<size_t>(message->getLength()),
                             content, &size, info) ||
        size != kSha1Bytes) {
        return false;
    }
    CSHA1 sha1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        sha1.Update(reinterpret_cast<const unsigned char*>(pieces[i]), lengths[i]);
    }
    sha1.Final();
    unsigned char digest[kSha1Bytes];
    return sha1.GetHash(digest, sizeof digest, false) &&
           std::memcmp(digest, content, kSha1Bytes) == 0;
}

}  // namespace

bool SignatureFieldCheck::rangesSound(std::span<const int64_t> range, int64_t fileSize) {
    if (range.empty() || range.size() % 2 != 0) return false;
    int64_t end = 0;
    for (size_t i = 0; i < range.size(); i += 2) {
        const int64_t offset = range[i];
        const int64_t length = range[i + 1];
        if (offset < end || length < 0 || __builtin_add_overflow(offset, length, &end)) {
            return false;
        }
    }
    return end <= fileSize;
}

bool SignatureFieldCheck::coversWholeFile(std::span<const int64_t> range, std::string_view file,
                                          std::string_view contents) {
    const int64_t size = static_cast<int64_t>(file.size());
    if (!rangesSound(range, size) || range[0] != 0 ||
        range[range.size() - 2] + range[range.size() - 1] != size) {
        return false;
    }
    // Exactly one gap between the ranges, and that the signature's string.
    int64_t holeStart = -1;
    int64_t holeEnd = -1;
    for (size_t i = 2; i < range.size(); i += 2) {
        const int64_t gapStart = range[i - 2] + range[i - 1];
        if (gapStart == range[i]) continue;
        if (holeStart >= 0) return false;
        holeStart = gapStart;
        holeEnd = range[i];
    }
    if (holeStart < 0 || holeEnd - holeStart < 2 || file[static_cast<size_t>(holeStart)] != '<' ||
        file[static_cast<size_t>(holeEnd - 1)] != '>') {
        return false;
    }
    const std::string_view hex = file.substr(static_cast<size_t>(holeStart + 1),
                                             static_cast<size_t>(holeEnd - holeStart - 2));
    // An odd last digit stands for its high half, as in any hex string.
    if ((hex.size() + 1) / 2 != contents.size()) return false;
    for (size_t i = 0; i < hex.size(); ++i) {
        const int digit = hexValue(hex[i]);
        if (digit < 0) return false;
        const unsigned char byte = static_cast<unsigned char>(contents[i / 2]);
        if (digit != (i % 2 == 0 ? byte >> 4 : byte & 0x0F)) return false;
    }
    return hex.size() % 2 == 0 || (static_cast<unsigned char>(contents.back()) & 0x0F) == 0;
}

FieldSignatureVerdict SignatureFieldCheck::verdict(const SignatureFieldState& state) {
    if (!state.rangesSound) return FieldSignatureVerdict::kRangesUnsound;
    if (!state.verified) return FieldSignatureVerdict::kNotVerified;
    if (!state.coversWholeFile) return FieldSignatureVerdict::kNotCoveringWholeFile;
    return FieldSignatureVerdict::kValid;
}

const char* SignatureFieldCheck::verdictText(FieldSignatureVerdict verdict) {
    switch (verdict) {
        case FieldSignatureVerdict::kValid:
            return "valid";
        case FieldSignatureVerdict::kRangesUnsound:
            return "not valid: byte ranges outside the file, out of order or overlapping";
        case FieldSignatureVerdict::kNotVerified:
            return "not valid: the signature does not hold over its byte ranges";
        case FieldSignatureVerdict::kNotCoveringWholeFile:
            return "not valid: not covering the whole file";
    }
    return "not valid";
}

std::vector<SignatureFieldState> SignatureFieldCheck::checkDocument(PDFDoc* doc) {
    std::vector<SignatureFieldState> out;
    Catalog* catalog = doc && doc->isOk() ? doc->getCatalog() : nullptr;
    XRef* xref = doc ? doc->getXRef() : nullptr;
    if (!catalog || !xref) return out;
    // The objects are read while the viewer may be drawing.
    std::lock_guard<XRef> hold(*xref);
    std::string copy;
    const std::string_view file = wholeFile(xref, &copy);

    std::unordered_set<const Object*> known;
    std::unordered_set<const Object*> listed;
    auto check = [&](Object* dict, std::u16string name) {
        const size_t before = out.size();
        checkSignature(dict, std::move(name), file, doc, &out);
        if (out.size() > before) listed.insert(Form::fieldLookup(dict, "V"));
    };

    // The form's tree, depth first; only a terminal field is a signature
    // (a parent's "V" is what its kids inherit, not one more signature).
    if (Form* form = catalog->getForm()) {
        std::vector<FormField*> stack;
        for (int i = form->getNumFields() - 1; i >= 0; --i) stack.push_back(form->getField(i));
        while (!stack.empty()) {
            FormField* field = stack.back();
            stack.pop_back();
            if (!field) continue;
            known.insert(field->getDict());
            for (int i = 0; i < field->getNumWidgets(); ++i) {
                if (FormWidget* widget = field->getWidget(i)) known.insert(widget->getDict());
            }
            for (int i = field->getNumChildren() - 1; i >= 0; --i) {
                stack.push_back(field->getChild(i));
            }
            if (field->getNumChildren() != 0 || field->getType() != FormField::kindSignature) {
                continue;
            }
            GWideString name;
            std::u16string text;
            if (field->getFullName(&name)) text.assign(name.getCString(), name.getLength());
            if (Form::fieldLookup(field->getDict(), "V")->isDict()) {
                check(field->getDict(), std::move(text));
                continue;
            }
            // Signed widgets under an unsigned field: each a field of its own,
            // its own name (if any) after the field's.
            for (int i = 0; i < field->getNumWidgets(); ++i) {
                FormWidget* widget = field->getWidget(i);
                Object* dict = widget ? widget->getDict() : nullptr;
                if (!dict || dict == field->getDict() || !dict->dictGet("V")->isDict()) continue;
                std::u16string widgetName = text;
                Object* t = dict->dictGet("T");
                if (t->isString()) {
                    GWideString part;
                    t->getString()->toWide(&part);
                    if (!widgetName.empty()) widgetName += u'.';
                    widgetName.append(part.getCString(), static_cast<size_t>(part.getLength()));
                }
                check(dict, std::move(widgetName));
            }
        }
    }

    // Signed widgets the form does not reach: a page's annotation that is
    // a field of its own (or of parents outside the form).
    for (int n = 1; n <= catalog->getNumPages(); ++n) {
        Page* page = catalog->getPage(n);
        Object* annots =
            page && page->getDict() ? page->getDict()->dictGet("Annots") : Object::setNull(nullptr);
        const int count = annots->isArray() ? annots->arrayLength() : 0;
        for (int i = 0; i < count; ++i) {
            Object* dict = annots->arrayGet(i);
            if (!dict->isDict() || !dict->dictGet("Subtype")->isNameNamed("Widget") ||
                !known.insert(dict).second || !Form::fieldLookup(dict, "FT")->isNameNamed("Sig") ||
                listed.count(Form::fieldLookup(dict, "V")) != 0) {
                continue;
            }
            check(dict, partialNames(dict));
        }
    }
    return out;
}

void SignatureFieldCheck::checkSignature(Object* fieldDict, std::u16string name,
                                         std::string_view file, PDFDoc* doc,
                                         std::vector<SignatureFieldState>* out) {
    Object* sig = Form::fieldLookup(fieldDict, "V");
    if (!sig->isDict()) return;
    ObjSlot contentsSlot, rangeSlot, subFilterSlot, timeSlot;
    Object* contents = sig->dictGet("Contents", contentsSlot.out());
    Object* byteRange = sig->dictGet("ByteRange", rangeSlot.out());
    Object* subFilter = sig->dictGet("SubFilter", subFilterSlot.out());
    if (!contents->isString() || !byteRange->isArray() || byteRange->arrayLength() < 2 ||
        byteRange->arrayLength() % 2 != 0 || !subFilter->isName()) {
        return;
    }
    SignatureFieldState state;
    for (int i = 0; i < byteRange->arrayLength(); ++i) {
        ObjSlot element;
        Object* n = byteRange->arrayGet(i, element.out());
        if (!n->isInt()) return;
        state.byteRange.push_back(n->getInt());
    }
    state.fieldName = std::move(name);
    state.subFilter = subFilter->getName();
    Object* when = sig->dictGet("M", timeSlot.out());
    DateRec date;
    if (when->isString() && when->getString()->parseDate(&date)) state.signingTime = date;

    const GString* message = contents->getString();
    state.rangesSound = rangesSound(state.byteRange, static_cast<int64_t>(file.size()));
    if (state.rangesSound) {
        std::vector<const char*> pieces;
        std::vector<size_t> lengths;
        for (size_t i = 0; i < state.byteRange.size(); i += 2) {
            pieces.push_back(file.data() + state.byteRange[i]);
            lengths.push_back(static_cast<size_t>(state.byteRange[i + 1]));
        }
        if (state.subFilter == "adbe.pkcs7.detached" || state.subFilter == "ETSI.CAdES.detached") {
            state.verified = VerifyDetachedSignature(static_cast<int>(pieces.size()), pieces.data(),
                                                     lengths.data(), message->getCString(),
                                                     static_cast<size_t>(message->getLength()),
                                                     &state.signer) == 1;
        } else if (state.subFilter == "adbe.pkcs7.sha1") {
            state.verified = verifySha1Form(pieces, lengths, message, &state.signer);
        }
        state.coversWholeFile = coversWholeFile(
            state.byteRange, file,
            std::string_view(message->getCString(), static_cast<size_t>(message->getLength())));
        XRef* xref = doc->getXRef();
        state.revisions = xref->getNumRevisions();
        state.revision =
            xref->getRevision(state.byteRange[state.byteRange.size() - 2] + state.byteRange.back());
    }
    // The signer is shown whether or not the signature holds.
    ReadSignerCertInfo(message->getCString(), static_cast<size_t>(message->getLength()),
                       &state.signer);
    out->push_back(std::move(state));
}

}  // namespace quillon
