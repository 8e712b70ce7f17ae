/*
 * For each signed signature field of an open document, gathers the bytes its "ByteRange" names
 * from the file and has PdfSignatureCheck check its "Contents" over them by sub-filter. It also
 * records whether the ranges are sound, how much of the file they cover and in which revision of
 * the file's bytes they end. checkDocument locks the XRef, reads the file once, finds where each
 * revision ends, then walks the form's field tree and after it every page's widget annotations,
 * passing each signature dictionary to checkSignature, which appends one SignatureFieldState. The
 * sets `known` and `listed` are shared by the two walks, so a field the form reached is not listed
 * again from a page. verdict and the text functions turn a finished state into words.
 */
#include "seals/SignatureFieldCheck.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormWidget.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/sealkit/PdfSignatureCheck.h"
#include "seals/CertInfoFunctions.h"
#include "seals/FileRevisions.h"

namespace quillon {

namespace {

// The value of one hex digit of either case; -1 for any other character, which makes onlyOwnHole
// fail, so white space inside the hex string is not accepted.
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
    // Stops past Form::kMaxDepth levels, at a Parent that is no dictionary, or at a dictionary
    // already seen. Example: a widget with T "sig" whose Parent has T "form" gives parts {"sig",
    // "form"}.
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
    // Read backwards so the outermost name comes first ("form.sig"); a level without a string T
    // adds no part and no extra dot.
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
    // The pointer is at the stream's start, so stepping back by start reaches the file's byte 0.
    // Example: start 10, length 990 gives a view of 1000 bytes.
    if (const unsigned char* p = base->getStartPointer()) {
        return std::string_view(reinterpret_cast<const char*>(p - start),
                                static_cast<size_t>(start + length));
    }
    std::lock_guard<XRef> hold(*xref);
    // Reads from byte 0, not from the stream's start, so the offsets in "ByteRange" index these
    // bytes directly.
    base->setPos(0);
    char block[1 << 16];
    int got = 0;
    while (base->readBlock(block, static_cast<int>(sizeof block), &got) > 0 && got > 0) {
        copy->append(block, static_cast<size_t>(got));
    }
    base->reset();
    return *copy;
}

}  // namespace

// A range may begin exactly where the one before ends, but not before it; the end is carried in
// end, and an offset plus length that overflows fails. Example: {0, 100, 150, 50} in a 200-byte
// file is sound; {0, 100, 90, 20} is not, since 90 < 100.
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

bool SignatureFieldCheck::onlyOwnHole(std::span<const int64_t> range, std::string_view file,
                                      std::string_view contents) {
    // The first range must start at the file's first byte.
    if (!rangesSound(range, static_cast<int64_t>(file.size())) || range[0] != 0) return false;
    // Exactly one gap between the ranges, and that the signature's string.
    int64_t holeStart = -1;
    int64_t holeEnd = -1;
    // Ranges that touch leave no gap and are passed over; a second real gap fails. Example: {0,
    // 100, 150, 50} gives the hole 100 to 150. With a single pair the loop does not run, no hole
    // is found and the answer is false.
    for (size_t i = 2; i < range.size(); i += 2) {
        const int64_t gapStart = range[i - 2] + range[i - 1];
        if (gapStart == range[i]) continue;
        if (holeStart >= 0) return false;
        holeStart = gapStart;
        holeEnd = range[i];
    }
    // The hole must hold at least the two brackets, "<" first and ">" last.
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
        // An even index holds a byte's high half, an odd index its low half.
        if (digit != (i % 2 == 0 ? byte >> 4 : byte & 0x0F)) return false;
    }
    // With an odd count the last byte's low half had no digit, so it must be zero.
    return hex.size() % 2 == 0 || (static_cast<unsigned char>(contents.back()) & 0x0F) == 0;
}

bool SignatureFieldCheck::coversWholeFile(std::span<const int64_t> range, std::string_view file,
                                          std::string_view contents) {
    // On top of onlyOwnHole, the last range must end at the file's last byte.
    return onlyOwnHole(range, file, contents) &&
           range[range.size() - 2] + range[range.size() - 1] == static_cast<int64_t>(file.size());
}

FieldSignatureVerdict SignatureFieldCheck::verdict(const SignatureFieldState& state) {
    // Checked in this order, so the first fault that applies decides.
    if (!state.rangesSound) return FieldSignatureVerdict::kRangesUnsound;
    if (state.integrity == SignatureFieldState::Integrity::kBroken) {
        return FieldSignatureVerdict::kNotVerified;
    }
    // Also reached when the sub-filter is not one the check reads, as integrity then stays
    // kNotChecked.
    if (state.integrity != SignatureFieldState::Integrity::kHolds) {
        return FieldSignatureVerdict::kNotChecked;
    }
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
        case FieldSignatureVerdict::kNotChecked:
            return "not checked: whether the signature holds over its byte ranges is not known";
        case FieldSignatureVerdict::kNotCoveringWholeFile:
            return "not valid: not covering the whole file";
    }
    return "not valid";
}

std::string SignatureFieldCheck::signatureText(const SignatureFieldState& state) {
    switch (state.integrity) {
        case SignatureFieldState::Integrity::kHolds:
            return "valid";
        case SignatureFieldState::Integrity::kBroken:
            return "does not hold: " + state.integrityReason;
        case SignatureFieldState::Integrity::kNotChecked:
            break;
    }
    return "not checked: " + state.integrityReason;
}

std::string SignatureFieldCheck::coverageText(const SignatureFieldState& state) {
    if (state.coversWholeFile) return "the whole document";
    // revision and revisions count from 0 and are shown from 1. Example: revision 0 with revisions
    // 1 gives "revision 1 of 2".
    if (state.onlyOwnHole && state.endsAtRevision) {
        return "revision " + std::to_string(state.revision + 1) + " of " +
               std::to_string(state.revisions + 1);
    }
    std::string why = "part of the file only: ";
    if (!state.byteRange.empty() && state.byteRange[0] != 0) {
        return why + "the ranges do not start at the file's first byte";
    }
    if (!state.onlyOwnHole) {
        return why + "the ranges leave out more than the signature's own Contents";
    }
    return why + "the ranges end at byte " + std::to_string(state.signedEnd) +
           ", where no revision of the file ends";
}

std::vector<SignatureFieldState> SignatureFieldCheck::checkDocument(PDFDoc* doc) {
    std::vector<SignatureFieldState> out;
    Catalog* catalog = doc && doc->isOk() ? doc->getCatalog() : nullptr;
    XRef* xref = doc ? doc->getXRef() : nullptr;
    // No document, one that failed to open, or no catalog or cross-reference table gives an empty
    // list.
    if (!catalog || !xref) return out;
    // The objects are read while the viewer may be drawing.
    std::lock_guard<XRef> hold(*xref);
    std::string copy;
    // copy is declared here so the view it may back stays valid for the whole check.
    const std::string_view file = wholeFile(xref, &copy);
    std::vector<RevisionEnd> revisionEnds;
    for (const FileRevisions::Marker& m : FileRevisions::find(file)) {
        // last stays at the marker's end; first walks back over CR and LF bytes, never below m.at,
        // so signed bytes ending right after "%%EOF" or after its line end both count. Example:
        // end 1007 with '\r' at 1005 and '\n' at 1006 gives {1005, 1007}.
        RevisionEnd end{m.end, m.end};
        while (end.first > m.at && (file[static_cast<size_t>(end.first - 1)] == '\n' ||
                                    file[static_cast<size_t>(end.first - 1)] == '\r')) {
            --end.first;
        }
        revisionEnds.push_back(end);
    }

    std::unordered_set<const Object*> known;
    std::unordered_set<const Object*> listed;
    auto check = [&](Object* dict, std::u16string name) {
        const size_t before = out.size();
        checkSignature(dict, std::move(name), file, revisionEnds, &out);
        // Only a field that produced a state marks its "V", so the page walk can skip widgets
        // sharing that signature dictionary.
        if (out.size() > before) listed.insert(Form::fieldLookup(dict, "V"));
    };

    // The form's tree, depth first; only a terminal field is a signature
    // (a parent's "V" is what its kids inherit, not one more signature).
    if (Form* form = catalog->getForm()) {
        std::vector<FormField*> stack;
        // Pushed last to first so fields pop in the form's order; children below likewise.
        for (int i = form->getNumFields() - 1; i >= 0; --i) stack.push_back(form->getField(i));
        while (!stack.empty()) {
            FormField* field = stack.back();
            stack.pop_back();
            if (!field) continue;
            // Every field and widget dictionary the form reaches is recorded, so the page walk
            // skips it.
            known.insert(field->getDict());
            for (int i = 0; i < field->getNumWidgets(); ++i) {
                if (FormWidget* widget = field->getWidget(i)) known.insert(widget->getDict());
            }
            for (int i = field->getNumChildren() - 1; i >= 0; --i) {
                stack.push_back(field->getChild(i));
            }
            // Children are already stacked; only a terminal signature field is checked itself.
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
                // Skips a widget that is the field's own dictionary and one with no "V" dictionary
                // of its own.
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
            // The insert into known also marks the widget, so one placed on several pages is
            // checked once.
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
                                         std::string_view file,
                                         const std::vector<RevisionEnd>& revisionEnds,
                                         std::vector<SignatureFieldState>* out) {
    Object* sig = Form::fieldLookup(fieldDict, "V");
    if (!sig->isDict()) return;
    // The slots hold the fetched objects while their pointers are in use in this call.
    ObjSlot contentsSlot, rangeSlot, subFilterSlot, timeSlot;
    Object* contents = sig->dictGet("Contents", contentsSlot.out());
    Object* byteRange = sig->dictGet("ByteRange", rangeSlot.out());
    Object* subFilter = sig->dictGet("SubFilter", subFilterSlot.out());
    // A field without these, or with an odd or too short "ByteRange", gives no state at all.
    if (!contents->isString() || !byteRange->isArray() || byteRange->arrayLength() < 2 ||
        byteRange->arrayLength() % 2 != 0 || !subFilter->isName()) {
        return;
    }
    SignatureFieldState state;
    for (int i = 0; i < byteRange->arrayLength(); ++i) {
        ObjSlot element;
        Object* n = byteRange->arrayGet(i, element.out());
        // One non-integer element drops the whole field.
        if (!n->isInt()) return;
        state.byteRange.push_back(n->getInt());
    }
    state.fieldName = std::move(name);
    state.subFilter = subFilter->getName();
    Object* when = sig->dictGet("M", timeSlot.out());
    DateRec date;
    if (when->isString() && when->getString()->parseDate(&date)) state.signingTime = date;

    state.rangesSound = rangesSound(state.byteRange, static_cast<int64_t>(file.size()));
    const std::string_view message(contents->getString()->getCString(),
                                   static_cast<size_t>(contents->getString()->getLength()));
    state.rangesSound = rangesSound(state.byteRange, static_cast<int64_t>(file.size()));
    if (state.rangesSound) {
        std::vector<std::string_view> pieces;
        // The pieces are views into file, in the order of the ranges.
        for (size_t i = 0; i < state.byteRange.size(); i += 2) {
            pieces.push_back(file.substr(static_cast<size_t>(state.byteRange[i]),
                                         static_cast<size_t>(state.byteRange[i + 1])));
        }
        std::optional<PdfSignatureCheck::Kind> kind;
        if (state.subFilter == "adbe.pkcs7.detached" || state.subFilter == "ETSI.CAdES.detached") {
            kind = PdfSignatureCheck::Kind::kDetached;
        } else if (state.subFilter == "adbe.pkcs7.sha1") {
            kind = PdfSignatureCheck::Kind::kSha1;
        } else if (state.subFilter == "ETSI.RFC3161") {
            kind = PdfSignatureCheck::Kind::kTimeStamp;
        }
        if (kind) {
            const PdfSignatureCheck::Result r = PdfSignatureCheck::check(*kind, pieces, message);
            state.integrity = r.outcome == PdfSignatureCheck::Outcome::kHolds
                                  ? SignatureFieldState::Integrity::kHolds
                              : r.outcome == PdfSignatureCheck::Outcome::kBroken
                                  ? SignatureFieldState::Integrity::kBroken
                                  : SignatureFieldState::Integrity::kNotChecked;
            state.integrityReason = r.reason;
            state.signerInfos = r.signerInfos;
        } else {
            // Left kNotChecked, with this as the reason.
            state.integrityReason = "its sub-filter, " + state.subFilter +
                                    ", is not one whose signatures this check reads";
        }
        state.verified = state.integrity == SignatureFieldState::Integrity::kHolds;
        state.onlyOwnHole = onlyOwnHole(state.byteRange, file, message);
        state.coversWholeFile = coversWholeFile(state.byteRange, file, message);
        state.signedEnd = state.byteRange[state.byteRange.size() - 2] + state.byteRange.back();
        // 0 when the file's bytes show one revision or none.
        state.revisions = std::max(0, static_cast<int>(revisionEnds.size()) - 1);
        // revisionEnds is in file order; the last revision whose first is at or before signedEnd
        // wins, and it is an exact end when signedEnd is at most its last. Example: ends {500,
        // 502} and {900, 902} with signedEnd 502 give revision 0, endsAtRevision true; with 700,
        // revision 0, false. With no revisions found both stay at their defaults.
        for (size_t i = 0; i < revisionEnds.size(); ++i) {
            if (revisionEnds[i].first > state.signedEnd) break;
            state.revision = static_cast<int>(i);
            state.endsAtRevision = state.signedEnd <= revisionEnds[i].last;
        }
    } else {
        state.integrityReason = "its byte ranges were not read";
    }
    // The signer is shown whether or not the signature holds.
    ReadSignerCertInfo(message.data(), message.size(), &state.signer);
    out->push_back(std::move(state));
}

}  // namespace quillon
