#pragma once
// A command of the main window apart from what it runs: its action's object
// name, the design caption by which the host names it, its shortcut and
// language texts, how its action checks, and the rule by which UpdateActions
// enables and shows it. CommandRow adds what it runs.

#include <cstdint>

#include "ui/actions/ActionContext.h"
#include "ui/actions/CommandId.h"

namespace quillon {

// A condition on the window's state; ActionRules holds those the rows use.
using ActionCondition = bool (*)(const ActionContext&);

// Whether the action can be checked, and whether it starts checked.
enum class Check : uint8_t { kNone, kOff, kOn };
// The radio groups: one action of a group is checked at a time. An action in
// a group can be checked whatever its Check says.
enum class Radio : uint8_t { kNone, kZoom, kDisplayMode, kTool };

struct Command {
    static constexpr int kNoText = -1;

    CommandId id{};
    // The action's object name ("actOpenLocal").
    const char* name() const { return commandName(id); }
    // The design caption: the action's text until a language text replaces
    // it, and the key by which the host names the action (whatever the
    // language). Null for an action that has none.
    const char16_t* key = nullptr;
    // False when another command holds the same design caption as its key:
    // the host's name reaches that one.
    bool hostKey = true;
    // Another name by which the host sets this action; EnableTools does not
    // count it.
    const char16_t* alias = nullptr;
    const char* shortcut = nullptr;  // as QKeySequence reads it ("Ctrl+O")
    int caption = kNoText;           // language texts of caption and hint
    int hint = kNoText;
    Check check = Check::kNone;
    Radio radio = Radio::kNone;
    bool shown = true;  // false: out of sight from the start
    // UpdateActions enables the action when enable holds and shows it when
    // the seal object's option of that name is on (always when null). An
    // action without enable is left as it is.
    ActionCondition enable = nullptr;
    const char* option = nullptr;
    // Its handler comes with later work; until then the command runs nothing.
    bool later = false;
};

}  // namespace quillon
