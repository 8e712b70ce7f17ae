#include "seals/LoadTick.h"

#include "core/base/ProcessSerial.h"

namespace quillon {

// The same counter as the documents' own load ticks, so a tick the seal
// object takes never equals one a document took.
std::int32_t LoadTick::Next() {
    return ProcessSerial::Next();
}

}  // namespace quillon
