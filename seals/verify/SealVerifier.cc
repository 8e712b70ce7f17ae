#include "seals/verify/SealVerifier.h"

#include <cstdio>
#include <string>
#include <vector>

#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "seals/verify/SealHistory.h"
#include "seals/verify/SealIntegrityCheck.h"
#include "seals/verify/SignerCheck.h"

namespace quillon {

namespace {

// A seal met in page order, before its verdict.
struct FoundSeal {
    Annot* annotation = nullptr;
    int page = 0;
    bool read = false;
    SealInfo record;
};

// The seals in the order of the seal list (without renumbering anything),
// then the seal annotations whose record cannot be read.
std::vector<FoundSeal> findSeals(PDFDoc* document, TSignature& seals) {
    std::vector<FoundSeal> listed, unreadable;
    std::vector<int> numbers;
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    for (int p = 1; catalog && p <= catalog->getNumPages(); ++p) {
        Page* page = catalog->getPage(p);
        Annots* annots = page ? page->getAnnots() : nullptr;
        for (int a = 0; annots && a < annots->getNumAnnots(); ++a) {
            Annot* annot = annots->getAnnot(a);
            // A straddle part is checked with the seal it belongs to.
            if (!TSignature::IsSealAnnot(annot) || TSignature::SealOf(annot) != annot) continue;
            FoundSeal found;
            found.annotation = annot;
            found.page = p;
            found.read = seals.ReadSealRecord(document, annot) &&
                         annot->getDict()->dictGet("Info")->isDict();
            if (!found.read) {
                unreadable.push_back(found);
                continue;
            }
            found.record = seals.record();
            const size_t at = TSignature::SealListPosition(numbers, found.record.sealIndex);
            numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(at),
                           found.record.sealIndex);
            listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(at), found);
        }
    }
    listed.insert(listed.end(), unreadable.begin(), unreadable.end());
    return listed;
}

IntegrityVerdict integrityOf(PDFDoc* document, TSignature& seals, SealHistory& history,
                             const FoundSeal& seal) {
    IntegrityVerdict verdict;
    if (!seal.read) {
        verdict.state = SealIntegrity::kUnreadable;
        verdict.reasons.push_back("its record cannot be read");
        return verdict;
    }
    const SealInfo& record = seal.record;
    if (!TSignature::IsVerifiedSeal(record)) {
        // Unless its record was edited to say so since it was placed.
        if (history.isUsable()) {
            verdict = checkSealIntegrity(history, document, seal.annotation, record);
            if (verdict.state == SealIntegrity::kChanged) return verdict;
            verdict.reasons.clear();
        }
        verdict.state = SealIntegrity::kNotProtecting;
        verdict.reasons.push_back(record.doffSign ? "grayed"
                                  : !record.bProtectDoc
                                      ? "placed without protection"
                                      : "protection version " + std::to_string(record.proVersion) +
                                            " is not checked");
        return verdict;
    }
    // What changed since the revision that placed the seal, when the file
    // still holds it.
    if (history.isUsable())
        verdict = checkSealIntegrity(history, document, seal.annotation, record);
    if (verdict.state != SealIntegrity::kIntact && verdict.state != SealIntegrity::kChanged)
        verdict = {SealIntegrity::kHistoryUnavailable, {}};
    // The fingerprints stored in the record, which other systems write and
    // read too: a mismatch is a change whatever the history says.
    seals.SetRecord(record);
    switch (seals.CheckStoredFingerprint(document, seal.annotation)) {
        case TSignature::SealCheck::kValid:
            break;
        case TSignature::SealCheck::kChanged:
            verdict.state = SealIntegrity::kChanged;
            verdict.reasons.push_back("stored fingerprint does not match");
            break;
        default:
            verdict.state = SealIntegrity::kChanged;
            verdict.reasons.push_back("stored fingerprint cannot be computed");
            break;
    }
    return verdict;
}

SignatureVerdict signatureOf(PDFDoc* document, TSignature& seals, const FoundSeal& seal,
                             const SealVerifyOptions& options) {
    if (!seal.read || !seal.record.bCertSign) return {};
    return checkSealSignature(document, seal.annotation, seal.record, seals, options.trustFolder);
}

void appendJsonText(std::string* out, const std::string& utf8) {
    out->push_back('"');
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                *out += "\\\"";
                break;
            case '\\':
                *out += "\\\\";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\r':
                *out += "\\r";
                break;
            case '\t':
                *out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    *out += escaped;
                } else {
                    out->push_back(static_cast<char>(c));
                }
        }
    }
    out->push_back('"');
}

// A text of the record (system code page) as UTF-8.
std::string recordText(const std::string& ansi) {
    return WideToUtf8(AnsiToWide(ansi));
}

void appendJsonField(std::string* out, const char* name, const std::string& utf8) {
    appendJsonText(out, name);
    out->push_back(':');
    appendJsonText(out, utf8);
}

void appendJsonReasons(std::string* out, const std::vector<std::string>& reasons) {
    *out += "\"reasons\":[";
    for (size_t i = 0; i < reasons.size(); ++i) {
        if (i > 0) out->push_back(',');
        appendJsonText(out, reasons[i]);
    }
    out->push_back(']');
}

std::string joined(const std::vector<std::string>& reasons) {
    std::string text;
    for (const std::string& r : reasons) {
        if (!text.empty()) text += "; ";
        text += r;
    }
    return text;
}

// The states as JSON names them: one word each, for programs.
const char* integrityKey(SealIntegrity state) {
    switch (state) {
        case SealIntegrity::kIntact:
            return "intact";
        case SealIntegrity::kChanged:
            return "changed";
        case SealIntegrity::kHistoryUnavailable:
            return "history-unavailable";
        case SealIntegrity::kNotProtecting:
            return "not-protecting";
        case SealIntegrity::kUnreadable:
            break;
    }
    return "unreadable";
}

const char* signerKey(SealSignerState state) {
    return state == SealSignerState::kMismatch ? "mismatch" : signerWord(state);
}

bool signerTrusted(const SignatureVerdict& v) {
    return v.signature == SealSignatureState::kValid && v.signer == SealSignerState::kTrusted;
}

}  // namespace

std::vector<SealVerdict> verifySeals(PDFDoc* document, TSignature& seals,
                                     const SealVerifyOptions& options) {
    std::vector<SealVerdict> verdicts;
    const std::vector<FoundSeal> found = findSeals(document, seals);
    // One history for every seal: revisions and digests read once.
    SealHistory history(document, options.password);
    int index = 0;
    for (const FoundSeal& seal : found) {
        SealVerdict verdict;
        verdict.index = seal.read ? index++ : -1;
        verdict.page = seal.page;
        verdict.record = seal.record;
        verdict.integrity = integrityOf(document, seals, history, seal);
        verdict.signature = signatureOf(document, seals, seal, options);
        verdicts.push_back(std::move(verdict));
    }
    return verdicts;
}

int verdictStatus(const std::vector<SealVerdict>& verdicts) {
    if (verdicts.empty()) return 1;
    int status = 0;
    for (const SealVerdict& v : verdicts) {
        const SealIntegrity integrity = v.integrity.state;
        if (integrity == SealIntegrity::kChanged || integrity == SealIntegrity::kUnreadable ||
            v.signature.signature == SealSignatureState::kInvalid)
            return 1;
        if (integrity != SealIntegrity::kIntact || !signerTrusted(v.signature)) status = 2;
    }
    return status;
}

const char* integrityWord(SealIntegrity state) {
    switch (state) {
        case SealIntegrity::kIntact:
            return "intact";
        case SealIntegrity::kChanged:
            return "changed";
        case SealIntegrity::kHistoryUnavailable:
            return "history not available";
        case SealIntegrity::kNotProtecting:
            return "not protecting";
        case SealIntegrity::kUnreadable:
            break;
    }
    return "unreadable";
}

const char* signatureWord(SealSignatureState state) {
    switch (state) {
        case SealSignatureState::kValid:
            return "valid";
        case SealSignatureState::kInvalid:
            return "invalid";
        case SealSignatureState::kNone:
            break;
    }
    return "none";
}

const char* signerWord(SealSignerState state) {
    switch (state) {
        case SealSignerState::kTrusted:
            return "trusted";
        case SealSignerState::kUntrusted:
            return "untrusted";
        case SealSignerState::kExpired:
            return "expired";
        case SealSignerState::kRevoked:
            return "revoked";
        case SealSignerState::kMismatch:
            return "does not match the record";
        case SealSignerState::kNone:
            break;
    }
    return "none";
}

std::string describeIntegrity(const IntegrityVerdict& verdict) {
    std::string text = integrityWord(verdict.state);
    if (verdict.state == SealIntegrity::kHistoryUnavailable)
        text += ": checked by the stored fingerprints only";
    else if (verdict.state != SealIntegrity::kIntact && !verdict.reasons.empty())
        text += ": " + joined(verdict.reasons);
    return text;
}

std::string describeSignature(const SignatureVerdict& verdict) {
    if (verdict.signature == SealSignatureState::kNone) return "unsigned";
    std::string text = std::string("signature ") + signatureWord(verdict.signature);
    if (!verdict.signatureReasons.empty()) text += " (" + joined(verdict.signatureReasons) + ")";
    if (verdict.signer != SealSignerState::kNone) {
        text += "; signer ";
        text += signerWord(verdict.signer);
        if (!verdict.signerName.empty()) text += " " + verdict.signerName;
        if (!verdict.signerReasons.empty()) text += " (" + joined(verdict.signerReasons) + ")";
    }
    return text;
}

std::string verdictsJson(const std::vector<SealVerdict>& verdicts) {
    std::string out = "{\"status\":" + std::to_string(verdictStatus(verdicts)) + ",\"seals\":[";
    for (size_t i = 0; i < verdicts.size(); ++i) {
        const SealVerdict& v = verdicts[i];
        if (i > 0) out.push_back(',');
        out += "{\"index\":" + std::to_string(v.index) + ",\"page\":" + std::to_string(v.page);
        out.push_back(',');
        appendJsonField(&out, "name", recordText(v.record.KeyName));
        out.push_back(',');
        appendJsonField(&out, "unit", recordText(v.record.CompName));
        out.push_back(',');
        appendJsonField(&out, "user", recordText(v.record.UserName));
        out.push_back(',');
        appendJsonField(&out, "time", recordText(v.record.CreateTime));
        out += ",\"integrity\":{";
        appendJsonField(&out, "state", integrityKey(v.integrity.state));
        out.push_back(',');
        appendJsonReasons(&out, v.integrity.reasons);
        out += "},\"signature\":{";
        appendJsonField(&out, "state", signatureWord(v.signature.signature));
        out.push_back(',');
        appendJsonReasons(&out, v.signature.signatureReasons);
        out += "},\"signer\":{";
        appendJsonField(&out, "state", signerKey(v.signature.signer));
        out.push_back(',');
        appendJsonField(&out, "name", v.signature.signerName);
        out.push_back(',');
        appendJsonReasons(&out, v.signature.signerReasons);
        out += "}}";
    }
    out += "]}\n";
    return out;
}

}  // namespace quillon
