/*
 * Thin C-style wrappers over CmsSignatureCheck: each verifying or reading call decodes the message
 * into a SignerCertificate and, only when that succeeds, fillAll runs the four Get functions to
 * write every text of the CertInfo. The Get functions convert one field each and can also be
 * called alone, while certValidityText formats the two validity instants. No call writes the
 * record before its check has succeeded, so a 0 result leaves the texts it already held.
 */
#include "seals/CertInfoFunctions.h"

#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/AnsiCodePage.h"
#include "platform/sealkit/CmsSignatureCheck.h"

namespace quillon {

namespace {

// Widens each byte to one UTF-16 unit, which is right only for ASCII text such as the digits and
// letters snprintf writes in certValidityText.
std::u16string ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

// All four texts, in the record's order.
void fillAll(const SignerCertificate& cert, CertInfo* info) {
    GetCertFirstName(&cert, info);
    GetCertSecondName(&cert, info);
    GetCertSerialText(&cert, info);
    GetCertValidityText(&cert, info);
}

}  // namespace

int GetCertFirstName(const SignerCertificate* cert, CertInfo* info) {
    if (!cert || !info) return 0;
    info->displayName = Utf8ToWide(cert->displayName);
    return 1;
}

int GetCertSecondName(const SignerCertificate* cert, CertInfo* info) {
    if (!cert || !info) return 0;
    info->signerName = Utf8ToWide(cert->displayNameUtf8Teletex);
    return 1;
}

int GetCertSerialText(const SignerCertificate* cert, CertInfo* info) {
    if (!cert || !info) return 0;
    static const char kDigits[] = "0123456789abcdef";
    std::u16string text;
    // Two lower-case digits per byte with one space between bytes: bytes 0x0A, 0xFF give "0a ff",
    // and an empty serial gives an empty text.
    for (unsigned char b : cert->serial) {
        if (!text.empty()) text += u' ';
        text += static_cast<char16_t>(kDigits[b >> 4]);
        text += static_cast<char16_t>(kDigits[b & 15]);
    }
    info->serialText = text;
    return 1;
}

int GetCertValidityText(const SignerCertificate* cert, CertInfo* info) {
    if (!cert || !info) return 0;
    info->validityText = certValidityText(cert->notBefore, cert->notAfter);
    return 1;
}

std::u16string certValidityText(int64_t notBefore, int64_t notAfter) {
    struct tm from {};
    struct tm to {};
    const time_t a = static_cast<time_t>(notBefore);
    const time_t b = static_cast<time_t>(notAfter);
    // An instant that localtime_r cannot convert makes the whole text empty rather than half
    // filled.
    if (!localtime_r(&a, &from) || !localtime_r(&b, &to)) return {};
    char text[128];
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900; month, day, hour and
    // minute are zero-padded to two digits and the year is written in full.
    std::snprintf(text, sizeof text, "DT: %02d/%02d/%d  %02d:%02d TO %02d/%02d/%d  %02d:%02d",
                  from.tm_mon + 1, from.tm_mday, from.tm_year + 1900, from.tm_hour, from.tm_min,
                  to.tm_mon + 1, to.tm_mday, to.tm_year + 1900, to.tm_hour, to.tm_min);
    return ascii(text);
}

int VerifyDetachedSignature(int count, const char* const* pieces, const size_t* lengths,
                            const char* signature, size_t signatureLength, CertInfo* info) {
    // A negative count is refused, and with count 0 both arrays may be null.
    if (count < 0 || (count > 0 && (!pieces || !lengths)) || !signature) return 0;
    std::vector<std::string_view> data;
    for (int i = 0; i < count; ++i) {
        // A null piece passes only with length 0, as an empty view.
        if (!pieces[i] && lengths[i] != 0) return 0;
        data.emplace_back(pieces[i], lengths[i]);
    }
    SignerCertificate cert;
    if (!CmsSignatureCheck::verifyDetached(data, std::string_view(signature, signatureLength),
                                           &cert)) {
        return 0;
    }
    if (info) fillAll(cert, info);
    return 1;
}

int VerifySignedMessage(const char* message, size_t length, char* output, size_t* outputSize,
                        CertInfo* info) {
    if (!message || !outputSize) return 0;
    std::string content;
    SignerCertificate cert;
    if (!CmsSignatureCheck::verifyAttached(std::string_view(message, length), &content, &cert)) {
        return 0;
    }
    // Verification runs before the size test, so a probing call with null output verifies the
    // whole message and reports the length; only a second call with a large enough buffer copies
    // the content and fills the record.
    if (!output || *outputSize < content.size()) {
        *outputSize = content.size();
        return 0;
    }
    // Not terminated: exactly content.size() bytes are written.
    content.copy(output, content.size());
    *outputSize = content.size();
    if (info) fillAll(cert, info);
    return 1;
}

void ReadSignerCertInfo(const char* message, size_t length, CertInfo* info) {
    SignerCertificate cert;
    // Nothing is verified here, so the record shows whoever the message names as its signer.
    if (!message || !info ||
        !CmsSignatureCheck::readSignerCertificate(std::string_view(message, length), &cert)) {
        return;
    }
    fillAll(cert, info);
}

}  // namespace quillon
