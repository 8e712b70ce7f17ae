#pragma once
// Numbers of the language texts the seal code answers with. Each comment is
// the English text of the table. The seal kit's own answers (wrong PIN, key
// locked, ...) are in platform/sealkit/SealKitCodes.h.

namespace quillon {

// "The seal file or electronic key does not exist. Please choose the seal
// file or insert the electronic key and try again!"
inline constexpr int kTextNoKey = 1;
// "Failed to load the seal module, please reinstall the application!"
inline constexpr int kTextNoSealModule = 16;
// "Please use the original seal file or key for this operation!"
inline constexpr int kTextOtherKey = 18;
// "The seal picture is invalid or empty, the seal cannot be placed!"
inline constexpr int kTextSealPictureFailed = 12;
// "Please choose the right page for sealing!"
inline constexpr int kTextBadPage = 17;
// "Please select a valid seal and try again!"
inline constexpr int kTextSelectSeal = 19;
// "Seals must be withdrawn in reverse order: the last seal placed is
// withdrawn first!"
inline constexpr int kTextDeleteOutOfOrder = 20;
inline constexpr int kTextLoadSealInfoFailed = 21;  // "Failed to load the seal information!"
inline constexpr int kTextSealGrayFailed = 23;      // "Failed to gray the seal!"
inline constexpr int kTextSealModuleFailed = 24;    // "Failed to load the seal module!"
inline constexpr int kTextNoSeals = 29;             // "There is no seal in the document!"
// "The seal module does not match the version of the software!"
inline constexpr int kTextSealModuleVersion = 288;
inline constexpr int kTextBarcode = 289;  // "2D Barcode"
inline constexpr int kTextRaycode = 311;  // "Optical Anti-counterfeit"
// The names of the seals written with the pen.
inline constexpr int kTextHandwriting = 114;     // "Handwritten Signature"
inline constexpr int kTextFullTextPostil = 160;  // "Full-text Postil"

// "Failed to load the digital signature information!"
inline constexpr int kTextSignatureUnloadable = 22;
// "Failed to load the digital signature data from the key!"
inline constexpr int kTextSignDataFailed = 25;
// "An invalid seal exists, printing is not allowed!"
inline constexpr int kTextInvalidSeal = 26;
// "The digital certificate has expired or is not valid yet!"
inline constexpr int kTextCertificateTime = 27;
// "The seal is digitally signed already!"
inline constexpr int kTextAlreadySigned = 28;
inline constexpr int kTextNoSuchSeal = 29;         // "The document holds no seal!"
inline constexpr int kTextSigned = 290;            // "Digital signature done"
inline constexpr int kTextSignModuleFailed = 291;  // "Calling the digital signature module failed"

// The protected pages of a seal: "Document content", "All pages", "Chosen
// pages".
inline constexpr int kTextProtectDocument = 446;
inline constexpr int kTextProtectAllPages = 447;
inline constexpr int kTextProtectSomePages = 448;

}  // namespace quillon
