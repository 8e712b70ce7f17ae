#pragma once
// The actions of the main window: every command the menu bar, the tool bars,
// the popup menus and the host reach, with its design caption (the key by
// which the host names it), shortcut and language texts. Each action's host
// state (0 disabled, 1 enabled, 2 hidden) is kept with it; UpdateActions
// enables and shows the actions from the window's state within what the host
// allows.

#include <QObject>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QActionGroup;

namespace quillon {

// What the rules of UpdateActions look at.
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

class MainActions final : public QObject {
    Q_OBJECT

  public:
    static constexpr int kHostDisabled = 0;
    static constexpr int kHostEnabled = 1;
    static constexpr int kHostHidden = 2;

    explicit MainActions(QObject* parent = nullptr);

    // The action of that object name ("actOpenLocal"); null when none.
    QAction* action(std::string_view name) const;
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
    QAction* add(const char* name, const char16_t* key, const char* shortcut, int caption,
                 int hint);

    std::vector<QAction*> actions_;
    std::map<std::string, QAction*, std::less<>> byName_;
    std::map<std::u16string, QAction*> captions_;
    std::map<const QAction*, std::pair<int, int>> texts_;
};

// The items of a ";"-separated list as the host writes it: blanks separate
// items as well, unless an item is enclosed in double quotes (a doubled
// quote inside stands for one).
std::vector<std::u16string> splitDelimitedList(std::u16string_view list, char16_t delimiter);

}  // namespace quillon
