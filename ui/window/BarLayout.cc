/*
 * Static tables that describe the tool bars, the status-bar bars, the popup menus and the menu-bar
 * buttons, exposed as spans. Each BarLayout points at an array of names, where kSep marks a menu
 * divider and the edit field names the entry that stands for a line edit. Menu buttons tie a
 * button to its command and its popup by name alone. find searches the bar and menu tables in a
 * fixed order and returns the first match.
 */
#include "ui/window/BarLayout.h"

namespace quillon {

namespace {

// A short alias so that the menu tables below stay readable; a divider is built wherever it
// stands.
constexpr const char* kSep = BarLayout::kSeparator;

// edtZoom1 sits among the actions and is named again as this bar's edit, so the line edit is
// placed between actZoomOut and actZoomIn.
constexpr const char* kBarTools[] = {
    "actOpenLocal",   "actSaveLocal", "actSaveAs",   "actClosePDF", "actPrintPDF", "actDocInfo",
    "actFindFirst",   "actFindNext",  "actDragging", "actSelText",  "actSnapShot", "actZoom100",
    "actZoomPage",    "actZoomWidth", "actZoomOut",  "edtZoom1",    "actZoomIn",   "actRotateLeft",
    "actRotateRight", "actSetup",     "actAboutSoft"};
constexpr const char* kBarSigns[] = {"actSignature",   "actSignPostil",   "actSignWrite",
                                     "actSignRaycode", "actSignStraddle", "actSignLook",
                                     "actSignBarcode", "actSignParam"};

// barSigns and barCustom leave edit null because they hold no line edit. barCustom's item span is
// empty, so it starts with no commands.
constexpr BarLayout kToolBars[] = {
    {"barTools", kBarTools, "edtZoom1"},
    {"barSigns", kBarSigns},
    // The host's tool bar holds the host's tools only.
    {"barCustom", {}},
};

// This zoom bar uses edtZoom2 rather than the tool bar's edtZoom1, so the two bars hold separate
// line edits under distinct names.
constexpr const char* kBarZoom[] = {"actZoomOut", "edtZoom2", "actZoomIn"};
constexpr const char* kBarPageCtrl[] = {"actPageFirst", "actPageBack", "edtPageNo", "actPageNext",
                                        "actPageLast"};
constexpr const char* kBarDisplayMode[] = {"actDisplayMode1", "actDisplayMode2", "actDisplayMode3",
                                           "actDisplayMode4"};

// Two of these bars name their line edits: edtZoom2 and edtPageNo. The display-mode bar has none.
constexpr BarLayout kStatusBars[] = {
    {"barZoom", kBarZoom, "edtZoom2"},
    {"barPageCtrl", kBarPageCtrl, "edtPageNo"},
    {"barDisplayMode", kBarDisplayMode},
};

// The two separators split the file menu into three groups: open, save and close; printing; and
// the document's properties.
constexpr const char* kFiles[] = {"actOpenLocal", "actSaveLocal", "actSaveAs", "actClosePDF", kSep,
                                  "actPrintPDF",  "actPrnMana",   kSep,        "actDocInfo"};
// Six separators split the view menu into seven groups: pane toggles, zoom, display modes, paging,
// rotation and full screen.
constexpr const char* kViews[] = {"actShowMenus",
                                  "actShowTools",
                                  "actShowSigns",
                                  "actShowState",
                                  "actShowSides",
                                  "actShowMarks",
                                  kSep,
                                  "actZoom100",
                                  "actZoomPage",
                                  "actZoomWidth",
                                  "actZoomIn",
                                  "actZoomOut",
                                  kSep,
                                  "actDisplayMode1",
                                  "actDisplayMode2",
                                  "actDisplayMode3",
                                  "actDisplayMode4",
                                  kSep,
                                  "actPageFirst",
                                  "actPageBack",
                                  "actPageNext",
                                  "actPageLast",
                                  kSep,
                                  "actRotateLeft",
                                  "actRotateRight",
                                  kSep,
                                  "actFullScreen"};
constexpr const char* kSearch[] = {"actFindFirst", "actFindNext"};
// Page editing, templates, handwriting and postil come with their commands.
constexpr const char* kTools[] = {"actDragging", "actSelText",     "actSnapShot", kSep,
                                  "actWateMark", "actAddBookmark", kSep,          "actSetup"};
// Separators divide placing seals, checking and removing them, certificates, and the seal
// parameters.
constexpr const char* kSigns[] = {"actSignature",
                                  "actSignPostil",
                                  "actSignWrite",
                                  "actSignBarcode",
                                  "actSignRaycode",
                                  "actSignStraddle",
                                  "actDelPostil",
                                  kSep,
                                  "actSignCheck",
                                  "actSignLook",
                                  "actSignDelete",
                                  "actSignDoff",
                                  kSep,
                                  "actSignCert",
                                  "actCertCheck",
                                  "actCertView",
                                  kSep,
                                  "actSignParam"};
constexpr const char* kAbout[] = {"actAboutSoft"};
constexpr const char* kBookmark[] = {"actExpand", "actCollaps", "actCopytxt"};
// The page area's own menu.
constexpr const char* kPage[] = {"actPageNext",
                                 "actPageBack",
                                 kSep,
                                 "actFindFirst",
                                 "actFindNext",
                                 kSep,
                                 "actPrintPDF",
                                 kSep,
                                 "actZoom100",
                                 "actZoomIn",
                                 "actZoomOut",
                                 kSep,
                                 "actFullScreen",
                                 "actSignPostil",
                                 "actAboutSoft",
                                 "actPadControl"};

// The menu buttons below refer to these menus by their name strings, so renaming a menu here means
// renaming it in kMenuButtons too.
constexpr BarLayout kPopupMenus[] = {
    {"pmFiles", kFiles}, {"pmViews", kViews}, {"pmSearch", kSearch},     {"pmTools", kTools},
    {"pmSigns", kSigns}, {"pmAbout", kAbout}, {"pmBookmark", kBookmark}, {"pmPage", kPage},
};

// Each row gives a button, the command it runs and the popup it opens. pmBookmark and pmPage have
// no menu-bar button.
constexpr BarLayout::MenuButton kMenuButtons[] = {
    {"btnFiles", "actFiles", "pmFiles"},    {"btnViews", "actView", "pmViews"},
    {"btnSearch", "actSearch", "pmSearch"}, {"btnTools", "actTools", "pmTools"},
    {"btnSigns", "actSigns", "pmSigns"},    {"btnAbout", "actAbout1", "pmAbout"},
};

}  // namespace

// The spans view namespace-scope constexpr arrays, so they stay valid for the whole run.
std::span<const BarLayout> BarLayout::toolBars() {
    return kToolBars;
}

std::span<const BarLayout> BarLayout::statusBars() {
    return kStatusBars;
}

std::span<const BarLayout> BarLayout::popupMenus() {
    return kPopupMenus;
}

std::span<const BarLayout::MenuButton> BarLayout::menuButtons() {
    return kMenuButtons;
}

// Looks in tool bars, then status bars, then popup menus, and returns the first name that matches.
// Menu buttons are not searched. For example, find("pmPage") returns the last popup entry, while
// find("btnFiles") returns null.
const BarLayout* BarLayout::find(std::string_view name) {
    for (std::span<const BarLayout> table : {toolBars(), statusBars(), popupMenus()})
        for (const BarLayout& layout : table)
            if (name == layout.name) return &layout;
    return nullptr;
}

}  // namespace quillon
