// The date-format dialog of the seal object's date stamp.

#include "seals/TSignature.h"

namespace quillon {

int TSignature::DateSetClick() {
    return -1;
}

}  // namespace quillon
