/*
 * Builds one QAction per command row and keeps two parallel vectors, actions and rows, so that
 * index i of each belongs to the same command. Lookup maps by object name, design caption and
 * alias all point into those actions. Each action's host state lives in its QAction data.
 * EnableTools rewrites those states and then reapplies UpdateActions, which combines them with
 * each row's rule and option.
 */
#include "ui/actions/MainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QString>

#include "core/settings/TResManager.h"

namespace quillon {

namespace {

QString text(int number) {
    // The resource text arrives as UTF-16 and is converted without reinterpretation.
    return QString::fromStdU16String(ResGetText(number));
}

bool option(const ActionContext& c, const char* name) {
    const auto it = c.options.find(name);
    // An option missing from the context counts as on; only an entry that is present and false
    // hides the action.
    return it == c.options.end() || it->second;
}

}  // namespace

void MainActions::add(const Command& row) {
    auto* a = new QAction(this);
    a->setObjectName(row.name());
    a->setIcon(ActionIcons::icon(row.name()));
    if (row.key) {
        a->setText(QString::fromStdU16String(row.key));
        // Keys are the design captions: they do not follow the language.
        if (row.hostKey) captions_.emplace(row.key, a);
    }
    if (row.alias) aliases_.emplace(row.alias, a);
    if (row.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
    setHostState(a, kHostEnabled);
    // The action is made checkable before setChecked below, because Qt ignores setChecked on an
    // action that is not checkable.
    if (row.check != Check::kNone || row.radio != Radio::kNone) a->setCheckable(true);
    if (row.radio != Radio::kNone) {
        // The group is created lazily on its radio's first action; QActionGroup is exclusive by
        // default, so checking one member unchecks the others.
        QActionGroup*& group = groups_.at(static_cast<size_t>(row.radio));
        if (!group) group = new QActionGroup(this);
        group->addAction(a);
    }
    if (row.check == Check::kOn) a->setChecked(true);
    if (!row.shown) a->setVisible(false);
    actions_.push_back(a);
    rows_.push_back(row);
    // When a name repeats, emplace keeps the first action, so lookup by name reaches the earliest
    // row.
    byName_.emplace(row.name(), a);
}

QAction* MainActions::action(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

int MainActions::hostState(const QAction* action) {
    // A null action reads as disabled, and so does an action without data, because an empty
    // QVariant converts to 0.
    return action ? action->data().toInt() : kHostDisabled;
}

void MainActions::setHostState(QAction* action, int state) {
    if (action) action->setData(state);
}

int MainActions::EnableTools(std::u16string_view list, int state, const ActionContext& context) {
    if (state < kHostDisabled || state > kHostHidden) return 0;
    int found = 0;
    for (const std::u16string& item : splitDelimitedList(list, u';')) {
        // A match by alias sets the state but is not counted: in "A;B", where A is only an alias,
        // the result is 1 if B is a caption.
        if (const auto alias = aliases_.find(item); alias != aliases_.end())
            setHostState(alias->second, state);
        const auto it = captions_.find(item);
        if (it == captions_.end()) continue;
        setHostState(it->second, state);
        ++found;
    }
    // This runs even when no item matched.
    UpdateActions(context);
    return found;
}

void MainActions::ApplyLanguage() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        QAction* a = actions_[i];
        const Command& row = rows_[i];
        // When there is no caption text, the design key set in add stays as the action's text.
        if (row.caption != Command::kNoText) a->setText(text(row.caption));
        if (row.hint != Command::kNoText) {
            a->setToolTip(text(row.hint));
            a->setStatusTip(text(row.hint));
        }
    }
}

void MainActions::SetActionState(QAction* action, bool enable, bool show) {
    if (!action) return;
    const int tag = hostState(action);
    // For example, a host state of 0 with enable true leaves the action visible but disabled.
    action->setVisible(tag != kHostHidden && show);
    // A hidden action keeps its enabled state.
    if (action->isVisible()) action->setEnabled(tag == kHostEnabled && enable);
}

void MainActions::UpdateActions(const ActionContext& c) {
    for (size_t i = 0; i < actions_.size(); ++i) {
        const Command& row = rows_[i];
        // Rows without a rule keep whatever state they have, and host states are never applied to
        // them here.
        if (!row.enable) continue;
        SetActionState(actions_[i], row.enable(c), !row.option || option(c, row.option));
    }
}

std::vector<std::u16string> splitDelimitedList(std::u16string_view list, char16_t delimiter) {
    std::vector<std::u16string> items;
    const size_t n = list.size();
    size_t i = 0;
    // Blanks are the codes 1 through 32; NUL is excluded so that it can end the list further down.
    auto blank = [&](size_t k) { return k < n && list[k] >= 1 && list[k] <= u' '; };
    while (blank(i)) ++i;
    while (i < n) {
        std::u16string item;
        if (list[i] == u'"') {
            // A quoted item runs to the closing quote; "" inside is one quote.
            ++i;
            while (i < n) {
                if (list[i] == u'"') {
                    if (i + 1 < n && list[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += list[i++];
            }
        } else {
            while (i < n && list[i] > u' ' && list[i] != delimiter) item += list[i++];
        }
        items.push_back(std::move(item));
        while (blank(i)) ++i;
        // For example, "a;" yields "a" and an empty item, and "a;;b" yields "a", an empty item and
        // "b".
        if (i < n && list[i] == delimiter) {
            // A delimiter at the very end still ends an empty last item.
            if (i + 1 == n) items.emplace_back();
            ++i;
            while (blank(i)) ++i;
        } else if (i < n && list[i] == 0) {
            // Any other character, such as the b in "a b", starts the next item on the following
            // pass.
            break;
        }
    }
    // An empty or all-blank list gives no items.
    return items;
}

}  // namespace quillon
