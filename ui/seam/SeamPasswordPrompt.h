#pragma once
// The engine's password prompt answered through the seam's password box:
// what a window hands to its documents (WindowInfo::setPasswordPrompt).

namespace quillon {

struct StandardAuthData;
class UiSeam;

// The box captioned with language text 40 and showing prompt (UTF-8); a new
// StandardAuthData holding the typed text as both passwords, or null when the
// box was cancelled or there is no seam. A cancelled box never hands back
// what was partly typed.
StandardAuthData* promptThroughSeam(const char* prompt);
// The same through seam (null: no box, null answer).
StandardAuthData* promptThroughSeam(const char* prompt, UiSeam* seam);

}  // namespace quillon
