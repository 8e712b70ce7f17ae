#pragma once
// What JBIG2 data asks of its decoder, read from its segment headers alone:
// the bitmaps of its pages and regions, which the decoder makes whole (and
// fills, however few bytes of coded data follow) before it hands out the
// first byte. A few dozen bytes can declare gigabytes; the decoders and the
// page budget look here first, so such data is refused instead of decoded.

#include <cstdint>
#include <string>

namespace quillon {

class Object;
class Stream;

// The bytes of the page and region bitmaps that embedded JBIG2 data (a PDF
// stream's segments, without a file header) declares. Segments after one of
// unknown length are not looked for.
int64_t jbig2DeclaredBytes(const std::string& data);

// The same for the encoded data a JBIG2 stage reads (input, read through a
// copy within its stream bound) and the global segments its parameters name
// (params may be null or not a dictionary).
int64_t jbig2DeclaredBytes(Stream* input, Object* params);

}  // namespace quillon
