#pragma once
// Numbers of the language texts the seal code answers with. Each comment is
// the English text of the table. The seal kit's own answers (wrong PIN, key
// locked, ...) are in platform/sealkit/SealKitCodes.h.

namespace quillon {

// "The seal file or electronic key cannot be found. Please choose the seal
// file or insert the electronic key, then try again."
inline constexpr int kTextNoKey = 1;
// "Failed to load the seal module. Please reinstall the application."
inline constexpr int kTextNoSealModule = 16;
// "Please use the original seal file or electronic key for this operation."
inline constexpr int kTextOtherKey = 18;
// "The seal picture is invalid or empty. The seal cannot be placed."
inline constexpr int kTextSealPictureFailed = 12;
// "Please choose a valid page to seal."
inline constexpr int kTextBadPage = 17;
// "Please select a valid seal and try again."
inline constexpr int kTextSelectSeal = 19;
// "Seals must be withdrawn in reverse order: the last seal placed is
// withdrawn first."
inline constexpr int kTextDeleteOutOfOrder = 20;
inline constexpr int kTextLoadSealInfoFailed = 21;  // "Failed to load the seal information."
inline constexpr int kTextSealGrayFailed = 23;      // "Failed to grey out the seal."
inline constexpr int kTextSealModuleFailed = 24;    // "Failed to load the seal module."
inline constexpr int kTextNoSeals = 29;             // "There is no seal in the document."
// "The seal module does not match this version of the software."
inline constexpr int kTextSealModuleVersion = 288;
inline constexpr int kTextBarcode = 289;  // "2D Barcode"
inline constexpr int kTextRaycode = 311;  // "Anti-Counterfeit Code"
// The names of the seals written with the pen.
inline constexpr int kTextHandwriting = 114;     // "Handwritten Signature"
inline constexpr int kTextFullTextPostil = 160;  // "Handwritten Annotation"

// "Failed to load the digital signature information."
inline constexpr int kTextSignatureUnloadable = 22;
// "Failed to load the digital signature data from the electronic key."
inline constexpr int kTextSignDataFailed = 25;
// "The document contains an invalid seal. Printing is not allowed."
inline constexpr int kTextInvalidSeal = 26;
// "The digital certificate has expired or is not yet valid."
inline constexpr int kTextCertificateTime = 27;
// "The seal is already digitally signed."
inline constexpr int kTextAlreadySigned = 28;
inline constexpr int kTextNoSuchSeal = 29;  // "There is no seal in the document."
inline constexpr int kTextSigned = 290;     // "The seal was digitally signed."
// "The digital signature module could not be called."
inline constexpr int kTextSignModuleFailed = 291;

// The protected pages of a seal: "Document content", "All pages", "Selected
// pages".
inline constexpr int kTextProtectDocument = 446;
inline constexpr int kTextProtectAllPages = 447;
inline constexpr int kTextProtectSomePages = 448;

}  // namespace quillon
