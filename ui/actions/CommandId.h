/*
 * Expands one X-macro list of identifier and name pairs twice, once into the CommandId enumerators
 * and once into the array of object names. Because both expansions walk the same list in the same
 * order, an enumerator's numeric value is the index of its name in the array. commandName reads
 * that index directly, and commandByName scans the array and casts the index it finds back to an
 * identifier. A command is added or renamed by editing only the list, which keeps the two in step.
 */
#pragma once
// Every command of the main window by a typed identifier, with its action's
// object name. Code names a command by its identifier, so a command that
// does not exist does not compile; the object name ("actOpenLocal") stays
// where the bar and menu layouts, scripts and the host's dialogs find
// widgets by name.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon {

// The commands, in the order their groups register them: identifier, name.
#define QUILLON_WINDOW_COMMANDS(X)                                                                 \
    X(OpenLocal, "actOpenLocal")                                                                   \
    X(SaveLocal, "actSaveLocal") X(SaveAs, "actSaveAs") X(ClosePDF, "actClosePDF") X(              \
        DocInfo, "actDocInfo") X(PrintPDF, "actPrintPDF") X(PrnMana, "actPrnMana")                 \
        X(ShowMenus, "actShowMenus") X(ShowTools, "actShowTools") X(ShowSigns, "actShowSigns") X(  \
            ShowState, "actShowState") X(ShowSides, "actShowSides") X(ShowMarks, "actShowMarks")   \
            X(DisplayMode1, "actDisplayMode1") X(DisplayMode2, "actDisplayMode2") X(               \
                DisplayMode3, "actDisplayMode3") X(DisplayMode4,                                   \
                                                   "actDisplayMode4") X(RotateLeft,                \
                                                                        "actRotateLeft")           \
                X(RotateRight, "actRotateRight") X(FullScreen, "actFullScreen") X(                 \
                    FullSize, "actFullSize") X(Zoom100, "actZoom100") X(ZoomPage, "actZoomPage")   \
                    X(ZoomWidth, "actZoomWidth") X(ZoomIn, "actZoomIn") X(                         \
                        ZoomOut, "actZoomOut") X(PageFirst, "actPageFirst") X(PageBack,            \
                                                                              "actPageBack")       \
                        X(PageNext, "actPageNext") X(PageLast, "actPageLast") X(                   \
                            FindFirst, "actFindFirst") X(FindNext, "actFindNext") X(Dragging,      \
                                                                                    "actDragging") \
                            X(SelText, "actSelText") X(SnapShot, "actSnapShot") X(                 \
                                WateMark, "actWateMark") X(Expand, "actExpand") X(Collaps,         \
                                                                                  "actCollaps")    \
                                X(Copytxt, "actCopytxt") X(ShowDigts, "actShowDigts") X(           \
                                    AddBookmark, "actAddBookmark") X(Signature, "actSignature")    \
                                    X(SignPostil, "actSignPostil") X(SignWrite, "actSignWrite") X( \
                                        SignBarcode,                                               \
                                        "actSignBarcode") X(SignRaycode,                           \
                                                            "actSignRaycode") X(SignStraddle,      \
                                                                                "actSignStraddle") \
                                        X(SignParam, "actSignParam") X(SignLook, "actSignLook") X( \
                                            SignCheck, "actSignCheck") X(SignDelete,               \
                                                                         "actSignDelete")          \
                                            X(SignDoff, "actSignDoff") X(SignCert, "actSignCert")  \
                                                X(CertCheck, "actCertCheck") X(                    \
                                                    CertView,                                      \
                                                    "actCertView") X(DelPostil, "actDelPostil")    \
                                                    X(PadControl, "actPadControl")                 \
                                                        X(SignsGroup, "actSignsGroup") X(          \
                                                            N26, "N26") X(N29, "N29")              \
                                                            X(Files, "actFiles") X(View,           \
                                                                                   "actView")      \
                                                                X(Search, "actSearch") X(          \
                                                                    Tools, "actTools")             \
                                                                    X(Signs, "actSigns") X(        \
                                                                        About1, "actAbout1")       \
                                                                        X(Custom, "actCustom") X(  \
                                                                            Setup, "actSetup")     \
                                                                            X(About, "actAbout")   \
                                                                                X(AboutSoft,       \
                                                                                  "actAboutSoft")

// The underlying type is one byte, so the list must stay within 256 entries; an enumerator past
// 255 does not fit and the enum fails to compile.
enum class CommandId : std::uint8_t {
// Each entry expands to its identifier and a comma, and the name is dropped, so the enumerators
// count up from zero in list order: OpenLocal is 0 and SaveLocal is 1.
#define QUILLON_COMMAND_ID(id, name) id,
    // The list's own layout within the macro has no effect: only the order of its X entries
    // counts.
    QUILLON_WINDOW_COMMANDS(QUILLON_COMMAND_ID)
#undef QUILLON_COMMAND_ID
};

// Class template argument deduction makes this an array of const char* sized to the list, since
// the string literals decay to pointers; entry 1 is "actSaveLocal", the name of enumerator 1.
inline constexpr std::array kCommandNames = {
#define QUILLON_COMMAND_NAME(id, name) name,
    QUILLON_WINDOW_COMMANDS(QUILLON_COMMAND_NAME)
#undef QUILLON_COMMAND_NAME
};

// The action's object name of a command.
constexpr const char* commandName(CommandId id) {
    // There is no bounds check, so id must be one of the listed enumerators; each of them indexes
    // the array within range.
    return kCommandNames[static_cast<std::size_t>(id)];
}

// The command of an action's object name; none for a name no command has.
inline std::optional<CommandId> commandByName(std::string_view name) {
    // This is a linear, case-sensitive, whole-string comparison: "actOpenLocal" finds 0, while
    // "actopenlocal" or "actOpen" finds nothing. When a name appears more than once, the lowest
    // index wins.
    for (std::size_t i = 0; i < kCommandNames.size(); ++i)
        if (name == kCommandNames[i]) return static_cast<CommandId>(i);
    // This also covers an empty name.
    return std::nullopt;
}

}  // namespace quillon
