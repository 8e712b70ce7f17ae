#pragma once
// The actions of the main window, one for each command row the window
// registered (CommandRegistry): its object name, design caption (the key by
// which the host names it), shortcut, language texts and picture
// (ActionIcons). Each action's host
// state (0 disabled, 1 enabled, 2 hidden) is kept with it; UpdateActions
// enables and shows the actions by their rows' rules from the window's state,
// within what the host allows.

#include <QObject>
#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/actions/ActionContext.h"
#include "ui/actions/ActionIcons.h"
#include "ui/actions/CommandRow.h"

class QAction;
class QActionGroup;

namespace quillon {

class MainActions final : public QObject {
    Q_OBJECT

  public:
    static constexpr int kHostDisabled = 0;
    static constexpr int kHostEnabled = 1;
    static constexpr int kHostHidden = 2;

    // An action for each row, in the rows' order. What the rows run is the
    // window's to connect.
    template <class Window>
    explicit MainActions(std::span<const CommandRow<Window>> rows, QObject* parent = nullptr)
        : QObject(parent) {
        ActionIcons::chooseTheme();
        for (const Command& row : rows) add(row);
        ApplyLanguage();
    }

    // The action of that object name ("actOpenLocal"); null when none.
    QAction* action(std::string_view name) const;
    // The action of a command; every command has one.
    QAction* action(CommandId id) const { return action(commandName(id)); }
    const std::vector<QAction*>& actions() const { return actions_; }
    static int hostState(const QAction* action);
    static void setHostState(QAction* action, int state);

    // Sets the host state of the actions a ";"-separated list names by
    // their design captions; how many were named. A state outside 0..2
    // changes nothing and answers 0. The context is what UpdateActions
    // then applies.
    int EnableTools(std::u16string_view list, int state, const ActionContext& context);
    // Captions and hints from the current language.
    void ApplyLanguage();
    void UpdateActions(const ActionContext& context);
    // Visible when the host does not hide it and show holds; a visible
    // action is enabled when the host enables it and enable holds.
    static void SetActionState(QAction* action, bool enable, bool show);

  private:
    void add(const Command& row);

    std::vector<QAction*> actions_;
    // The row of each action, by the action's index.
    std::vector<Command> rows_;
    std::map<std::string, QAction*, std::less<>> byName_;
    std::map<std::u16string, QAction*> captions_;
    std::map<std::u16string, QAction*> aliases_;
    // The radio groups by Radio, made with their first action.
    std::array<QActionGroup*, static_cast<size_t>(Radio::kTool) + 1> groups_{};
};

// The items of a ";"-separated list as the host writes it: blanks separate
// items as well, unless an item is enclosed in double quotes (a doubled
// quote inside stands for one).
std::vector<std::u16string> splitDelimitedList(std::u16string_view list, char16_t delimiter);

}  // namespace quillon
