// Print-screen blocking as the window keeps it where no key can be held (the
// offscreen platform, as on Wayland): the request is kept, and the host
// hears once that it is not in force.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include "support/RecordingEvents.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/fSetupWnd.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

class TfrmMainPrintScreenTest : public test::MainWindowFixture {
  protected:
    TfrmMainPrintScreenTest() : MainWindowFixture(640, 480) {}
    void SetUp() override {
        MainWindowFixture::SetUp();
        window_.SetEvents(&events_);
    }

    size_t statuses() const { return events_.callsOf("OnStatus ").size(); }

    test::RecordingEvents events_;
};

TEST_F(TfrmMainPrintScreenTest, ARequestIsKeptAndSaidNotInForceOncePerRequest) {
    window_.SetPrintScreenBlocked(true);
    EXPECT_TRUE(window_.PrintScreenBlocked());
    ASSERT_EQ(statuses(), 1u);
    EXPECT_NE(events_.calls.back().find("not blocked"), std::string::npos) << events_.calls.back();

    // Asked again: nothing new to say. Released: nothing to say.
    window_.SetPrintScreenBlocked(true);
    window_.SetPrintScreenBlocked(false);
    EXPECT_FALSE(window_.PrintScreenBlocked());
    EXPECT_EQ(statuses(), 1u);
    // A new request is said again.
    window_.SetPrintScreenBlocked(true);
    EXPECT_EQ(statuses(), 2u);
}

TEST_F(TfrmMainPrintScreenTest, TheOptionsDialogBlocksThroughTheWindow) {
    struct Row {
        bool check;
        bool pressOk;
        bool blocked;
        size_t statuses;
    };
    for (const Row& row :
         {Row{true, false, false, 0}, Row{true, true, true, 1}, Row{false, true, false, 1}}) {
        test::whenModal([&row](QWidget* w) {
            auto* setup = qobject_cast<TfrmSetup*>(w);
            ASSERT_NE(setup, nullptr);
            setup->chkSysRq->setChecked(row.check);
            QTest::mouseClick(row.pressOk ? setup->btnOk : setup->btnCancel, Qt::LeftButton);
        });
        window_.actions().action(CommandId::Setup)->trigger();
        EXPECT_EQ(window_.PrintScreenBlocked(), row.blocked) << row.check << row.pressOk;
        EXPECT_EQ(statuses(), row.statuses) << row.check << row.pressOk;
    }
}

}  // namespace
}  // namespace quillon
