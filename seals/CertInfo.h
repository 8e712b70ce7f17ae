#pragma once
// The signer record that the certificate functions (CertInfoFunctions.h)
// fill for one signature and that the signature pane shows: texts about the
// signer's certificate. A text that could not be read stays empty (null).

#include <cstdint>
#include <optional>
#include <string>

namespace quillon {

struct CertInfo {
    // The subject's simple display name.
    std::optional<std::u16string> displayName;
    // The signer's name (the same name, teletex text read as UTF-8).
    std::optional<std::u16string> signerName;
    // The serial number as hexadecimal bytes, most significant first.
    std::optional<std::u16string> serialText;
    // "DT: MM/DD/YYYY  hh:mm TO MM/DD/YYYY  hh:mm", local time.
    std::optional<std::u16string> validityText;
    // Kept for the pane; nothing fills them.
    uint32_t reserved[3] = {0, 0, 0};
};

}  // namespace quillon
