// libFuzzer target for the signatures that come with documents: any input,
// taken as a CMS message (detached over itself, attached, and read for its
// signer) and as a PDF file whose signature fields are checked, must give
// an answer without a crash, whatever its ByteRange and DER say.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pdf/VirtualMemStream.h"
#include "document/PDFDoc.h"
#include "seals/CertInfoFunctions.h"
#include "seals/SignatureFieldCheck.h"

namespace {

void asMessage(const char* data, size_t size) {
    quillon::CertInfo info;
    const char* pieces[1] = {data};
    const size_t lengths[1] = {size};
    quillon::VerifyDetachedSignature(1, pieces, lengths, data, size, &info);
    char content[64];
    size_t contentSize = sizeof content;
    quillon::VerifySignedMessage(data, size, content, &contentSize, &info);
    quillon::ReadSignerCertInfo(data, size, &info);
}

void asDocument(const uint8_t* data, size_t size) {
    // An encrypted input is not asked a password for: the prompt cancels.
    quillon::AuthPrompt cancel = [](const char*) -> quillon::StandardAuthData* { return nullptr; };
    quillon::PDFDoc doc(new quillon::VirtualMemStream(data, static_cast<int64_t>(size), nullptr),
                        nullptr, nullptr, cancel);
    (void)quillon::SignatureFieldCheck::checkDocument(&doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    asMessage(reinterpret_cast<const char*>(data), size);
    asDocument(data, size);
    return 0;
}
