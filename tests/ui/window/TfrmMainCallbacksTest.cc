// The window's side of the engine's reports: the status channel through the
// window (boxes, Status, OnStatus), engine errors, the progress window and
// the busy brackets that reach the render thread.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "document/PDFDoc.h"
#include "document/TRenderThread.h"
#include "document/WindowInfo.h"
#include "support/RecordingEvents.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/fScheduleWnd.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/window/EventHook.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

using test::u8;

class TfrmMainCallbacksTest : public test::MainWindowFixture {
  protected:
    TfrmMainCallbacksTest() : MainWindowFixture(800, 600) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        window_.SetEvents(&events_);
    }
    TfrmSchedule* progress() { return window_.progressWindow(); }
    static std::vector<std::string> statusOf(int number) { return {"OnStatus " + text(number)}; }

    test::RecordingEvents events_;
};

TEST_F(TfrmMainCallbacksTest, ShowMessageFollowsShowAlterUserAndForce) {
    // Every combination: a box only when asked to show and either the host
    // lets the window talk (AlterUser) or the caller forces it.
    for (int bits = 0; bits < 8; ++bits) {
        const bool alterUser = bits & 1, show = bits & 2, force = bits & 4;
        SCOPED_TRACE(testing::Message() << alterUser << show << force);
        seam_.clear();
        events_.calls.clear();
        window_.SetAlterUser(alterUser);
        EXPECT_EQ(window_.ShowMessage(200, show, force), 0);
        EXPECT_EQ(u8(window_.Status()), text(200));
        // The host hears of every message, shown in a box or not.
        EXPECT_EQ(events_.calls, statusOf(200));
        EXPECT_EQ(boxes().size(), show && (alterUser || force) ? 1u : 0u);
    }
    EXPECT_EQ(boxes(), std::vector<std::string>{text(200)});
    // A number without a text changes nothing and says so.
    window_.SetAlterUser(true);
    seam_.clear();
    events_.calls.clear();
    ResSetUserMessage(u"");
    EXPECT_EQ(window_.ShowMessage(kUserMessageNumber, true, true), 1);
    EXPECT_EQ(u8(window_.Status()), text(200));
    EXPECT_TRUE(events_.calls.empty());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TfrmMainCallbacksTest, EngineErrorsShowTheirTextAndUnknownCodesTheGeneralOne) {
    const std::pair<int, int> rows[] = {
        {PDFDoc::errNone, 171},
        {PDFDoc::errOpenFile, 172},
        {PDFDoc::errCatalog, 173},
        {PDFDoc::errDamaged, 174},
        {PDFDoc::errPassword, 175},
        {PDFDoc::errReadOnly, 176},
        {PDFDoc::errEmptyFile, 202},
        {PDFDoc::errTempCopy, 203},
        {7, TfrmMain::kTextGeneralError},
        {-3, TfrmMain::kTextGeneralError},
        {1 << 30, TfrmMain::kTextGeneralError},
    };
    for (const auto& [code, number] : rows) {
        SCOPED_TRACE(code);
        seam_.clear();
        events_.calls.clear();
        window_.session().viewer()->ShowEngineError(code);
        EXPECT_EQ(boxes(), std::vector<std::string>{text(number)});
        EXPECT_EQ(events_.calls, statusOf(number));
    }
    // Errors are failures: the host's AlterUser keeps their box away too.
    window_.SetAlterUser(false);
    seam_.clear();
    window_.session().viewer()->ShowEngineError(7);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(u8(window_.Status()), text(TfrmMain::kTextGeneralError));
}

TEST_F(TfrmMainCallbacksTest, ProgressShowsUpdatesAndClosesItsWindow) {
    EXPECT_EQ(window_.session().viewer()->ShowProgress(408, 0, 10, 0), 0);
    ASSERT_NE(progress(), nullptr);
    EXPECT_TRUE(progress()->isVisible());
    EXPECT_FALSE(window_.isEnabled());
    EXPECT_EQ(progress()->lblText->text().toStdString(), text(408));
    EXPECT_EQ(progress()->pbSchedule->maximum(), 10);
    EXPECT_EQ(progress()->size(), QSize(TfrmSchedule::kWidth, TfrmSchedule::kHeight));

    // position, maximum -> the bar's position and maximum afterwards.
    struct Row {
        int text, pos, max;
        int barPos, barMax;
        std::string label;
    };
    ResSetUserMessage(u"");
    const Row rows[] = {
        {409, 3, 0, 3, 10, text(409)},   // a maximum of 0 keeps the old one
        {409, 11, 0, 3, 10, text(409)},  // a position beyond it leaves the bar
        {409, 0, 20, 3, 20, text(409)},  // a position of 0 leaves it too
        {409, 11, 0, 11, 20, text(409)},
        {kUserMessageNumber, 12, 0, 12, 20, text(409)},  // an empty text keeps the label
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pos << " " << row.max);
        window_.session().viewer()->ShowProgress(row.text, row.pos, row.max, 0);
        ASSERT_NE(progress(), nullptr);
        EXPECT_EQ(progress()->pbSchedule->value(), row.barPos);
        EXPECT_EQ(progress()->pbSchedule->maximum(), row.barMax);
        EXPECT_EQ(progress()->lblText->text().toStdString(), row.label);
        EXPECT_FALSE(window_.isEnabled());
    }
    // Position and maximum both 0 or below end the sequence.
    window_.session().viewer()->ShowProgress(-1, -1, -1, 0);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(window_.isEnabled());
    window_.session().viewer()->ShowProgress(408, 0, 0, 0);
    EXPECT_EQ(progress(), nullptr);
}

TEST_F(TfrmMainCallbacksTest, ABurstOfStepsPaintsTheBarNowAndThenAndEndsOnTheLastStep) {
    // A document read reports once per page; painting the bar for each took
    // longer than the reading. The steps still all reach the bar, and a new
    // text shows at once.
    constexpr int kSteps = 400;
    window_.session().viewer()->ShowProgress(408, 0, kSteps, 0);
    ASSERT_NE(progress(), nullptr);
    int paints = 0;
    new EventHook(progress()->pbSchedule, [&](QEvent* event) {
        paints += event->type() == QEvent::Paint;
        return false;
    });
    for (int step = 1; step <= kSteps; ++step)
        window_.session().viewer()->ShowProgress(409, step, 0, 0);
    EXPECT_EQ(progress()->pbSchedule->value(), kSteps);
    EXPECT_EQ(progress()->lblText->text().toStdString(), text(409));
    // Every step moves the bar by a pixel: one paint each without the
    // pacing, a handful with it.
    EXPECT_LT(paints, kSteps / 10);
    int labelPaints = 0;
    new EventHook(progress()->lblText, [&](QEvent* event) {
        labelPaints += event->type() == QEvent::Paint;
        return false;
    });
    window_.session().viewer()->ShowProgress(411, 0, 1, 0);
    EXPECT_EQ(progress()->lblText->text().toStdString(), text(411));
    EXPECT_EQ(labelPaints, 1);
    window_.session().viewer()->ShowProgress(-1, -1, -1, 0);
}

TEST_F(TfrmMainCallbacksTest, ProgressTextsTakeOnlyTheArgumentsTheyAreKnownFor) {
    // The print progress reads three integers: copy, page, pages a copy.
    window_.session().viewer()->ShowProgress(WindowInfo::kTextPrintProgress, 2, 6, 1, 1, 2, 3);
    ASSERT_NE(progress(), nullptr);
    EXPECT_EQ(progress()->lblText->text().toStdString(),
              u8(ResFormatText(WindowInfo::kTextPrintProgress, {1, 2, 3})));
    // Any other text that says arguments follow is shown as written, and
    // nothing more is read from the call.
    window_.session().viewer()->ShowProgress(408, 3, 6, 1);
    EXPECT_EQ(progress()->lblText->text().toStdString(), text(408));
    window_.session().viewer()->ShowProgress(-1, -1, -1, 0);
}

TEST_F(TfrmMainCallbacksTest, ShowScheduleZeroKeepsProgressAway) {
    window_.session().viewer()->ShowProgress(408, 1, 10, 0);
    ASSERT_NE(progress(), nullptr);
    window_.host().ShowSchedule = 0;
    window_.session().viewer()->ShowProgress(409, 2, 10, 0);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(window_.isEnabled());
    window_.session().viewer()->ShowProgress(409, 3, 10, 0);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(window_.isEnabled());
}

TEST_F(TfrmMainCallbacksTest, AHiddenControlShowsNoProgressAndIsGivenBackWhenItEnds) {
    // Hidden before the operation: no progress window, nothing disabled.
    window_.hide();
    window_.session().viewer()->ShowProgress(408, 1, 10, 0);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(window_.isEnabled());
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));

    // Hidden by the host while the operation runs: the end of the progress
    // still closes the window and enables the control again.
    window_.session().viewer()->ShowProgress(408, 1, 10, 0);
    ASSERT_NE(progress(), nullptr);
    window_.hide();
    window_.session().viewer()->ShowProgress(409, 5, 10, 0);
    window_.session().viewer()->ShowProgress(-1, -1, -1, 0);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(window_.isEnabled());
    window_.show();
    EXPECT_TRUE(window_.isEnabled());
}

TEST_F(TfrmMainCallbacksTest, ProgressIsClosedWithTheWindow) {
    auto* window = new TfrmMain;
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->session().viewer()->ShowProgress(408, 1, 10, 0);
    QPointer<TfrmSchedule> shown = window->progressWindow();
    ASSERT_FALSE(shown.isNull());
    delete window;
    EXPECT_TRUE(shown.isNull());
}

TEST_F(TfrmMainCallbacksTest, BusyBracketsHoldTheRenderThread) {
    TRenderThread* thread = window_.GetWindowInfo()->getRenderThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_FALSE(thread->isBusy());
    window_.session().viewer()->BeginBusy();
    window_.session().viewer()->BeginBusy();
    EXPECT_TRUE(thread->isBusy());
    window_.session().viewer()->EndBusy();
    EXPECT_TRUE(thread->isBusy());
    window_.session().viewer()->EndBusy();
    EXPECT_FALSE(thread->isBusy());
}

TEST_F(TfrmMainCallbacksTest, TheZoomFactorIsTheZoomThePagesAreDrawnAt) {
    EXPECT_DOUBLE_EQ(window_.session().viewer()->GetZoomFactor(), 1.0);
    ASSERT_TRUE(openAndWait(path_));
    window_.FirstCanvas()->set_ZoomValue(DisplayModel::kZoomFitWidth);
    const double drawn = window_.FirstCanvas()->get_ZoomValue();
    EXPECT_GT(drawn, 30);
    EXPECT_DOUBLE_EQ(window_.session().viewer()->GetZoomFactor(), (drawn - 30) * 0.01);
}

}  // namespace
}  // namespace quillon
