#pragma once
// Numbers of the language texts that the engine uses as error and progress
// codes. The texts themselves are in the language table
// (resources/KZLanguage_PDF.xml); the engine passes only these numbers on.

namespace quillon {

// Progress of saving a document.
inline constexpr int kTextProgressSaveStart = 415;     // "Saving the PDF document..."
inline constexpr int kTextProgressWriteObjects = 416;  // "Writing objects..."
inline constexpr int kTextProgressWriteXRef = 417;     // "Writing the cross-reference table..."

}  // namespace quillon
