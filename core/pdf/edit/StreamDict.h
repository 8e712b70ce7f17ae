#pragma once
// Stream dictionaries for bytes stored anew: an image or form rewritten with
// new data keeps its own entries but not those that said how the old bytes
// were stored; the stream builder sets the new encoding.

#include <initializer_list>

namespace quillon {

class Object;
class XRef;

// A copy of the stream dictionary dict without the entries that describe
// how its bytes are stored ("Length", "Filter", "DecodeParms", "F",
// "FFilter", "FDecodeParms", "DL") and without those in also; a new direct
// dictionary of xref owned by nobody yet (empty when dict is no dictionary).
Object* dictForNewBytes(XRef* xref, Object* dict, std::initializer_list<const char*> also = {});

}  // namespace quillon
