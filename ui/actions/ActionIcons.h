#pragma once
// The pictures of the window's commands. A command that the desktop's icon
// themes know by a freedesktop name shows the theme's picture; the seal
// commands, which no theme knows, and any command whose names the theme
// lacks show a small picture we draw ourselves, so that no command is ever
// left without one.

#include <QIcon>
#include <string_view>

namespace quillon {

class ActionIcons {
  public:
    // The edge of the pictures in the window's bars, in pixels.
    static constexpr int kSize = 16;

    // The picture of the command of that action name; never null.
    static QIcon icon(std::string_view actionName);
    // The theme names tried for the command, in order, separated by ';';
    // empty for a command that always shows its drawn picture.
    static std::string_view themeNames(std::string_view actionName);
    // True when the command shows a picture of the icon theme rather than
    // one we drew.
    static bool fromTheme(std::string_view actionName);
    // Makes sure the standard names find pictures: when the application's
    // theme has none of them (an X server without a desktop names none, or
    // only "hicolor"), the first installed theme that has them becomes the
    // fallback theme. A desktop whose theme has them is left as it is.
    static void chooseTheme();
};

}  // namespace quillon
