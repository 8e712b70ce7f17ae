#pragma once
// Whether an action a sealed document runs can change what its pages show.
// Actions are not drawn, yet a reader runs them: an open action that
// switches a layer off, resets a form or hides an annotation shows another
// page than the one sealed without a byte of that page changing. Judged the
// cautious way: an action is harmless only when it is of a kind known not
// to touch what is shown, and a script only when it does nothing but show a
// message; every other kind, and every action that cannot be read, can.

#include <functional>
#include <string_view>

namespace quillon {

class Object;

class ActionWeight {
  public:
    // Resolves a value as the reader does (a reference to what it names, the
    // shared null for one that names nothing); any other value as it is.
    using Resolve = std::function<Object*(Object*)>;

    // Whether running action, and the actions its Next names, can change
    // what a page shows. action: an action dictionary, or a reference to one.
    // onOpening: the action runs when the document opens, where going to
    // or launching another document shows it instead of the sealed pages.
    static bool altersPages(Object* action, const Resolve& resolve, bool onOpening = false);
    // Whether a script does nothing but show messages (app.alert, app.beep,
    // console.println, console.show, console.clear with literal arguments).
    static bool harmlessScript(std::string_view script);
    // The text of a script given as a string or a stream; false beyond
    // maxBytes or when it cannot be read.
    static bool scriptText(Object* script, std::string* text, size_t maxBytes);
};

}  // namespace quillon
