// Full screen on a desktop of two screens (the offscreen platform given two):
// the last screen shows a second page canvas while the window stays usable,
// and that canvas offers a seal's menu and runs its commands on the seal
// clicked there, as the window's own canvas does.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealKeyFixture.h"
#include "seals/TSignature.h"
#include "ui/MainWindowFixture.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

using test::kSealPin;

class FullScreenTwoScreensTest : public test::MainWindowFixture {
  protected:
    FullScreenTwoScreensTest() : MainWindowFixture(900, 700) {}

    void SetUp() override {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the suite runs on two screens";
        MainWindowFixture::SetUp();
        test::makeTestKey(std::filesystem::path(dataFolder()) / "SealKey", kSealPin, {"Official"});
        ASSERT_TRUE(openAndWait(path_));
    }

    // The object names of the menu a right click at `at` on canvas opens,
    // with the item named `choose` chosen by the keyboard.
    std::vector<std::string> menuAt(TViewCanvas* canvas, QPoint at, const std::string& choose) {
        std::vector<std::string> names;
        auto* timer = new QTimer(&window_);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, &names, choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            timer->stop();
            for (QAction* a : menu->actions()) {
                names.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
                if (a->objectName().toStdString() == choose) menu->setActiveAction(a);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        timer->start();
        QTest::mouseMove(canvas, at);
        QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, at);
        delete timer;
        QCoreApplication::processEvents();
        return names;
    }
};

TEST_F(FullScreenTwoScreensTest, TheSecondCanvasOffersTheSealMenuAndSignsTheSealClicked) {
    TSignature* seals = window_.GetSignature();
    PDFDoc* doc = window_.GetWindowInfo()->getDoc();
    std::vector<KeySealEntry> list;
    ASSERT_EQ(seals->ListKeySeals(list, 0), 0);
    ASSERT_EQ(seals->PrepareSeal(doc, 0, 0, {}, 0, Utf8ToWide(kSealPin)), 0);
    ASSERT_EQ(seals->PlaceSeal(doc, 1, 0, 0, 150, 150), 0);
    Annots* annots = doc->getPage(1)->getAnnots();
    Annot* seal = annots->getAnnot(annots->getNumAnnots() - 1);

    window_.actions().action("actFullScreen")->trigger();
    ASSERT_TRUE(window_.GetFullScreen());
    TViewCanvas* full = window_.fullScreenCanvas();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->window()->screen(), QGuiApplication::screens().last());
    ASSERT_TRUE(full->waitRefreshen());
    // The seal's centre on the second canvas.
    DisplayModelSplash* view = full->sdm();
    ASSERT_NE(view, nullptr);
    view->goToPage(1, 0, 0);
    ASSERT_TRUE(full->waitRefreshen());
    double x1, y1, x2, y2;
    seal->getRect(&x1, &y1, &x2, &y2);
    double x = (x1 + x2) / 2, y = (y1 + y2) / 2;
    view->cvtUserToScreen(1, &x, &y);
    const QPoint at(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));

    seam_.queuePasswordAnswer(std::string(kSealPin));
    const std::vector<std::string> menu = menuAt(full, at, "actSignCert");
    EXPECT_NE(std::find(menu.begin(), menu.end(), "actSignCheck"), menu.end());
    EXPECT_EQ(seam_.questionsOf(ScriptedUiSeam::Kind::Password).size(), 1u);
    EXPECT_EQ(seals->CheckDigitalSign(doc, seal, nullptr), TSignature::kDigitalSignGood);
    EXPECT_EQ(full->clickedAnnot(), nullptr);

    window_.actions().action("actFullScreen")->trigger();
    EXPECT_FALSE(window_.GetFullScreen());
}

}  // namespace
}  // namespace quillon
