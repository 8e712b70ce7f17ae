#pragma once
// How the engine asks the user for a password: the prompt text in, what the
// user typed out. Whoever opens a document can give the document its own
// prompt (asked by whoever shows it), so two documents open in one process
// each ask through their own; a document without one asks through
// the process-wide default (SecurityHandler::setAuthPrompt).

#include <functional>

namespace quillon {

struct StandardAuthData;

// A new StandardAuthData (both passwords the typed text), or null when the
// user cancels.
using AuthPrompt = std::function<StandardAuthData*(const char* prompt)>;

}  // namespace quillon
