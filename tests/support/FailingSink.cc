/*
 * Each piece is stored whole while it fits the remaining budget; otherwise nothing is stored.
 */
#include "support/FailingSink.h"

namespace quillon::test {

bool FailingSink::rawWrite(const void* data, int count) {
    if (count > budget_) return false;
    budget_ -= count;
    return CMemWriter::rawWrite(data, count);
}

}  // namespace quillon::test
