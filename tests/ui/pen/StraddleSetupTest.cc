// The straddle setup: answered at once from the settings store when no
// window is asked for, and the dialog that edits those settings, refusing a
// rate list the seal placing could not use as written.

#include <gtest/gtest.h>

#include <string>

#include "core/settings/TResManager.h"
#include "ui/pen/PenTestSupport.h"
#include "ui/pen/QtHandwriting.h"

namespace quillon {
namespace {

using test::u8;

// The settings written here with ResSetSetting sit in the same store that StraddleSetup reads when
// no window is shown and writes on OK, so each test can check both sides.
class StraddleSetupTest : public test::PenTest {
  protected:
    // Reads a stored setting as UTF-8, with "(none)" as the default so that a missing key is told
    // apart from an empty list.
    std::string stored(const char16_t* leaf) { return u8(ResGetSetting(leaf, u"(none)")); }

    QtHandwriting pen_{nullptr};
};

TEST_F(StraddleSetupTest, WithoutTheWindowTheStoredSettingsAreTheAnswer) {
    // A fresh store: the defaults.
    EXPECT_EQ(pen_.GetParameter("Straddle_BilateralBisect"), "false");
    EXPECT_EQ(pen_.GetParameter("Straddle_FirstPageRate"), "60");
    EXPECT_EQ(pen_.GetParameter("Straddle_PerPageRateList"), "");

    ResSetSetting(u"Straddle_BilateralBisect", u"TRUE");
    ResSetSetting(u"Straddle_FirstPageRate", u"35");
    ResSetSetting(u"Straddle_PerPageRateList", u"20,30,50");
    // "0", an empty value and "no" all mean no window; in each case the answer is non-zero and
    // comes straight from the store.
    for (const char* show : {"0", "", "no"}) {
        pen_.SetParameter("Straddle_ShowStraddleWindows", show);
        pen_.SetParameter("Straddle_TotalPages", "3");
        bool opened = false;
        DialogDriver::whenModal([&](DialogDriver& d) {
            opened = true;
            d.close();
        });
        EXPECT_NE(pen_.StraddleSetup(), 0) << show;
        EXPECT_FALSE(opened) << show;
        // The handler never ran because no dialog opened, so it is dropped here and cannot fire on
        // the next case's dialog.
        DialogDriver::clearModal();
    }
    // The store holds "TRUE", but the answer is the lower-case "true".
    EXPECT_EQ(pen_.GetParameter("Straddle_BilateralBisect"), "true");
    EXPECT_EQ(pen_.GetParameter("Straddle_FirstPageRate"), "35");
    EXPECT_EQ(pen_.GetParameter("Straddle_PerPageRateList"), "20,30,50");
}

TEST_F(StraddleSetupTest, TheDialogShowsTheSettingsAndOKStoresWhatWasEdited) {
    ResSetSetting(u"Straddle_FirstPageRate", u"70");
    ResSetSetting(u"Straddle_PerPageRateList", u"50,50");
    // "-1" asks for the window, unlike the values in the test above.
    pen_.SetParameter("Straddle_ShowStraddleWindows", "-1");
    pen_.SetParameter("Straddle_TotalPages", "3");
    DialogDriver::whenModal([](DialogDriver& d) {
        EXPECT_EQ(d.dialog()->objectName(), "frmStraddleSet");
        EXPECT_FALSE(d.state("chkBisect").checked);
        EXPECT_EQ(d.text("edtFirstRate"), "70");
        EXPECT_EQ(d.text("edtRateList"), "50,50");
        EXPECT_TRUE(d.check("chkBisect"));
        EXPECT_TRUE(d.setText("edtFirstRate", "45"));
        // The spaces around the entries are dropped before storing, so " 30, 30 ,40 " is kept as
        // "30,30,40".
        EXPECT_TRUE(d.setText("edtRateList", " 30, 30 ,40 "));
        d.click("btnOk");
    });
    EXPECT_NE(pen_.StraddleSetup(), 0);
    // In the store, where seal placing reads them.
    EXPECT_TRUE(ResGetSettingBool(u"Straddle_BilateralBisect", false));
    EXPECT_EQ(ResGetSettingInt(u"Straddle_FirstPageRate", 0), 45);
    EXPECT_EQ(stored(u"Straddle_PerPageRateList"), "30,30,40");
    EXPECT_EQ(pen_.GetParameter("Straddle_BilateralBisect"), "true");
    EXPECT_EQ(pen_.GetParameter("Straddle_FirstPageRate"), "45");
    EXPECT_EQ(pen_.GetParameter("Straddle_PerPageRateList"), "30,30,40");
}

TEST_F(StraddleSetupTest, CancelAnswersZeroAndStoresNothing) {
    ResSetSetting(u"Straddle_PerPageRateList", u"50,50");
    pen_.SetParameter("Straddle_ShowStraddleWindows", "-1");
    for (bool byComponent : {false, true}) {
        // Both ways of cancelling are tried from inside the open dialog: the component's own
        // Cancel and the dialog's button.
        DialogDriver::whenModal([&](DialogDriver& d) {
            d.check("chkBisect");
            d.setText("edtRateList", "10,90");
            if (byComponent)
                pen_.Cancel();
            else
                d.click("btnCancel");
        });
        EXPECT_EQ(pen_.StraddleSetup(), 0) << byComponent;
        // The box ticked before cancelling is not kept, so the answer stays at the default
        // "false".
        EXPECT_EQ(pen_.GetParameter("Straddle_BilateralBisect"), "false");
        EXPECT_EQ(stored(u"Straddle_PerPageRateList"), "50,50");
    }
}

// The dialog takes an empty list or whole numbers from 1 to 100 with no empty entries. There may
// be no more entries than Straddle_TotalPages (3 here), so four entries are refused while
// "1,99,50" is taken.
TEST_F(StraddleSetupTest, ARateListTheSealCannotUseIsRefusedInTheDialog) {
    struct Case {
        const char* list;
        bool taken;
    } const cases[] = {
        {"", true},
        {"100", true},
        {"1,99,50", true},
        {"0", false},
        {"101", false},
        {"-5,50", false},
        {"30,abc", false},
        {"30,,40", false},
        {"30,40,", false},
        {"12.5", false},
        // One entry more than the document has pages.
        {"10,10,10,10", false},
    };
    pen_.SetParameter("Straddle_ShowStraddleWindows", "-1");
    pen_.SetParameter("Straddle_TotalPages", "3");
    for (const Case& c : cases) {
        ResSetSetting(u"Straddle_PerPageRateList", u"50,50");
        bool refused = false;
        DialogDriver::whenModal([&](DialogDriver& d) {
            d.setText("edtRateList", c.list);
            d.click("btnOk");
            // A refused list leaves the dialog open with a message shown, so the handler reads the
            // message and cancels. A list that is taken has already closed the dialog, so this
            // branch is skipped.
            if (DialogDriver::activeModal() == d.dialog()) {
                refused = d.state("lblMessage").visible && !d.text("lblMessage")->isEmpty();
                d.click("btnCancel");
            }
        });
        const int answer = pen_.StraddleSetup();
        EXPECT_EQ(answer != 0, c.taken) << c.list;
        EXPECT_EQ(refused, !c.taken) << c.list;
        // The store is reset to "50,50" before each case, so a refusal leaves exactly that and an
        // accepted list replaces it.
        EXPECT_EQ(stored(u"Straddle_PerPageRateList"), c.taken ? c.list : "50,50") << c.list;
    }
}

}  // namespace
}  // namespace quillon
