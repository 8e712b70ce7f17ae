// The process-wide seam and the offscreen platform the suites run on.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>

#include "ui/UiTestSupport.h"
#include "ui/seam/UiSeam.h"

namespace quillon {
namespace {

class NullSeam final : public UiSeam {
  public:
    int messageBox(std::u16string_view, std::u16string_view, int, int) override {
        return kAnswerOk;
    }
    bool openFileName(std::u16string_view, std::u16string_view, std::u16string*) override {
        return false;
    }
    bool saveFileName(std::u16string_view, std::u16string_view, std::u16string_view,
                      std::u16string*) override {
        return false;
    }
    bool passwordBox(std::u16string_view, std::u16string_view, std::string*) override {
        return false;
    }
};

TEST(UiSeamTest, InstallingASeamHandsBackTheOneItReplaces) {
    NullSeam a, b;
    UiSeam* before = currentUiSeam();
    {
        test::ScopedSeam first(&a);
        EXPECT_EQ(currentUiSeam(), &a);
        {
            test::ScopedSeam second(&b);
            EXPECT_EQ(currentUiSeam(), &b);
        }
        EXPECT_EQ(currentUiSeam(), &a);
    }
    EXPECT_EQ(currentUiSeam(), before);
}

TEST(UiSeamTest, WidgetsRunOnTheOffscreenPlatform) {
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    QWidget w;
    w.resize(120, 80);
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.grab().size(), QSize(120, 80));
}

}  // namespace
}  // namespace quillon
