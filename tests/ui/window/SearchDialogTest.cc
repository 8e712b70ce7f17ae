// The search dialog's search runs beside the window: its first hit shows
// while the rest are counted, the window keeps its timers and paints going,
// Esc, Cancel and a closing document stop it, and a long document keeps a
// bounded number of page texts. Words outside the Chinese text encodings are
// found and copied whole.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/settings/TResManager.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/poppler/PageBridge.h"
#include "platform/gfx/SystemClipboard.h"
#include "support/ManyPages.h"
#include "support/TextFixtures.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/canvas/uCanvas.h"
#include "ui/window/fMainWnd.h"
#include "ui/window/fSearchWnd.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

// Waits on a search thread, at most long enough for any test, until go.
void holdUntil(const std::atomic<bool>& go) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!go.load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
}

class SearchDialogTest : public test::MainWindowFixture {
  protected:
    SearchDialogTest() : MainWindowFixture(800, 600) {}

    TViewCanvas* canvas() { return window_.FirstCanvas(); }
    DisplayModelSplash* view() { return canvas()->sdm(); }
    TfrmSearch* dialog() {
        TfrmSearch::showFor(canvas(), window_.session().viewer());
        return canvas()->findChild<TfrmSearch*>();
    }
    // A document of `pages` pages of notes ("Page N line K", K 0 to 39).
    bool openNotes(int pages) {
        const auto notes = dir_ / "notes.pdf";
        test::writeFile(notes, test::notesDocument(pages));
        return openAndWait(notes);
    }
    void typeAndFind(TfrmSearch* d, const std::string& text) {
        d->edtSearch->setText(QString::fromStdString(text));
        d->chkAll->setChecked(true);
        QTest::mouseClick(d->btnNext, Qt::LeftButton);
    }
    static bool waitCounted(TfrmSearch* d) {
        return QTest::qWaitFor([d] { return !d->searching(); }, 60000);
    }
    std::string countText(int hits) {
        return test::u8(ResFormatText(TfrmSearch::kTextCount, {hits}));
    }
    size_t keptPages() { return keptTextPages(view()->getDoc()->getCatalog()); }
};

TEST_F(SearchDialogTest, TheFirstHitShowsWhileTheRestAreCounted) {
    constexpr int kPages = 1000;
    ASSERT_TRUE(openNotes(kPages));
    TfrmSearch* d = dialog();
    ASSERT_TRUE(d);
    // The search waits after its first page until the test has seen the
    // first hit on the screen.
    std::atomic<bool> go{false};
    d->setPageHookForTesting([&go](int done, const std::atomic<bool>&) {
        if (done == 1) holdUntil(go);
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    const int paints = canvas()->paintCount();

    typeAndFind(d, "line 39");
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas()->hasSearched(); }, 20000));
    EXPECT_TRUE(d->searching());
    EXPECT_EQ(view()->getSearchHitPage(), 1);
    EXPECT_EQ(canvas()->findCount(), 0);
    // The window went on: its timer fired and it painted the hit.
    const int ticksWhileSearching = ticks;
    EXPECT_GT(ticksWhileSearching, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas()->paintCount() > paints; }, 5000));
    EXPECT_TRUE(d->pbSearch->isVisible());

    go = true;
    ASSERT_TRUE(waitCounted(d));
    EXPECT_EQ(canvas()->findCount(), kPages);
    EXPECT_EQ(d->lblText4->text().toStdString(), countText(kPages));
    EXPECT_FALSE(d->pbSearch->isVisible());
    EXPECT_EQ(view()->getSearchHitPage(), 1);
    EXPECT_LE(keptPages(), kKeptTextPages);

    // Going through the hits keeps a bounded number of page texts too.
    for (int k = 2; k <= 60; ++k) {
        ASSERT_EQ(canvas()->SearchNext(), 1);
        ASSERT_EQ(view()->getSearchHitPage(), k);
        ASSERT_LE(keptPages(), kKeptTextPages);
    }
}

TEST_F(SearchDialogTest, EscCancelAndAClosingDocumentStopTheSearch) {
    constexpr int kPages = 300;
    enum class Stop { Esc, CancelButton, CloseDocument };
    // Each time another word: the same one again would go on to its next
    // hit rather than start a new search.
    const std::pair<Stop, const char*> rows[] = {
        {Stop::Esc, "line 39"}, {Stop::CancelButton, "line 38"}, {Stop::CloseDocument, "line 37"}};
    for (const auto& [stop, word] : rows) {
        SCOPED_TRACE(word);
        ASSERT_TRUE(openNotes(kPages));
        TfrmSearch* d = dialog();
        ASSERT_TRUE(d);
        // Held after its third page until the stop below cancels the job
        // (thirty seconds at most, so a stop that never comes still ends),
        // then slowed down, so that the whole document would take seconds.
        std::atomic<int> reached{0};
        d->setPageHookForTesting([&reached](int done, const std::atomic<bool>& cancelled) {
            reached = done;
            if (done == 3) holdUntil(cancelled);
            std::this_thread::sleep_for(3ms);
        });
        typeAndFind(d, word);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reached.load() >= 3; }, 20000));
        switch (stop) {
            case Stop::Esc:
                QTest::keyClick(d, Qt::Key_Escape);
                break;
            case Stop::CancelButton:
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                break;
            case Stop::CloseDocument:
                ASSERT_TRUE(window_.CloseDocument());
                break;
        }
        EXPECT_FALSE(d->searching());
        const int stoppedAt = reached.load();
        EXPECT_LT(stoppedAt, kPages);
        QTest::qWait(50);
        EXPECT_EQ(reached.load(), stoppedAt);
        if (stop != Stop::CloseDocument) {
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(canvas()->findCount(), 0);
        }
        d->setPageHookForTesting(nullptr);
    }
}

TEST_F(SearchDialogTest, WordsOutsideTheTextEncodingAreFoundAndCopied) {
    if (test::textFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
    const auto scripts = test::textFixtures() / "scripts.pdf";
    ASSERT_TRUE(openAndWait(scripts));
    TfrmSearch* d = dialog();
    ASSERT_TRUE(d);
    struct Case {
        std::string word;
        int firstPage, hits;
    } const cases[] = {
        {"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22", 2, 2},
        {"\u0645\u0631\u062d\u0628\u0627", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        typeAndFind(d, c.word);
        ASSERT_TRUE(waitCounted(d));
        EXPECT_EQ(view()->getSearchHitPage(), c.firstPage);
        EXPECT_EQ(canvas()->findCount(), c.hits);
    }

    // The Thai page selected whole and copied.
    canvas()->set_DisplayMode(DisplayModel::kSinglePage);
    view()->goToPage(2, 0, 0);
    ASSERT_TRUE(canvas()->waitRefreshen());
    view()->setToolMode(DisplayModelSplash::kToolSelectText);
    const PdfPageInfo* r = view()->getPageInfo(2);
    double x0 = 40 + r->cropOffsetX, y0 = r->pageHeight - 50 + r->cropOffsetY;
    double x1 = 500 + r->cropOffsetX, y1 = r->pageHeight - 130 + r->cropOffsetY;
    view()->cvtUserToScreen(2, &x0, &y0);
    view()->cvtUserToScreen(2, &x1, &y1);
    const QPoint from(static_cast<int>(x0), static_cast<int>(y0));
    const QPoint to(static_cast<int>(x1), static_cast<int>(y1));
    QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(canvas(), to);
    QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, to);
    const test::CommandResult tool = test::runCommand(
        {test::toolPath(), "select", scripts.string(), "2", "40", "50", "500", "130"});
    ASSERT_EQ(tool.exitCode, 0) << tool.err;
    const test::CommandResult theirs =
        test::runCommand({"pdftotext", "-f", "2", "-l", "2", "-x", "40", "-y", "50", "-W", "460",
                          "-H", "80", scripts.string(), "-"});
    EXPECT_EQ(test::wordsOf(SystemClipboard::text()), test::wordsOf(theirs.out));
    EXPECT_EQ(SystemClipboard::text(), tool.out);
}

}  // namespace
}  // namespace quillon
