#pragma once
// What the canvas and main-window suites share: a main window shown on the
// offscreen platform with its own settings store and the scripted seam, and
// three pages of words on disk that it can open.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "support/DisplayFixtures.h"
#include "ui/UiTestSupport.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon::test {

class MainWindowFixture : public ::testing::Test {
  protected:
    MainWindowFixture(int width, int height) : width_(width), height_(height) {}

    void SetUp() override {
        path_ = dir_ / "words.pdf";
        writeFile(path_, wordsPdf(threeWordsPages()));
        window_.resize(width_, height_);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    // The texts of the boxes shown so far, and the text of a number.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& q : seam_.questionsOf(ScriptedUiSeam::Kind::MessageBox))
            out.push_back(u8(q.text));
        return out;
    }
    static std::string text(int number) { return u8(ResGetText(number)); }

    // Opens the file and waits until the visible pages have been painted.
    bool openAndWait(const std::filesystem::path& path) {
        if (!window_.OpenFile(ResUtf8ToWide(path.string()), std::u16string())) return false;
        return window_.FirstCanvas()->waitRefreshen();
    }

    ScopedStore store_;
    ScriptedUiSeam seam_;
    ScopedSeam installed_{&seam_};
    TempDir dir_;
    std::filesystem::path path_;
    TfrmMain window_;

  private:
    int width_, height_;
};

}  // namespace quillon::test
