// `quillon seal list FILE [--xml] [--password P]`: every seal of the
// document in the order of its numbers, one line each (tab-separated):
// index, kind, name, unit, user, time, protected pages, validity, signed,
// signature check. Seal annotations whose record cannot be read follow, as
// invalid. With --xml the seal-list XML a host reads instead.
//
// `quillon seal verify FILE [--password P]`: each seal's validity with the
// reason; exit status 0 only when every seal verifies against the document
// as it is now and every signed seal's signature verifies too, 1 otherwise
// (a document without seals too).

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"

namespace quillon::tool {

namespace {

// One seal as read with verification.
struct SealLine {
    int index = -1;  // place in the seal list; -1 for an unreadable record
    int page = 0;
    bool read = false;
    SealInfo record;
    TSignature::SealCheck check = TSignature::SealCheck::kNotRead;
    int signature = TSignature::kDigitalSignNone;  // for signed seals
};

const char* kindName(int typeSign) {
    switch (typeSign) {
        case kSealKindKey:
            return "key";
        case kSealKindBarcode:
            return "barcode";
        case kSealKindHandwriting:
            return "handwriting";
        case kSealKindPostil:
            return "postil";
        case kSealKindStraddle:
            return "straddle";
        case kSealKindRaycode:
            return "raycode";
        default:
            return "other";
    }
}

// A text of the record for one column: system code page to UTF-8, with
// tabs and line ends as blanks.
std::string column(const std::string& ansi) {
    std::string text = WideToUtf8(AnsiToWide(ansi));
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

bool signatureHolds(const SealLine& s) {
    return !s.record.bCertSign || s.signature == TSignature::kDigitalSignGood;
}

bool valid(const SealLine& s) {
    return s.read && s.check == TSignature::SealCheck::kValid && signatureHolds(s);
}

const char* signatureText(const SealLine& s) {
    if (!s.read || !s.record.bCertSign) return "-";
    switch (s.signature) {
        case TSignature::kDigitalSignGood:
            return "verifies";
        case TSignature::kDigitalSignBad:
            return "does not verify";
        case TSignature::kDigitalSignUnloadable:
            return "cannot be loaded";
        case TSignature::kDigitalSignModuleFailed:
            return "certificate does not decode";
        default:
            return "not checked";
    }
}

// Why a seal is or is not valid.
std::string reason(const SealLine& s) {
    using Check = TSignature::SealCheck;
    if (!s.read) return "invalid: its record cannot be read";
    switch (s.check) {
        case Check::kValid:
            if (!signatureHolds(s))
                return std::string("invalid: the signature ") + signatureText(s);
            return "valid";
        case Check::kChanged:
            return "invalid: the protected content changed";
        case Check::kFailed:
            return "invalid: the fingerprint could not be computed";
        default:
            break;
    }
    if (s.record.doffSign) return "not protecting: grayed";
    if (!s.record.bProtectDoc) return "not protecting: placed without protection";
    return "not checked: protection version " + std::to_string(s.record.proVersion);
}

// The seals of the list in order, then every seal annotation (not a part
// of a straddle seal) whose record cannot be read.
std::vector<SealLine> readSeals(PDFDoc* doc, TSignature& seals) {
    std::vector<SealLine> lines;
    const int count = seals.RefreshSealList(doc, true);
    for (int i = 0; i < count; ++i) {
        SealLine line;
        line.index = i;
        Annot* annot = seals.SealListAnnot(doc, static_cast<size_t>(i));
        line.page = annot ? annot->getPageNum() : 0;
        line.read = annot && seals.ReadSealInfo(doc, annot, true);
        line.record = seals.record();
        line.check = seals.lastSealCheck();
        if (line.read && line.record.bCertSign)
            line.signature = seals.CheckDigitalSign(doc, annot, nullptr);
        lines.push_back(line);
    }
    Catalog* catalog = doc->getCatalog();
    for (int p = 1; p <= catalog->getNumPages(); ++p) {
        Annots* annots = catalog->getPage(p)->getAnnots();
        for (int a = 0; annots && a < annots->getNumAnnots(); ++a) {
            Annot* annot = annots->getAnnot(a);
            if (!TSignature::IsSealAnnot(annot) || TSignature::SealOf(annot) != annot) continue;
            if (seals.ReadSealInfo(doc, annot, false)) continue;
            SealLine line;
            line.page = p;
            lines.push_back(line);
        }
    }
    return lines;
}

// The language table, for the protected-pages text, while the command runs.
struct LanguageTexts {
    LanguageTexts() { ResAddRef(); }
    ~LanguageTexts() { ResRelease(); }
    LanguageTexts(const LanguageTexts&) = delete;
    LanguageTexts& operator=(const LanguageTexts&) = delete;
};

constexpr Option kListOptions[] = {
    {"--xml", "", "the seal-list XML a host reads instead"},
    kPasswordOption,
};
constexpr CommandSyntax kList{"seal list", "FILE", kListOptions,
                              "every seal with its kind, name, unit, user, time, protected pages, "
                              "validity and signature (--xml: the seal-list XML)"};

constexpr Option kVerifyOptions[] = {kPasswordOption};
constexpr CommandSyntax kVerify{"seal verify", "FILE", kVerifyOptions,
                                "each seal's validity; exit status 0 only when every seal is "
                                "valid and every signature verifies"};

int runSealList(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kList, args)) return usageError(kList);
    EditedInput input;
    input.takePassword(line);
    const bool xml = line.has("--xml");
    if (!input.open("seal list", line.words()[0])) return 1;
    LanguageTexts texts;
    PDFDoc* doc = input.doc();
    TSignature seals(nullptr, nullptr, nullptr);
    if (xml) {
        std::fputs(seals.SealListXml(doc, -1).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const std::vector<SealLine> lines = readSeals(doc, seals);
    std::printf("seals: %zu\n", lines.size());
    std::printf("index\tpage\tkind\tname\tunit\tuser\ttime\tprotects\tvalid\tsigned\tsignature\n");
    for (const SealLine& s : lines) {
        if (!s.read) {
            std::printf("-\t%d\t-\t-\t-\t-\t-\t-\t%s\t-\t-\n", s.page, reason(s).c_str());
            continue;
        }
        const SealInfo& r = s.record;
        std::printf("%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", s.index, s.page,
                    kindName(r.typeSign), column(r.KeyName).c_str(), column(r.CompName).c_str(),
                    column(r.UserName).c_str(), column(r.CreateTime).c_str(),
                    WideToUtf8(seals.ProtectAreaText(doc, r)).c_str(), reason(s).c_str(),
                    r.bCertSign ? "yes" : "no", signatureText(s));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runSealVerify(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kVerify, args)) return usageError(kVerify);
    EditedInput input;
    input.takePassword(line);
    if (!input.open("seal verify", line.words()[0])) return 1;
    PDFDoc* doc = input.doc();
    TSignature seals(nullptr, nullptr, nullptr);
    const std::vector<SealLine> lines = readSeals(doc, seals);
    bool allValid = true;
    for (const SealLine& s : lines) {
        if (s.read)
            std::printf("#%d %s (page %d): %s\n", s.index, column(s.record.KeyName).c_str(), s.page,
                        reason(s).c_str());
        else
            std::printf("seal on page %d: %s\n", s.page, reason(s).c_str());
        allValid = allValid && valid(s);
    }
    // A document without seals has nothing that verifies.
    std::printf("%s\n", lines.empty() ? "no seals"
                        : allValid    ? "every seal is valid"
                                      : "not every seal is valid");
    if (std::fflush(stdout) != 0) return 1;
    return allValid && !lines.empty() ? 0 : 1;
}

const QuillonCommand kListCommand(kList, runSealList);
const QuillonCommand kVerifyCommand(kVerify, runSealVerify);

}  // namespace
}  // namespace quillon::tool
