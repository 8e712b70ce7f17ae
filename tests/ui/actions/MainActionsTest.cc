// The actions of the main window: the rules that enable and show them for
// the window's state within the host's state, the host naming them by their
// design captions, and their captions in each language.

#include <gtest/gtest.h>

#include <QAction>

#include "ui/UiTestSupport.h"
#include "ui/actions/MainActions.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

using test::u8;

// Tests for MainActions, built from the main window's command rows. They feed ActionContext values
// to UpdateActions and read each action back as one letter through stateOf. They also set host
// states by caption lists through EnableTools, split such lists with splitDelimitedList, and
// switch captions with ResSelectLanguage followed by ApplyLanguage. One actions_ object lives
// through each test, so a host state set by EnableTools stays in force across later UpdateActions
// calls. closedDocument marks every engine and handwriting capability ready with no document open;
// the other contexts start from it.
ActionContext closedDocument() {
    ActionContext c;
    c.keyEngineReady = c.handwritingReady = c.imageReady = true;
    c.handwritingPostil = c.handwritingStraddle = c.handwritingRaycode = true;
    return c;
}

// Differs from closedDocument only in open, so any column built from it differs from "open" only
// in the fields the test changes.
ActionContext openDocument() {
    ActionContext c = closedDocument();
    c.open = true;
    return c;
}

class MainActionsTest : public ::testing::Test {
  protected:
    // Declared before actions_, so it is constructed first and destroyed last.
    test::ScopedStore store_;
    // Holds one QAction per command row (70 by the last test), each found by its object name.
    MainActions actions_{TfrmMain::commands().rows()};

    // "E" enabled and shown, "D" disabled and shown, "H" hidden.
    std::string stateOf(const char* name) {
        // A name with no action gives "?", which matches no expected letter, so a misspelt row
        // fails its check rather than dereferencing null.
        const QAction* a = actions_.action(name);
        if (!a) return "?";
        // Visibility is read before enabled, so a hidden action reads "H" whatever its enabled
        // flag.
        if (!a->isVisible()) return "H";
        return a->isEnabled() ? "E" : "D";
    }
};

// Each row string holds nine letters, one per column. For example, actSaveLocal "DDEDDDDDD" is
// enabled only in "modified", because "no rights" and "no permissions" are both built from that
// same modified context.
TEST_F(MainActionsTest, RulesFollowTheDocumentAndItsRights) {
    struct Column {
        const char* title;
        ActionContext context;
    };
    ActionContext modified = openDocument();
    // A nonzero modCount is what turns actSaveLocal on in this column.
    modified.modCount = 3;
    ActionContext noCopy = openDocument();
    noCopy.copyPermission = false;
    // Built from modified rather than open, so save-local would be enabled except for the right or
    // permission taken away.
    ActionContext noRights = modified;
    noRights.saveRight = false;
    noRights.printRight = false;
    ActionContext noPermissions = modified;
    noPermissions.savePermission = false;
    noPermissions.printPermission = false;
    ActionContext searched = openDocument();
    searched.searched = true;
    ActionContext noKey = openDocument();
    noKey.keyEngineReady = false;
    ActionContext optionsOff = openDocument();
    // Only these three options are off, so actSignature, actSignLook and actSignDelete read "H"
    // here while actSignWrite and actSignStraddle stay "E".
    optionsOff.options = {
        {"BtnSignature", false}, {"MenuDeleteSign", false}, {"BtnGroupVerify", false}};
    const Column columns[] = {
        {"closed", closedDocument()}, {"open", openDocument()}, {"modified", modified},
        {"no copy", noCopy},          {"no rights", noRights},  {"no permissions", noPermissions},
        {"searched", searched},       {"no key", noKey},        {"options off", optionsOff}};
    struct Row {
        const char* action;
        std::string states;  // one letter per column
    };
    // Reading actSignature "DEEEEEEDH": disabled with no document and with no key engine (column
    // 7), hidden in "options off" (column 8). actFindNext is enabled only in "searched".
    const Row rows[] = {
        {"actOpenLocal", "EEEEEEEEE"},    {"actSetup", "EEEEEEEEE"},
        {"actSaveLocal", "DDEDDDDDD"},    {"actSaveAs", "DEEEDDEEE"},
        {"actPrintPDF", "DEEEDDEEE"},     {"actClosePDF", "DEEEEEEEE"},
        {"actZoomIn", "DEEEEEEEE"},       {"actDisplayMode4", "DEEEEEEEE"},
        {"actDragging", "DEEEEEEEE"},     {"actSelText", "DEEDEEEEE"},
        {"actSnapShot", "DEEDEEEEE"},     {"actFindNext", "DDDDDDEDD"},
        {"actSignature", "DEEEEEEDH"},    {"actSignWrite", "DEEEEEEDE"},
        {"actSignStraddle", "DEEEEEEEE"}, {"actSignLook", "DEEEEEEEH"},
        {"actSignCheck", "EEEEEEEEE"},    {"actSignDelete", "EEEEEEEEH"},
    };
    // Column k's expected letter is states[k]. The same actions_ object is updated column after
    // column, so each column also shows that the previous result is overwritten.
    for (size_t k = 0; k < std::size(columns); ++k) {
        SCOPED_TRACE(columns[k].title);
        actions_.UpdateActions(columns[k].context);
        for (const Row& row : rows)
            EXPECT_EQ(stateOf(row.action), row.states.substr(k, 1)) << row.action;
    }
}

// Every action UpdateActions rules, and some it leaves alone, in states that
// each take away one thing the rules look at.
TEST_F(MainActionsTest, EveryActionFollowsItsRule) {
    // Takes the context by value, applies change to the copy and returns it. Each state therefore
    // differs from its base in one field, and the base stays unchanged.
    auto with = [](ActionContext c, auto change) {
        change(c);
        return c;
    };
    const ActionContext open = openDocument();
    const ActionContext edited = with(open, [](ActionContext& c) { c.modCount = 2; });
    ActionContext optionsOff = open;
    // Turns off all fourteen listed option names at once.
    for (const char* name :
         {"BtnSignature", "BtnHandwrite", "BtnPostil", "BtnBarCode", "BtnParamSet", "BtnStraddle",
          "BtnRaycode", "BtnGroupVerify", "MenuDocVerify", "MenuDeleteSign", "MenuDoffSign",
          "MenuDigitalSign", "MenuDigitalVerify", "MenuLookCertificate"})
        optionsOff.options[name] = false;
    // The last state, with both no document and options off, shows that hiding wins: seal rows end
    // in "HH" while whenOpen ends in "D".
    ActionContext closedOptionsOff = optionsOff;
    closedOptionsOff.open = false;
    // The rows below have one letter per state, in this order.
    const std::pair<const char*, ActionContext> states[] = {
        {"closed", closedDocument()},
        {"open", open},
        {"edited", edited},
        {"no save right", with(edited, [](ActionContext& c) { c.saveRight = false; })},
        {"no print right", with(open, [](ActionContext& c) { c.printRight = false; })},
        {"no save permission", with(edited, [](ActionContext& c) { c.savePermission = false; })},
        {"no print permission", with(open, [](ActionContext& c) { c.printPermission = false; })},
        {"no copy permission", with(open, [](ActionContext& c) { c.copyPermission = false; })},
        {"searched", with(open, [](ActionContext& c) { c.searched = true; })},
        {"no key engine", with(open, [](ActionContext& c) { c.keyEngineReady = false; })},
        {"no handwriting", with(open, [](ActionContext& c) { c.handwritingReady = false; })},
        {"no image", with(open, [](ActionContext& c) { c.imageReady = false; })},
        {"no postil", with(open, [](ActionContext& c) { c.handwritingPostil = false; })},
        {"no straddle", with(open, [](ActionContext& c) { c.handwritingStraddle = false; })},
        {"no raycode", with(open, [](ActionContext& c) { c.handwritingRaycode = false; })},
        {"options off", optionsOff},
        {"closed, options off", closedOptionsOff},
    };
    // Index key for the 17 letters: 0 closed, 1 open, 2 edited, 3-7 a right or permission removed,
    // 8 searched, 9 no key engine, 10-14 a handwriting capability missing, 15-16 options off.
    const std::string always = "EEEEEEEEEEEEEEEEE";
    const std::string whenOpen = "DEEEEEEEEEEEEEEED";
    // Disabled with no document and at index 9 (no key engine), hidden whenever options are off.
    const std::string sealKey = "DEEEEEEEEDEEEEEHH";
    // Unlike sealKey, these stay enabled even with no document; only the options hide them.
    const std::string sealMenu = "EEEEEEEEEEEEEEEHH";
    // Per-action dependencies, traced: actSignWrite adds D at 10 (no handwriting), actSignPostil
    // at 12, actSignBarcode at 11 (no image). actSignStraddle and actSignRaycode are disabled only
    // by their own flag (13, 14), not by the key engine. actSaveAs is D at 3 and 5, actPrintPDF at
    // 4 and 6.
    const std::pair<const char*, std::string> rows[] = {
        {"actOpenLocal", always},
        {"actSetup", always},
        {"actAbout", always},
        {"actPrnMana", always},
        {"actFullScreen", always},
        {"actSaveLocal", "DDEDDDDDDDDDDDDDD"},
        {"actSaveAs", "DEEDEDEEEEEEEEEED"},
        {"actPrintPDF", "DEEEDEDEEEEEEEEED"},
        {"actClosePDF", whenOpen},
        {"actDocInfo", whenOpen},
        {"actZoom100", whenOpen},
        {"actZoomPage", whenOpen},
        {"actZoomWidth", whenOpen},
        {"actZoomIn", whenOpen},
        {"actZoomOut", whenOpen},
        {"actDisplayMode1", whenOpen},
        {"actDisplayMode2", whenOpen},
        {"actDisplayMode3", whenOpen},
        {"actDisplayMode4", whenOpen},
        {"actPageFirst", whenOpen},
        {"actPageBack", whenOpen},
        {"actPageNext", whenOpen},
        {"actPageLast", whenOpen},
        {"actRotateLeft", whenOpen},
        {"actRotateRight", whenOpen},
        {"actDragging", whenOpen},
        {"actFindFirst", whenOpen},
        {"actWateMark", whenOpen},
        {"actSelText", "DEEEEEEDEEEEEEEED"},
        {"actSnapShot", "DEEEEEEDEEEEEEEED"},
        {"actFindNext", "DDDDDDDDEDDDDDDDD"},
        {"actSignature", sealKey},
        {"actSignParam", sealKey},
        {"actSignWrite", "DEEEEEEEEDDEEEEHH"},
        {"actSignPostil", "DEEEEEEEEDEEDEEHH"},
        {"actSignBarcode", "DEEEEEEEEDEDEEEHH"},
        {"actSignStraddle", "DEEEEEEEEEEEEDEHH"},
        {"actSignRaycode", "DEEEEEEEEEEEEEDHH"},
        {"actSignLook", "DEEEEEEEEEEEEEEHH"},
        {"actSignCheck", sealMenu},
        {"actSignDelete", sealMenu},
        {"actSignDoff", sealMenu},
        {"actSignCert", sealMenu},
        {"actCertCheck", sealMenu},
        {"actCertView", sealMenu},
        // Left as they are.
        {"actShowTools", always},
        {"actCopytxt", always},
        {"actAddBookmark", always},
        {"actFiles", always},
        {"actDelPostil", always},
        {"actPadControl", "HHHHHHHHHHHHHHHHH"},
    };
    // states[k].second is applied to the same actions_ each time, so untouched actions must still
    // read their starting state after all 17 updates.
    for (size_t k = 0; k < std::size(states); ++k) {
        SCOPED_TRACE(states[k].first);
        actions_.UpdateActions(states[k].second);
        for (const auto& [name, letters] : rows)
            EXPECT_EQ(stateOf(name), letters.substr(k, 1)) << name;
    }
}

// With kHostDisabled or kHostHidden the host state overrides the rule whether a document is open
// or not. With kHostEnabled the rule decides, giving "E" when open and "D" when closed.
TEST_F(MainActionsTest, TheHostStateLimitsTheRules) {
    const ActionContext open = openDocument();
    struct Row {
        int state;
        std::string open, closed;
    };
    const Row rows[] = {{MainActions::kHostDisabled, "D", "D"},
                        {MainActions::kHostHidden, "H", "H"},
                        {MainActions::kHostEnabled, "E", "D"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        // The result counts the captions in the list that matched an action, here the one caption
        // paired with actClosePDF.
        EXPECT_EQ(actions_.EnableTools(u"关闭文档", row.state, open), 1);
        EXPECT_EQ(stateOf("actClosePDF"), row.open);
        // The host state set by EnableTools persists through this later UpdateActions.
        actions_.UpdateActions(closedDocument());
        EXPECT_EQ(stateOf("actClosePDF"), row.closed);
    }
    // A hidden action keeps the enabled state it had: shown again, it is
    // enabled as before.
    actions_.UpdateActions(open);
    // Although the context passed here is closed, the enabled flag set by the open update above is
    // kept while the action is hidden.
    actions_.EnableTools(u"关闭文档", MainActions::kHostHidden, closedDocument());
    EXPECT_EQ(stateOf("actClosePDF"), "H");
    actions_.action(CommandId::ClosePDF)->setVisible(true);
    EXPECT_TRUE(actions_.action(CommandId::ClosePDF)->isEnabled());
}

// The count returned covers only the keyed captions that matched. A state of 3 or -1 matches
// nothing and leaves the host state at 1, and an object name such as "actAbout" is not a key.
TEST_F(MainActionsTest, EnableToolsNamesActionsByTheirDesignCaptions) {
    const ActionContext open = openDocument();
    struct Row {
        std::u16string list;
        int state;
        int found;
        std::vector<std::pair<const char*, int>> states;
    };
    const Row rows[] = {
        // The save-as alias sets its action but is not counted.
        {u"打开文档;另存为...", 2, 1, {{"actOpenLocal", 2}, {"actSaveAs", 2}}},
        {u"打开文档 ; 保存文档;", 0, 2, {{"actOpenLocal", 0}, {"actSaveLocal", 0}}},
        // Blanks separate items unless quoted.
        {u"\"打开文档\" 打印文档", 2, 2, {{"actOpenLocal", 2}, {"actPrintPDF", 2}}},
        {u"\" 文件(&F) \";no such action;;", 0, 1, {{"actFiles", 0}}},
        {u"", 1, 0, {}},
        {u"打开文档", 3, 0, {{"actOpenLocal", 1}}},
        {u"打开文档", -1, 0, {{"actOpenLocal", 1}}},
        // actAbout has no key.
        {u"actAbout", 0, 0, {{"actAbout", 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.list) + " " + std::to_string(row.state));
        // Every action is reset to host state 1, the state a fresh MainActions starts with, so no
        // row inherits the previous row's states.
        for (QAction* a : actions_.actions()) MainActions::setHostState(a, 1);
        EXPECT_EQ(actions_.EnableTools(row.list, row.state, open), row.found);
        for (const auto& [name, state] : row.states)
            EXPECT_EQ(MainActions::hostState(actions_.action(name)), state) << name;
    }
    // Keys stay the design captions after a language switch.
    ASSERT_TRUE(ResSelectLanguage(u"English"));
    actions_.ApplyLanguage();
    // State 2 leaves actOpenLocal hidden here, so the caption still matched after the switch.
    EXPECT_EQ(actions_.EnableTools(u"打开文档", 2, open), 1);
    EXPECT_EQ(stateOf("actOpenLocal"), "H");
}

// Traced rows: blanks split like ';', but runs of blanks give no empty items. A ';' at either end
// gives one empty item. A doubled quote inside quotes gives one quote, an unclosed quote takes the
// rest, and an empty list gives no items.
TEST_F(MainActionsTest, SplittingFollowsTheHostsListForm) {
    struct Row {
        std::u16string list;
        std::vector<std::string> items;
    };
    const Row rows[] = {
        {u"a;b", {"a", "b"}},
        {u"  a  ;  b  ", {"a", "b"}},
        {u"a b;c", {"a", "b", "c"}},
        {u"\"a b\";c", {"a b", "c"}},
        {u"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {u"a;", {"a", ""}},
        {u";a", {"", "a"}},
        {u"\"open", {"open"}},
        {u"", {}},
        {std::u16string(u"a\0b", 3), {"a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.list));
        std::vector<std::string> got;
        for (const auto& item : splitDelimitedList(row.list, u';')) got.push_back(u8(item));
        EXPECT_EQ(got, row.items);
    }
}

// The numbers are text ids passed to ResGetText, so each expected caption and tooltip is read from
// the selected language. A hint of -1 skips the tooltip check, and actSignPostil uses the same id
// for both.
TEST_F(MainActionsTest, CaptionsHintsAndShortcutsFollowTheLanguage) {
    struct Row {
        const char* action;
        int caption, hint;
    };
    const Row rows[] = {{"actOpenLocal", 54, 55},
                        {"actAbout", 120, 121},
                        {"actSignPostil", 160, 160},
                        {"actWateMark", 485, 418},
                        {"actFiles", 152, -1}};
    for (const char16_t* language : {u"简体中文", u"繁體中文", u"English"}) {
        SCOPED_TRACE(u8(language));
        ASSERT_TRUE(ResSelectLanguage(language));
        actions_.ApplyLanguage();
        for (const Row& row : rows) {
            const QAction* a = actions_.action(row.action);
            ASSERT_NE(a, nullptr) << row.action;
            EXPECT_EQ(a->text().toStdString(), u8(ResGetText(row.caption))) << row.action;
            if (row.hint >= 0) {
                EXPECT_EQ(a->toolTip().toStdString(), u8(ResGetText(row.hint))) << row.action;
            }
        }
    }
    // Checked once, with English selected, after the language loop.
    EXPECT_EQ(actions_.action(CommandId::OpenLocal)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(actions_.action(CommandId::FindNext)->shortcut(), QKeySequence("F3"));
    // The radio groups and their starting choices.
    EXPECT_TRUE(actions_.action(CommandId::DisplayMode3)->isChecked());
    EXPECT_TRUE(actions_.action(CommandId::Dragging)->isChecked());
    actions_.action(CommandId::SelText)->trigger();
    EXPECT_FALSE(actions_.action(CommandId::Dragging)->isChecked());
    EXPECT_FALSE(actions_.action(CommandId::PadControl)->isVisible());
    // Every action starts enabled by the host.
    MainActions fresh(TfrmMain::commands().rows());
    for (const QAction* a : fresh.actions()) EXPECT_EQ(MainActions::hostState(a), 1);
    EXPECT_EQ(fresh.actions().size(), 70u);
}

}  // namespace
}  // namespace quillon
