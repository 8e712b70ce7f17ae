/*
 * Writes the control's keys into the per-user registry file and removes them again. Registration
 * chains every write with &&, so the first write that fails skips all later writes and the save.
 * Unregistration deletes the three key trees and saves only when one of them was there.
 */
#include "control/Registration.h"

#include "control/Quillon_tlb.h"
#include "platform/AnsiCodePage.h"
#include "platform/com/Guid.h"
#include "platform/com/Registry.h"

namespace quillon {

namespace {

// The verbs a container offers for the control: (number, name, menu flags,
// attributes), each written as Verb\<number> = "name,flags,attributes".
struct Verb {
    int number;
    const char* name;
    int menuFlags;
    int attributes;
};
// The one verb is written as Verb\0 = "Properties,0,2".
constexpr Verb kVerbs[] = {{0, "Properties", 0, 2}};

// OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT
// | OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE.
constexpr const char* kMiscStatus = "131473";

// Registration and removal both build their keys from the identifiers in Quillon_tlb.h, so they
// always name the same class and library keys.
std::string classKey() {
    return "CLSID\\" + formatGuid(CLSID_PDFReader);
}

std::string libraryKey() {
    return "TypeLib\\" + formatGuid(LIBID_Quillon);
}

}  // namespace

HRESULT RegisterPDFReader(const std::string& modulePath) {
    const std::string path = RegistryFile::defaultPath();
    // If either path is empty, the function fails before the registry file is opened.
    if (path.empty() || modulePath.empty()) return E_FAIL;
    RegistryFile registry(path);
    if (!registry.ok()) return E_FAIL;
    const std::string cls = classKey();
    const std::string progId = WideToUtf8(kProgIdPDFReader);
    // Each value goes under the key's default name "" unless a name is given, as ThreadingModel
    // is.
    bool written = registry.setValue(cls, "", "PDFReader") &&
                   registry.setValue(cls + "\\InprocServer32", "", modulePath) &&
                   registry.setValue(cls + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                   registry.setValue(progId, "", "PDFReader") &&
                   registry.setValue(progId + "\\CLSID", "", formatGuid(CLSID_PDFReader)) &&
                   registry.setValue(cls + "\\ProgID", "", progId) &&
                   registry.setValue(cls + "\\Version", "", "1.0") &&
                   registry.setValue(cls + "\\Typelib", "", formatGuid(LIBID_Quillon)) &&
                   // The library is the member table compiled into the module.
                   registry.setValue(libraryKey() + "\\1.0", "", "Quillon Library") &&
                   registry.setValue(libraryKey() + "\\1.0\\0\\linux", "", modulePath) &&
                   registry.setValue(cls + "\\MiscStatus", "", "0") &&
                   registry.setValue(cls + "\\MiscStatus\\1", "", kMiscStatus) &&
                   registry.setValue(cls + "\\ToolboxBitmap32", "", modulePath + ",1") &&
                   registry.setValue(cls + "\\Control", "", "") &&
                   registry.setValue(cls + "\\Verb", "", "");
    // Once written is false, && skips setValue, so no further verb is written.
    for (const Verb& v : kVerbs) {
        written =
            written && registry.setValue(cls + "\\Verb\\" + std::to_string(v.number), "",
                                         std::string(v.name) + "," + std::to_string(v.menuFlags) +
                                             "," + std::to_string(v.attributes));
    }
    // save runs only when every write succeeded.
    return written && registry.save() ? S_OK : E_FAIL;
}

HRESULT UnregisterPDFReader() {
    const std::string path = RegistryFile::defaultPath();
    if (path.empty()) return E_FAIL;
    RegistryFile registry(path);
    if (!registry.ok()) return E_FAIL;
    bool found = registry.deleteTree(classKey());
    // The call comes before || so that each tree is deleted even when an earlier one was found;
    // found only records whether any tree existed.
    found = registry.deleteTree(WideToUtf8(kProgIdPDFReader)) || found;
    found = registry.deleteTree(libraryKey()) || found;
    // A registry that never held the control is left as it is.
    if (!found) return S_OK;
    return registry.save() ? S_OK : E_FAIL;
}

}  // namespace quillon
