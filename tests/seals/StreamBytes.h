#pragma once
// The decoded bytes of a stream object, for the seal suites that look into
// what a seal wrote: its record and the form that draws its picture.

#include <string>

#include "core/pdf/Object.h"

namespace quillon::test {

// Empty when the object is missing or no stream.
inline std::string streamBytes(Object* stream) {
    std::string out;
    if (!stream || !stream->isStream()) return out;
    stream->streamReset();
    for (int c; (c = stream->streamGetChar()) != -1;) out.push_back(static_cast<char>(c));
    return out;
}

}  // namespace quillon::test
