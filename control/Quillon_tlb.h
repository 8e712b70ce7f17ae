#pragma once
// The control's public identifiers: what a host needs to create the control
// and to listen to it. They never change between releases: hosts and
// registrations out there hold them.

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"

namespace quillon {

// The creatable control "PDFReader".
inline constexpr CLSID CLSID_PDFReader{
    0x18AAC081, 0xF02C, 0x420F, {0x8C, 0xE0, 0x71, 0x8C, 0xB8, 0xF0, 0xE4, 0xCA}};
// The member table that stands in for the type library.
inline constexpr GUID LIBID_Quillon{
    0x96825AA0, 0x7EC7, 0x4339, {0xAF, 0xE8, 0x28, 0xC9, 0x29, 0xEB, 0x0F, 0xEC}};
// The host's interface (a dispatch interface).
inline constexpr IID IID_IPDFReader{
    0x82A72D7A, 0xBB1E, 0x4C7F, {0x90, 0x75, 0xCC, 0x3D, 0xBD, 0x2E, 0xF2, 0x7E}};
// The events; a sink answers QueryInterface for it.
inline constexpr IID DIID_IPDFReaderEvents{
    0x4C08F348, 0x73C0, 0x4CEF, {0xAC, 0xBF, 0xC5, 0x1F, 0xCE, 0x91, 0x02, 0xBC}};

inline constexpr char16_t kProgIdPDFReader[] = u"Quillon.PDFReader";

// The event numbers, 201 to 215, as the sinks receive them.
enum PDFReaderEventId : DISPID {
    kEventOnStatus = 201,
    kEventOnOpen = 202,
    kEventOnCreate = 203,
    kEventOnClose = 204,
    kEventOnDestroy = 205,
    kEventOnAddSignature = 206,
    kEventOnDelSignature = 207,
    kEventOnModSignature = 208,
    kEventOnMenuClick = 209,
    kEventOnToolsClick = 210,
    kEventOnPageNoChange = 211,
    kEventOnKeyPress = 212,
    kEventOnSnapShot = 213,
    kEventOnWebOpenAfter = 214,
    kEventOnWebSaveAfter = 215,
};

}  // namespace quillon
