// The process-wide seam, the seams of windows, and the offscreen platform
// the suites run on.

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

// Each window's seam asks for it and for whatever it holds, whatever seam
// another window or the process has; a window without one, or whose seam
// was taken off, asks through the process's.
TEST(UiSeamTest, AWindowsOwnSeamAnswersForEverythingInIt) {
    NullSeam process, first, second;
    test::ScopedSeam installed(&process);
    QWidget one, two, bare;
    auto* dialog = new QWidget(&one);
    auto* inner = new QWidget(dialog);
    setUiSeamOf(&one, &first);
    setUiSeamOf(&two, &second);
    EXPECT_EQ(uiSeamOf(&one), &first);
    EXPECT_EQ(uiSeamOf(inner), &first);
    EXPECT_EQ(uiSeamOf(&two), &second);
    EXPECT_EQ(uiSeamOf(&bare), &process);
    EXPECT_EQ(uiSeamOf(nullptr), &process);
    // A part of a window may have a seam of its own.
    setUiSeamOf(dialog, &second);
    EXPECT_EQ(uiSeamOf(inner), &second);
    setUiSeamOf(dialog, nullptr);
    setUiSeamOf(&one, nullptr);
    EXPECT_EQ(uiSeamOf(inner), &process);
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
