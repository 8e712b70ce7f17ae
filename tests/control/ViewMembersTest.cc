// The view, navigation and search members as a host calls them, on a real
// window: the zoom in percent with the fit choices and the canvas's
// refusals, display mode and rotation, paging and its refusals at either
// end, page sizes, bookmarks by title, the pointer tools, full screen asked
// for by state, scrolling by screens and the locked view, the view-state
// text going round, and the document's text searched (against pdftotext).

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "document/DisplayModel.h"
#include "document/DisplayModelSplash.h"
#include "seals/TSignature.h"
#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "ui/canvas/uCanvas.h"
#include "ui/window/fSearchWnd.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::Arg;
using test::u8;

// An outline over the three pages of words (objects 4, 6 and 8): the
// chapters go to pages 1 and 2, the wide title "第三章" to page 3.
const std::vector<std::string> kOutline = {
    "<< /Type /Outlines /First 11 0 R /Last 13 0 R /Count 3 >>",
    "<< /Title (Chapter one) /Parent 10 0 R /Next 12 0 R /Dest [4 0 R /Fit] >>",
    "<< /Title (Chapter two) /Parent 10 0 R /Prev 11 0 R /Next 13 0 R /Dest [6 0 R /Fit] >>",
    "<< /Title <FEFF7B2C4E097AE0> /Parent 10 0 R /Prev 12 0 R /Dest [8 0 R /Fit] >>",
};

using test::kUntouched;

class ViewMembersTest : public test::ControlFixture {
  protected:
    void SetUp() override {
        ControlFixture::SetUp();
        QWidget* form = impl()->form();
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        pdf_ = dir_.path() / "words.pdf";
        ASSERT_EQ(test::firstMoreObject(3), 10);
        test::writeFile(pdf_,
                        test::wordsPdf(test::threeWordsPages(), "/Outlines 10 0 R", kOutline));
    }
    void open() {
        ASSERT_EQ(host().number(u"WebOpenLocalFile", {ResUtf8ToWide(pdf_.string())}), 1);
        ASSERT_TRUE(window()->FirstCanvas()->waitRefreshen());
    }
    DisplayModelSplash* view() { return window()->FirstCanvas()->sdm(); }
    QAction* act(const char* name) { return window()->actions().action(name); }

    // A method's call on a result the host set to kUntouched; the result's
    // kind is checked, its value handed back.
    std::int32_t call(const char16_t* name, const std::vector<Arg>& args = {}) {
        Variant r;
        VariantSetInt(&r, kUntouched);
        EXPECT_EQ(host().call(name, args, &r), S_OK) << u8(name);
        EXPECT_EQ(r.vt, VT_I4) << u8(name);
        return r.lVal;
    }
    std::int32_t get(const char16_t* name) { return host().number(name, {}, DISPATCH_PROPERTYGET); }
    void put(const char16_t* name, std::int32_t value) {
        EXPECT_EQ(host().put(name, Arg(value)), S_OK) << u8(name);
    }
    // The texts of the message boxes shown since the last clear.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& q : seam_.questionsOf(ScriptedUiSeam::Kind::MessageBox))
            out.push_back(u8(q.text));
        return out;
    }
    static std::vector<std::string> box(int number) { return {u8(ResGetText(number))}; }

    fs::path pdf_;
};

TEST_F(ViewMembersTest, TheZoomIsAPercentAndTheFitChoicesPassAsTheyAre) {
    open();
    const std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    struct Row {
        std::int32_t put;
        double requested;  // the window's zoom afterwards, from 130 (100 %)
        bool refused;
    };
    const Row rows[] = {
        {100, 130, false},
        {150, 180, false},
        {10, 40, false},
        {1570, 1600, false},
        {-1, -1, false},
        {-2, -2, false},
        // Below 10 the value reaches the canvas as it is, which refuses it.
        {9, 130, true},
        {5, 130, true},
        {0, 130, true},
        {-3, 130, true},
        {1571, 130, true},
        {largest, 130, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.put);
        window()->SetZoom(130);
        seam_.clear();
        put(u"Zoom", row.put);
        EXPECT_DOUBLE_EQ(window()->GetRequestedZoom(), row.requested);
        EXPECT_EQ(boxes(),
                  row.refused ? box(TViewCanvas::kTextBadZoom) : std::vector<std::string>{});
        // The host hears the zoom in effect: a fit choice resolved to the
        // percent it came to.
        const double effective = window()->GetZoom();
        EXPECT_GT(effective, DisplayModel::kMinZoom);
        EXPECT_EQ(get(u"Zoom"), static_cast<std::int32_t>(effective - 30));
        if (row.requested > 0) {
            EXPECT_EQ(get(u"Zoom"), static_cast<std::int32_t>(row.requested) - 30);
        }
    }
    // A fraction of a percent is cut off, not rounded.
    window()->SetZoom(105.9);
    EXPECT_EQ(get(u"Zoom"), 75);
}

TEST_F(ViewMembersTest, DisplayModeAndRotationGoToTheWindow) {
    open();
    struct Row {
        const char16_t* member;
        std::int32_t put, got;
        bool refused;
    };
    const Row rows[] = {
        {u"DisplayMode", 1, 1, false}, {u"DisplayMode", 4, 4, false}, {u"DisplayMode", 2, 2, false},
        {u"DisplayMode", 5, 2, true},  {u"DisplayMode", 0, 2, true},  {u"DisplayMode", 3, 3, false},
        {u"Rotate", 90, 90, false},    {u"Rotate", 180, 180, false},  {u"Rotate", -90, 270, false},
        {u"Rotate", 450, 90, false},   {u"Rotate", 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.member) + " " + std::to_string(row.put));
        seam_.clear();
        put(row.member, row.put);
        EXPECT_EQ(get(row.member), row.got);
        EXPECT_EQ(boxes(),
                  row.refused ? box(TViewCanvas::kTextBadDisplayMode) : std::vector<std::string>{});
    }
    EXPECT_EQ(window()->GetDisplayMode(), 3);
    EXPECT_EQ(window()->GetRotation(), 0);
}

TEST_F(ViewMembersTest, PagingStopsAtEitherEndAndLeavesTheResultAlone) {
    // Without a document nothing moves.
    for (const char16_t* name :
         {u"GotoFirstPage", u"GotoLastPage", u"GotoPreviousPage", u"GotoNextPage"})
        EXPECT_EQ(call(name), kUntouched) << u8(name);
    EXPECT_EQ(get(u"CurPage"), 0);

    open();
    put(u"DisplayMode", DisplayModel::kSinglePage);
    struct Row {
        const char16_t* member;
        int page;  // afterwards
    };
    const Row rows[] = {
        // Page 0 and page 4 are refused by the window.
        {u"GotoPreviousPage", 1}, {u"GotoNextPage", 2},     {u"GotoNextPage", 3},
        {u"GotoNextPage", 3},     {u"GotoPreviousPage", 2}, {u"GotoFirstPage", 1},
        {u"GotoLastPage", 3},     {u"GotoFirstPage", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.member));
        EXPECT_EQ(call(row.member), kUntouched);
        EXPECT_EQ(get(u"CurPage"), row.page);
    }
}

TEST_F(ViewMembersTest, PageSizesAndTheirRefusals) {
    EXPECT_EQ(call(u"GetPageSize", {1, 0}), -1);
    open();
    // The fixture's pages are 300 by 400 points, the second 400 by 300.
    struct Row {
        std::int32_t page, index, size;
    };
    const Row rows[] = {
        {1, 0, 300}, {1, 1, 400}, {2, 0, 400}, {2, 1, 300}, {3, 2, 0},
        {0, 0, -1},  {4, 0, -1},  {-1, 0, -1}, {1, 3, -1},  {1, -1, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(call(u"GetPageSize", {row.page, row.index}), row.size)
            << row.page << " " << row.index;
}

TEST_F(ViewMembersTest, ABookmarkIsFoundByItsExactTitle) {
    // Without a document there is no bookmark; the host hears 0.
    EXPECT_EQ(call(u"GotoBookMark", {u"Chapter two"}), 0);
    open();
    put(u"DisplayMode", DisplayModel::kSinglePage);
    struct Row {
        Arg title;
        std::int32_t found;
        int page;  // afterwards
    };
    const Row rows[] = {
        {u"Chapter two", 1, 2}, {u"第三章", 1, 3}, {u"chapter two", 0, 3},
        {u"Chapter", 0, 3},     {u"", 0, 3},       {Arg::nullText(), 0, 3},
        {u"Chapter one", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.title.text));
        EXPECT_EQ(call(u"GotoBookMark", {row.title}), row.found);
        EXPECT_EQ(get(u"CurPage"), row.page);
    }
}

TEST_F(ViewMembersTest, CursorStateChoosesTheToolAndAnyOtherValueTheHand) {
    open();
    const std::pair<std::int32_t, std::int32_t> rows[] = {
        {1, 1}, {2, 2}, {0, 0}, {2, 2}, {7, 0}, {1, 1}, {-1, 0},
    };
    for (const auto& [state, got] : rows) {
        SCOPED_TRACE(state);
        put(u"CursorState", state);
        EXPECT_EQ(get(u"CursorState"), got);
        EXPECT_EQ(view()->getToolMode(), got == 1   ? DisplayModelSplash::kToolSelectText
                                         : got == 2 ? DisplayModelSplash::kToolSnapshot
                                                    : DisplayModelSplash::kToolDrag);
    }
}

TEST_F(ViewMembersTest, FullScreenTogglesOnlyWhenTheRequestDiffers) {
    int toggles = 0;
    QObject::connect(act("actFullScreen"), &QAction::triggered, [&toggles] { ++toggles; });
    struct Row {
        std::int32_t put;
        bool on;  // afterwards
        int toggles;
    };
    const Row rows[] = {
        {0, false, 0}, {-1, true, 1}, {1, true, 0}, {5, true, 0}, {0, false, 1}, {0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.put);
        toggles = 0;
        put(u"FullScreen", row.put);
        EXPECT_EQ(toggles, row.toggles);
        EXPECT_EQ(window()->GetFullScreen(), row.on);
        EXPECT_EQ(get(u"FullScreen"), row.on ? 1 : 0);
        QWidget* form = window()->fullScreenForm();
        EXPECT_EQ(form && form->isVisible(), row.on);
    }
}

TEST_F(ViewMembersTest, ScreensScrollAndTheLockedViewHidesTheBars) {
    EXPECT_EQ(call(u"GotoNextScreen"), 0);
    EXPECT_EQ(call(u"GotoPreviousScreen"), 0);
    open();
    put(u"Zoom", 370);
    const double top = view()->getScrollY();
    EXPECT_EQ(call(u"GotoNextScreen"), 1);
    EXPECT_GT(view()->getScrollY(), top);
    EXPECT_EQ(call(u"GotoPreviousScreen"), 1);
    EXPECT_DOUBLE_EQ(view()->getScrollY(), top);

    QWidget* bar = window()->findChild<QWidget*>("scrVScroll");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(call(u"LockScreen"), 1);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(call(u"GetPageSize", {1, 0}), -1);
    EXPECT_EQ(call(u"UnlockScreen"), 1);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(call(u"GetPageSize", {1, 0}), 300);
}

TEST_F(ViewMembersTest, TheViewStateTextGoesRoundThroughTheHost) {
    open();
    put(u"Zoom", 150);
    put(u"DisplayMode", DisplayModel::kSinglePage);
    put(u"Rotate", 90);
    put(u"CurPage", 3);
    const std::u16string state = host().text(u"GetCoordinate");
    for (const char* line :
         {"Rotation=90\r\n", "ZoomValue=180.000000\r\n", "CurrPageNo=3\r\n", "ShowMode=1\r\n"})
        EXPECT_NE(u8(state).find(line), std::string::npos) << line << " in " << u8(state);

    put(u"Zoom", 100);
    put(u"DisplayMode", DisplayModel::kContinuous);
    put(u"Rotate", 0);
    put(u"CurPage", 1);
    EXPECT_EQ(call(u"SetCoordinate", {state}), 1);
    EXPECT_EQ(get(u"Zoom"), 150);
    EXPECT_EQ(get(u"DisplayMode"), DisplayModel::kSinglePage);
    EXPECT_EQ(get(u"Rotate"), 90);
    EXPECT_EQ(get(u"CurPage"), 3);
    EXPECT_EQ(host().text(u"GetCoordinate"), state);

    // A text the window refuses answers 0; none at all answers nothing.
    EXPECT_EQ(call(u"SetCoordinate", {u"Rotation=0\r\n"}), 0);
    EXPECT_EQ(call(u"SetCoordinate", {u""}), kUntouched);
    EXPECT_EQ(call(u"SetCoordinate", {Arg::nullText()}), kUntouched);
    EXPECT_EQ(host().text(u"GetCoordinate"), state);
}

TEST_F(ViewMembersTest, SearchTextAnswersTheCentreOfEveryHitAsPdftotextPlacesTheWords) {
    EXPECT_EQ(host().text(u"SearchText", {u"beta"}), u"");
    EXPECT_EQ(host().text(u"ContentText", {}, DISPATCH_PROPERTYGET), u"");
    open();

    // Each "beta" pdftotext finds, its box turned into page space (y up).
    const double heights[] = {400, 300, 400};
    std::vector<test::BoxWord> betas;
    for (const test::BoxWord& w : test::pdftotextWords(pdf_))
        if (w.text == "beta") betas.push_back(w);
    ASSERT_EQ(betas.size(), 3u);

    const std::string found = u8(host().text(u"SearchText", {u"beta"}));
    std::vector<std::string> items;
    for (size_t at = 0; at <= found.size();) {
        size_t comma = found.find(',', at);
        if (comma == std::string::npos) comma = found.size();
        items.push_back(found.substr(at, comma - at));
        at = comma + 1;
    }
    ASSERT_EQ(items.size(), betas.size()) << found;
    for (size_t i = 0; i < items.size(); ++i) {
        int page = 0;
        double x = 0, y = 0;
        ASSERT_TRUE(TSignature::ParseSealPosition(items[i], &page, &x, &y)) << items[i];
        EXPECT_EQ(page, betas[i].page) << items[i];
        EXPECT_NEAR(x, (betas[i].xMin + betas[i].xMax) / 2, 1) << items[i];
        EXPECT_NEAR(y, heights[page - 1] - (betas[i].yMin + betas[i].yMax) / 2, 1) << items[i];
    }

    EXPECT_EQ(host().text(u"SearchText", {u"omega"}), u"");
    // No text: nothing searched, nothing answered.
    EXPECT_EQ(call(u"SearchText", {Arg::nullText()}), kUntouched);
    EXPECT_EQ(test::wordsOf(u8(host().text(u"ContentText", {}, DISPATCH_PROPERTYGET))),
              test::wordsOf(test::pdftotext(pdf_).out));
}

TEST_F(ViewMembersTest, TheFindMembersRunTheSearchCommands) {
    open();
    put(u"DisplayMode", DisplayModel::kSinglePage);
    // Nothing searched yet: find next has nothing to go on.
    EXPECT_EQ(call(u"FindNext"), kUntouched);
    EXPECT_EQ(view()->getSearchHitPage(), 0);

    EXPECT_EQ(call(u"FindFirst"), kUntouched);
    auto* dialog = window()->FirstCanvas()->findChild<TfrmSearch*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->edtSearch->setText("beta");
    dialog->chkAll->setChecked(true);
    QTest::mouseClick(dialog->btnNext, Qt::LeftButton);
    // The dialog counts the hits beside the window.
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return !dialog->searching(); }));
    EXPECT_EQ(view()->getSearchHitPage(), 1);
    // Find next goes on from the last hit.
    EXPECT_EQ(call(u"FindNext"), kUntouched);
    EXPECT_EQ(view()->getSearchHitPage(), 2);
    EXPECT_EQ(get(u"CurPage"), 2);

    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(call(u"ShowSearchDlg"), kUntouched);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edtSearch->text().toStdString(), "beta");
}

}  // namespace
}  // namespace quillon
