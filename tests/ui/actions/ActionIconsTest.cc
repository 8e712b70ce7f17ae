// The pictures of the window's commands: every command has one that shows at
// the bars' size, the standard commands take theirs from the installed icon
// theme, and the pictures we draw tell the commands apart.

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <map>
#include <set>
#include <string>

#include "ui/UiTestSupport.h"
#include "ui/actions/ActionIcons.h"
#include "ui/actions/MainActions.h"
#include "ui/window/BarLayout.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

QImage picture(const QIcon& icon) {
    return icon.pixmap(ActionIcons::kSize, ActionIcons::kSize)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of the picture are not fully transparent.
int paintedPixels(const QImage& image) {
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) != 0;
    return painted;
}

size_t colours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return seen.size();
}

class ActionIconsTest : public ::testing::Test {
  protected:
    test::ScopedStore store_;
    MainActions actions_{TfrmMain::commands().rows()};
};

TEST_F(ActionIconsTest, EveryCommandShowsAPictureAtTheBarsSize) {
    for (const QAction* a : actions_.actions()) {
        SCOPED_TRACE(a->objectName().toStdString());
        ASSERT_FALSE(a->icon().isNull());
        const QImage image = picture(a->icon());
        ASSERT_EQ(image.size(), QSize(ActionIcons::kSize, ActionIcons::kSize));
        // Something is drawn, and not one flat colour.
        EXPECT_GT(paintedPixels(image), ActionIcons::kSize * 2);
        EXPECT_GT(colours(image), 1u);
    }
}

TEST_F(ActionIconsTest, StandardCommandsComeFromTheInstalledThemeAndSealCommandsAreDrawn) {
    // scripts/install-deps.sh installs a theme with the freedesktop names;
    // the window finds it even where the platform names no theme.
    for (const char* name :
         {"actOpenLocal", "actSaveLocal", "actSaveAs", "actPrintPDF", "actDocInfo", "actFindFirst",
          "actZoomIn", "actZoomOut", "actZoom100", "actRotateLeft", "actRotateRight",
          "actPageFirst", "actPageBack", "actPageNext", "actPageLast", "actFullScreen",
          "actAboutSoft", "actCopytxt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ActionIcons::fromTheme(name)) << ActionIcons::themeNames(name);
    }
    for (const BarLayout* bar : {BarLayout::find("barSigns"), BarLayout::find("barDisplayMode")})
        for (const char* name : bar->items) EXPECT_FALSE(ActionIcons::fromTheme(name)) << name;
}

TEST_F(ActionIconsTest, TheDrawnPicturesTellTheCommandsApart) {
    // Each command of the seal bar and of the display-mode bar looks unlike
    // every other command there.
    std::map<std::string, QImage> seen;
    for (const char* bar : {"barSigns", "barDisplayMode"}) {
        for (const char* name : BarLayout::find(bar)->items) {
            const QImage image = picture(actions_.action(name)->icon());
            for (const auto& [other, otherImage] : seen)
                EXPECT_NE(image, otherImage) << name << " looks like " << other;
            seen.emplace(name, image);
        }
    }
    // A command without a row of its own still gets a picture.
    EXPECT_FALSE(ActionIcons::icon("actNoSuchCommand").isNull());
}

TEST_F(ActionIconsTest, ADrawnPictureIsTheSameAtEachSizeWhetherDrawnAloneOrWithTheOthers) {
    // A bar asks for its own size only, and only that size is drawn; the
    // picture is the one the whole icon gives, enabled and disabled.
    for (int edge : {ActionIcons::kSize, 24, 32, 48, 20}) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            SCOPED_TRACE(edge);
            const QIcon alone = ActionIcons::icon("actSignature");
            const QIcon whole = ActionIcons::icon("actSignature");
            ASSERT_FALSE(whole.availableSizes().isEmpty());
            EXPECT_EQ(alone.pixmap(edge, edge, mode).toImage(),
                      whole.pixmap(edge, edge, mode).toImage());
        }
    }
}

TEST_F(ActionIconsTest, APictureLookedUpOnlyWhenShownIsTheThemesOwn) {
    // The picture is found when first shown, however it is asked for: as a
    // pixmap, painted, or by its name; it is the theme's picture itself.
    const QIcon icon = ActionIcons::icon("actZoomIn");
    const QString name = QString::fromLatin1("zoom-in");
    ASSERT_TRUE(QIcon::hasThemeIcon(name));
    EXPECT_EQ(icon.name(), name);
    const QImage themes = picture(QIcon::fromTheme(name));
    EXPECT_EQ(picture(icon), themes);
    QImage painted(ActionIcons::kSize, ActionIcons::kSize, QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    {
        QPainter p(&painted);
        icon.paint(&p, painted.rect());
    }
    EXPECT_EQ(painted, themes);
}

}  // namespace
}  // namespace quillon
