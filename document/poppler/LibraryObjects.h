#pragma once
// Our objects as the PDF library's, for its view of the same document. Object
// numbers agree on both sides of the bridge, so a reference stays a reference
// and the library resolves it through its own table. A stream's stored bytes
// (decrypted, still encoded) are copied into a buffer that the library's
// stream owns, with the library's decoders stacked on it: nothing the library
// holds reads our objects later, when another thread may be editing them.
//
// Every function here reads our objects: call it under the lock of their
// document's XRef whenever another thread may edit the document.

// clang-format off
#include <Object.h>
// clang-format on

class XRef;  // the library's

namespace quillon {

class Object;
class XRef;

// The value itself, converted; an indirect object's own value too. Nested
// references and indirect objects become references. Null when the value
// (a deep or hostile structure) exceeds the bounds of one conversion.
::Object libraryValue(::XRef* lib, Object* value, XRef* xref);

// A reference for a reference or an indirect object, the converted value for
// a direct one.
::Object libraryReference(::XRef* lib, Object* value, XRef* xref);

// The library's object for value: a reference resolved by the library, a
// direct value converted.
::Object libraryObject(::XRef* lib, Object* value, XRef* xref);

// The generation under which the library knows our indirect object (objects
// in object streams have 0).
int libraryGeneration(const Object* indirect, XRef* xref);

}  // namespace quillon
