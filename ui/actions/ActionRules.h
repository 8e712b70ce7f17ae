#pragma once
// The conditions by which UpdateActions enables the window's commands, one
// for each rule a command's row can name. The seal commands' conditions need
// the components they drive; whether a seal command shows at all is the seal
// object's option, which the row names apart.

#include "ui/actions/ActionContext.h"

namespace quillon {

struct ActionRules {
    static bool always(const ActionContext&) { return true; }
    static bool open(const ActionContext& c) { return c.open; }
    // Open, and the host and the document both allow saving; edited also
    // wants edits that no save has written.
    static bool savable(const ActionContext& c) {
        return c.open && c.saveRight && c.savePermission;
    }
    static bool edited(const ActionContext& c) { return savable(c) && c.modCount != 0; }
    static bool printable(const ActionContext& c) {
        return c.open && c.printRight && c.printPermission;
    }
    static bool copyable(const ActionContext& c) { return c.open && c.copyPermission; }
    // "Find next" has nothing to go on before a search.
    static bool searched(const ActionContext& c) { return c.open && c.searched; }
    // The seal commands that sign with the user's key.
    static bool sealKey(const ActionContext& c) { return c.open && c.keyEngineReady; }
    static bool handwriting(const ActionContext& c) { return sealKey(c) && c.handwritingReady; }
    static bool postil(const ActionContext& c) { return sealKey(c) && c.handwritingPostil; }
    static bool barcode(const ActionContext& c) { return sealKey(c) && c.imageReady; }
    // The handwriting component places these on its own, without the key.
    static bool straddle(const ActionContext& c) { return c.open && c.handwritingStraddle; }
    static bool raycode(const ActionContext& c) { return c.open && c.handwritingRaycode; }
};

}  // namespace quillon
