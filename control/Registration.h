#pragma once
// The control's registration, as hosts find it: the class, its ProgID and
// its library, written into the per-user registry file
// (RegistryFile::defaultPath()) and removed from it again.
//
// There is one per-user file here, no machine-wide part beside it: the keys
// go to its root under the paths a COM registry has below its classes root
// (CLSID\{...}, Quillon.PDFReader, TypeLib\{...}).

#include <string>

#include "platform/com/ComTypes.h"

namespace quillon {

// Writes every key and value of the control (module path as given, the
// module file of InprocServer32 and of the library). Registering again
// writes the same values over. E_FAIL when the registry file cannot be read
// as one or written.
HRESULT RegisterPDFReader(const std::string& modulePath);
// Deletes the class key, the ProgID key and the library key with all below
// them. E_FAIL when the registry file cannot be read as one or written.
HRESULT UnregisterPDFReader();

}  // namespace quillon
