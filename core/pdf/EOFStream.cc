/*
 * Copying copies the stream below and wraps it; a failed copy yields null.
 */
#include "core/pdf/EOFStream.h"

namespace quillon {

Stream* EOFStream::copy(XRef* target) {
    Stream* s = str_->copy(target);
    return s ? new EOFStream(s) : nullptr;
}

}  // namespace quillon
