#pragma once
// Numbers of the language texts that the engine uses as error and progress
// codes. The texts themselves are in the language table
// (resources/KZLanguage_PDF.xml); the engine passes only these numbers on.
// Each comment is the English text of the table.
//
// Text numbers that only one module uses stay beside its code: the
// document-server packet's exchange outcomes (kTextServer... in
// core/net/CDBpacket.h) and the settings store's free user message
// (kUserMessageNumber in core/settings/TResManager.h).

namespace quillon {

// Success. Reported as progress with position and maximum 0, it closes the
// progress display, whatever the outcome.
inline constexpr int kTextOk = 0;  // "Operation succeeded"

// What the user is told when a document cannot be opened or saved
// (PDFDoc::errorTextId).
inline constexpr int kTextErrorUnknown = 171;  // "The operation failed for an unknown reason."
// "Cannot open the file. Please make sure that it exists and is not locked by
// another program!"
inline constexpr int kTextErrorOpenFile = 172;
// "The document's catalog could not be read. The document cannot be opened."
inline constexpr int kTextErrorCatalog = 173;
// "The cross-reference table could not be read. The document cannot be opened."
inline constexpr int kTextErrorXRef = 174;
// "The document's data could not be decrypted. The document cannot be opened."
inline constexpr int kTextErrorDecrypt = 175;
// "The file is read-only. It cannot be read or written."
inline constexpr int kTextErrorReadOnly = 176;
inline constexpr int kTextErrorNoData = 202;  // "The document contains no data."
// "Please make sure that the system disk has enough free space for buffering
// data!"
inline constexpr int kTextErrorDiskSpace = 203;

// Progress of opening a document.
inline constexpr int kTextProgressReadInfo = 408;     // "Reading the document information..."
inline constexpr int kTextProgressReadPages = 409;    // "Reading the page information..."
inline constexpr int kTextProgressReadOutline = 411;  // "Reading the bookmarks..."
inline constexpr int kTextProgressDecrypt = 412;      // "The document is encrypted. Decrypting..."
inline constexpr int kTextProgressOpen = 413;         // "Opening the document..."
inline constexpr int kTextProgressFindXRef = 414;     // "Looking for the cross-reference table..."

// Progress of saving a document.
inline constexpr int kTextProgressSaveStart = 415;     // "Saving the PDF document..."
inline constexpr int kTextProgressWriteObjects = 416;  // "Writing objects..."
inline constexpr int kTextProgressWriteXRef = 417;     // "Writing the cross-reference table..."

}  // namespace quillon
