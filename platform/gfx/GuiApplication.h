#pragma once
// The graphics library's application object, which fonts and the clipboard
// need. A window host makes its own; hosts without a window (the tool, the
// tests) call this first, and get one on the offscreen platform unless the
// environment names another.

namespace quillon {

// Makes the application object unless one exists; it lives until the
// program ends. False when it cannot be made.
bool ensureGuiApplication();

}  // namespace quillon
