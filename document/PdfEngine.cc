/*
 * Normalises rotation angles into 0..359 and names the kinds of link action.
 */
#include "document/PdfEngine.h"

namespace quillon {

int normalizeRotation(int angle) {
    // The remainder keeps the sign of angle: -90 stays -90 here and becomes 270 below; 450 becomes
    // 90.
    angle %= 360;
    if (angle < 0) angle += 360;
    return angle;
}

// Only multiples of 90 pass: -450 normalises to 270 and passes, 45 fails.
bool isValidRotation(int angle) {
    angle = normalizeRotation(angle);
    return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

const char* PageLink::kindName(Kind kind) {
    switch (kind) {
        case kGoTo:
            return "linkActionGoTo";
        case kGoToR:
            return "linkActionGoToR";
        case kLaunch:
            return "linkActionLaunch";
        case kUri:
            return "linkActionUri";
        case kNamed:
            return "linkActionNamed";
        case kMovie:
            return "linkActionMovie";
        // kUnknown, and any value outside the enum, falls through to the unknown name.
        case kUnknown:
            break;
    }
    return "linkActionUnknown";
}

}  // namespace quillon
