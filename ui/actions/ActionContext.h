#pragma once
// What the rules of UpdateActions look at: the window's document, the host's
// rights, the canvas's search and the seal components.

#include <map>
#include <string>

namespace quillon {

struct ActionContext {
    bool open = false;      // a document is open
    int modCount = 0;       // the document's modification count
    bool saveRight = true;  // the host's SaveRight and PrintRight
    bool printRight = true;
    bool savePermission = true;  // the document's permissions
    bool printPermission = true;
    bool copyPermission = true;
    bool searched = false;  // the main canvas has run a search
    // The seal components' readiness and abilities.
    bool keyEngineReady = false;
    bool handwritingReady = false;
    bool imageReady = false;
    bool handwritingPostil = false;    // supports "ExecuteFSHandWrite"
    bool handwritingStraddle = false;  // supports "ExecuteStraddleSignatureSet"
    bool handwritingRaycode = false;   // supports "ExecutePrintBitmapByText"
    // The seal object's button and menu options by name ("BtnSignature");
    // an option not listed is on.
    std::map<std::string, bool> options;
};

}  // namespace quillon
