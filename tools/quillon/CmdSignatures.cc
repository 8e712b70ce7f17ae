// quillon signatures FILE [--password P]: every signed signature field of the
// document with its signer, serial number and validity, whether its signature
// holds over the bytes it names (or, when it could not be checked, why not),
// what those bytes cover (the whole document, or a revision of it), and the
// verdict that follows, naming the first fault. Whether the signer is trusted
// is not judged here. Reading needs no permission: a document that forbids
// changes is listed as any other.

#include <cstdio>
#include <string>
#include <vector>

#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "seals/SignatureFieldCheck.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"

namespace quillon::tool {
namespace {

const char kName[] = "signatures";

std::string utf8(const std::optional<std::u16string>& text) {
    return text ? WideToUtf8(*text) : std::string("-");
}

void printState(const SignatureFieldState& s) {
    std::printf("%s\n", s.fieldName.empty() ? "-" : WideToUtf8(s.fieldName).c_str());
    std::printf("  filter: %s\n", s.subFilter.c_str());
    std::printf("  signer: %s\n", utf8(s.signer.displayName).c_str());
    std::printf("  signer name: %s\n", utf8(s.signer.signerName).c_str());
    std::printf("  serial: %s\n", utf8(s.signer.serialText).c_str());
    std::printf("  validity: %s\n", utf8(s.signer.validityText).c_str());
    if (s.signingTime) {
        const DateRec& d = *s.signingTime;
        std::printf("  signing time: %04d-%02d-%02d %02d:%02d:%02d\n", d.year, d.month, d.day,
                    d.hour, d.minute, d.second);
    }
    std::printf("  byte range:");
    for (const int64_t n : s.byteRange) std::printf(" %lld", static_cast<long long>(n));
    std::printf("%s\n", s.rangesSound ? "" : " (outside the file, out of order or overlapping)");
    std::printf("  signature: %s\n", SignatureFieldCheck::signatureText(s).c_str());
    if (s.signerInfos > 1) std::printf("  signer infos: %d\n", s.signerInfos);
    std::printf("  covers whole file: %s\n", s.coversWholeFile ? "yes" : "no");
    // Revisions counted from 1 here: the first is the file as first written.
    if (s.rangesSound) {
        std::printf("  covers: %s\n", SignatureFieldCheck::coverageText(s).c_str());
    }
    std::printf("  verdict: %s\n",
                SignatureFieldCheck::verdictText(SignatureFieldCheck::verdict(s)));
}

constexpr Option kOptions[] = {kPasswordOption};
constexpr CommandSyntax kSyntax{kName, "FILE", kOptions,
                                "the signed signature fields: signer, serial, validity, whether "
                                "each holds over its byte ranges (or why it was not checked), "
                                "what it covers, and its verdict"};

int runSignatures(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    EditedInput input;
    input.takePassword(line);
    if (!input.open(kName, line.words()[0], EditedInput::Needs::nothing)) return 1;
    for (const SignatureFieldState& s : SignatureFieldCheck::checkDocument(input.doc())) {
        printState(s);
    }
    return 0;
}

const QuillonCommand kSignatures(kSyntax, runSignatures);

}  // namespace
}  // namespace quillon::tool
