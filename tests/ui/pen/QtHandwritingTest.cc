// The pen windows as a person works them: strokes drawn with the mouse and
// with a tablet pen on the page mode's window and on the window laid over a
// rectangle, read back from the GIF the component answers; cancelling in
// each way there is; the settings handed over and those answered after.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "ui/pen/PenPad.h"
#include "ui/pen/PenTestSupport.h"
#include "ui/pen/QtHandwriting.h"

namespace quillon {
namespace {

using test::countPixels;
using test::dark;
using test::inked;
using test::signaturePicture;

// A vertical line of points from (x, top) to (x, bottom).
QList<QPointF> vertical(double x, double top, double bottom) {
    QList<QPointF> points;
    for (double y = top; y <= bottom; y += 10) points.push_back({x, y});
    return points;
}

QList<QPointF> horizontal(double y, double left, double right) {
    QList<QPointF> points;
    for (double x = left; x <= right; x += 10) points.push_back({x, y});
    return points;
}

// The rows of a column that hold ink.
int inkedRows(const QImage& image, int x) {
    return countPixels(image, QRect(x, 0, 1, image.height()), inked);
}

class PenWindowTest : public test::PenTest {
  protected:
    QtHandwriting pen_{nullptr};
};

TEST_F(PenWindowTest, MouseStrokesOnBothSidesLieThereInTheCroppedPicture) {
    pen_.SetParameter("HandPenColor", "0");
    pen_.SetParameter("HandPenWidth", "1");
    bool drawn = false;
    DialogDriver::whenModal([&](DialogDriver& d) {
        EXPECT_EQ(d.dialog()->objectName(), "frmHandWrite");
        // Tall on the left, flat on the right.
        drawn =
            d.stroke("pad", vertical(40, 40, 200)) && d.stroke("pad", horizontal(120, 380, 440));
        d.click("btnOk");
    });
    ASSERT_NE(pen_.HandWrite(), 0);
    ASSERT_TRUE(drawn);
    const QImage picture = signaturePicture(pen_.GetParameter("SignatureValue"));
    ASSERT_FALSE(picture.isNull());
    // Cut to the ink: about 400 x 160 of the 480 x 240 pad, with a white
    // margin.
    EXPECT_NEAR(picture.width(), 400 + 4 + 8, 4);
    EXPECT_NEAR(picture.height(), 160 + 4 + 8, 4);
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(Qt::white));
    const int w = picture.width(), h = picture.height();
    const QRect leftQuarter(0, 0, w / 4, h), rightQuarter(w - w / 4, 0, w / 4, h);
    // The left one is the tall one: ink from top to bottom of the picture.
    EXPECT_GE(countPixels(picture, QRect(0, 0, w / 4, 20), dark), 4);
    EXPECT_GE(countPixels(picture, QRect(0, h - 20, w / 4, 20), dark), 4);
    // The right one is the flat one, at the height it was drawn (120 on the
    // pad, 80 below the top of the ink).
    EXPECT_EQ(countPixels(picture, QRect(w - w / 4, 0, w / 4, h / 4), dark), 0);
    EXPECT_GE(countPixels(picture, QRect(w - w / 4, h / 2 - 6, w / 4, 12), dark), 40);
    EXPECT_GT(countPixels(picture, leftQuarter, dark), 0);
    EXPECT_GT(countPixels(picture, rightQuarter, dark), 0);
    // Nothing was drawn between them.
    EXPECT_EQ(countPixels(picture, QRect(w / 4, 0, w / 2, h), dark), 0);
}

TEST_F(PenWindowTest, HarderPenPressureDrawsAWiderLine) {
    // Widest entry: up to 10 pixels; sensitivity 100 takes the pressure as
    // it comes.
    pen_.SetParameter("HandPenWidth", "4");
    pen_.SetParameter("PenPressure", "100");
    DialogDriver::whenModal([&](DialogDriver& d) {
        EXPECT_TRUE(d.stroke("pad", horizontal(60, 100, 300), true, 0.1));
        EXPECT_TRUE(d.stroke("pad", horizontal(160, 100, 300), true, 1.0));
        d.click("btnOk");
    });
    ASSERT_NE(pen_.HandWrite(), 0);
    const QImage picture = signaturePicture(pen_.GetParameter("SignatureValue"));
    ASSERT_FALSE(picture.isNull());
    const int middle = picture.width() / 2, h = picture.height();
    const int light = countPixels(picture, QRect(middle, 0, 1, h / 2), inked);
    const int heavy = countPixels(picture, QRect(middle, h / 2, 1, h - h / 2), inked);
    EXPECT_GE(light, 1);
    EXPECT_LE(light, 4);
    EXPECT_GE(heavy, 9);
    // The default colour, red.
    const QColor ink = picture.pixelColor(middle, h - 1 - 4 - 5);
    EXPECT_GT(ink.red(), 200);
    EXPECT_LT(ink.green(), 60);
    EXPECT_LT(ink.blue(), 60);
}

TEST_F(PenWindowTest, TheSensitivityReachesTheFullWidthSooner) {
    // At 150 percent two thirds of the pen's range already give the full
    // width; at 50 percent the same pressure gives a third of it.
    struct Case {
        const char* sensitivity;
        int fewestRows, mostRows;
    } const cases[] = {{"150", 9, 12}, {"50", 3, 6}};
    for (const Case& c : cases) {
        pen_.SetParameter("HandPenWidth", "4");
        pen_.SetParameter("PenPressure", c.sensitivity);
        DialogDriver::whenModal([&](DialogDriver& d) {
            d.stroke("pad", horizontal(100, 100, 300), true, 0.67);
            d.click("btnOk");
        });
        ASSERT_NE(pen_.HandWrite(), 0);
        const QImage picture = signaturePicture(pen_.GetParameter("SignatureValue"));
        const int rows = inkedRows(picture, picture.width() / 2);
        EXPECT_GE(rows, c.fewestRows) << c.sensitivity;
        EXPECT_LE(rows, c.mostRows) << c.sensitivity;
    }
}

TEST_F(PenWindowTest, EveryWayOfNotFinishingAnswersZeroAndNoPicture) {
    struct Case {
        const char* what;
        std::function<void(DialogDriver&, QtHandwriting&)> act;
    };
    const std::vector<Case> cases = {
        {"Cancel after writing",
         [](DialogDriver& d, QtHandwriting&) {
             d.stroke("pad", horizontal(50, 50, 200));
             d.click("btnCancel");
         }},
        {"OK with nothing written", [](DialogDriver& d, QtHandwriting&) { d.click("btnOk"); }},
        {"OK after Clear",
         [](DialogDriver& d, QtHandwriting&) {
             d.stroke("pad", horizontal(50, 50, 200));
             d.click("btnClear");
             d.click("btnOk");
         }},
        {"the component's Cancel",
         [](DialogDriver& d, QtHandwriting& pen) {
             d.stroke("pad", horizontal(50, 50, 200));
             pen.Cancel();
         }},
        {"Escape", [](DialogDriver& d, QtHandwriting&) {
             d.stroke("pad", horizontal(50, 50, 200));
             d.close(false);
         }}};
    for (const Case& c : cases) {
        pen_.SetParameter("SignatureValue", "left from before");
        pen_.SetParameter("HandPenColor", "0");
        DialogDriver::whenModal([&](DialogDriver& d) {
            // A colour chosen is not kept when the writing is not finished.
            d.select("cbbColor", 1);
            c.act(d, pen_);
        });
        EXPECT_EQ(pen_.HandWrite(), 0) << c.what;
        EXPECT_EQ(pen_.GetParameter("SignatureValue"), "") << c.what;
        EXPECT_EQ(pen_.GetParameter("HandPenColor"), "0") << c.what;
        EXPECT_EQ(DialogDriver::activeModal(), nullptr) << c.what;
    }
    // With no window open, Cancel does nothing.
    pen_.Cancel();
}

TEST_F(PenWindowTest, AWidthAndColourChosenAreAnsweredAfterwards) {
    pen_.SetParameter("PenWidthList", test::base64List("thin\r\nmedium\r\nthick\r\n"));
    pen_.SetParameter("HandPenWidth", "0");
    pen_.SetParameter("HandPenColor", "255");
    pen_.SetParameter("UsuallyList", test::base64List("\r\nAgreed\r\nRead"));
    DialogDriver::whenModal([&](DialogDriver& d) {
        EXPECT_EQ(d.text("cbbWidth"), "thin");
        EXPECT_EQ(d.text("cbbColor"), "#ff0000");
        EXPECT_TRUE(d.select("cbbWidth", "thick"));
        EXPECT_TRUE(d.select("cbbColor", "#0000ff"));
        d.stroke("pad", horizontal(100, 100, 300));
        d.click("btnOk");
    });
    ASSERT_NE(pen_.HandWrite(), 0);
    // Blue as the host writes it (0x00BBGGRR), the third width by its index.
    EXPECT_EQ(pen_.GetParameter("HandPenColor"), std::to_string(0xFF0000));
    EXPECT_EQ(pen_.GetParameter("HandPenWidth"), "2");
    // The lists come back as they went.
    EXPECT_EQ(pen_.GetParameter("PenWidthList"), test::base64List("thin\r\nmedium\r\nthick\r\n"));
    const QImage picture = signaturePicture(pen_.GetParameter("SignatureValue"));
    ASSERT_FALSE(picture.isNull());
    const QColor ink = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(ink.blue(), 200);
    EXPECT_LT(ink.red(), 60);
    // The third entry: up to 6 pixels.
    EXPECT_NEAR(inkedRows(picture, picture.width() / 2), 6, 1);

    // What was chosen is what the next window starts with.
    DialogDriver::whenModal([&](DialogDriver& d) {
        EXPECT_EQ(d.text("cbbWidth"), "thick");
        EXPECT_EQ(d.text("cbbColor"), "#0000ff");
        d.click("btnCancel");
    });
    EXPECT_EQ(pen_.HandWrite(), 0);
}

TEST_F(PenWindowTest, AUsualPhraseIsWrittenOnThePad) {
    pen_.SetParameter("UsuallyList", test::base64List("\r\nAgreed\r\nRead\r\n"));
    pen_.SetParameter("FontName", "No Such Family Anywhere");
    pen_.SetParameter("FontSize", "20");
    pen_.SetParameter("HandPenColor", "0");
    QStringList offered;
    DialogDriver::whenModal([&](DialogDriver& d) {
        auto* box = qobject_cast<QComboBox*>(d.widget("cbbUsually"));
        ASSERT_NE(box, nullptr);
        for (int i = 0; i < box->count(); ++i) offered.push_back(box->itemText(i));
        EXPECT_TRUE(d.select("cbbUsually", "Agreed"));
        // Back on the empty entry, ready for the next phrase.
        EXPECT_EQ(d.state("cbbUsually").index, 0);
        d.click("btnOk");
    });
    ASSERT_NE(pen_.HandWrite(), 0);
    EXPECT_EQ(offered, QStringList({"", "Agreed", "Read"}));
    const QImage picture = signaturePicture(pen_.GetParameter("SignatureValue"));
    ASSERT_FALSE(picture.isNull());
    // A line of 20-point text: wider than high, and well above a few pixels.
    EXPECT_GT(picture.width(), picture.height());
    EXPECT_GE(picture.height(), 15);
    EXPECT_GT(countPixels(picture, picture.rect(), dark), 30);
}

TEST_F(PenWindowTest, ThePadHasTheSizeAskedForAndNeverMoreThanTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct Case {
        std::string width, height;
        QSize expected;
    } const cases[] = {
        {"0", "0", {480, 240}},
        {"300", "120", {300, 120}},
        {"abc", "-5", {480, 240}},
        {"100000", "100000", screen},
    };
    for (const Case& c : cases) {
        pen_.SetParameter("HandWriteWidth", c.width);
        pen_.SetParameter("HandWriteHeight", c.height);
        QSize pad;
        DialogDriver::whenModal([&](DialogDriver& d) {
            pad = d.widget("pad")->size();
            d.click("btnCancel");
        });
        EXPECT_EQ(pen_.HandWrite(), 0);
        EXPECT_EQ(pad, c.expected) << c.width << "x" << c.height;
    }
}

TEST_F(PenWindowTest, TheWindowIsCentredOnItsOwner) {
    QWidget owner;
    // Off the screen's middle, so a window merely centred on the screen
    // is told apart.
    owner.setGeometry(300, 350, 480, 400);
    owner.show();
    QtHandwriting pen(&owner);
    QPoint centre;
    DialogDriver::whenModal([&](DialogDriver& d) {
        centre = d.dialog()->frameGeometry().center();
        d.click("btnCancel");
    });
    EXPECT_EQ(pen.HandWrite(), 0);
    EXPECT_NEAR(centre.x(), owner.frameGeometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), owner.frameGeometry().center().y(), 2);

    // An owner in a corner: the window stays on the screen.
    owner.setGeometry(0, 0, 100, 80);
    QRect placed;
    DialogDriver::whenModal([&](DialogDriver& d) {
        placed = d.dialog()->frameGeometry();
        d.click("btnCancel");
    });
    EXPECT_EQ(pen.HandWrite(), 0);
    EXPECT_EQ(placed.topLeft(), QPoint(0, 0));
}

TEST_F(PenWindowTest, TheCaptionsFollowTheLanguageHandedOver) {
    struct Case {
        const char* language;
        const char* clear;
    } const cases[] = {
        {"GBC_", "清除"}, {"GBB_", "清除"}, {"ENG_", "Clear"}, {"", "清除"}, {"XYZ_", "清除"}};
    for (const Case& c : cases) {
        pen_.SetParameter("Language", c.language);
        QString clear, width, ok;
        DialogDriver::whenModal([&](DialogDriver& d) {
            clear = d.text("btnClear").value_or("");
            width = d.text("lblWidth").value_or("");
            ok = d.text("btnOk").value_or("");
            d.click("btnCancel");
        });
        EXPECT_EQ(pen_.HandWrite(), 0);
        EXPECT_EQ(clear, QString::fromUtf8(c.clear)) << c.language;
        EXPECT_EQ(width, QString::fromUtf8(std::string(c.language) == "GBB_"   ? "筆寬"
                                           : std::string(c.language) == "ENG_" ? "Width"
                                                                               : "笔宽"))
            << c.language;
        // The language table's own text.
        EXPECT_EQ(ok, QString::fromStdU16String(ResGetText(43))) << c.language;
    }
}

// ---- Rectangle mode ---------------------------------------------------------

class PenRectTest : public PenWindowTest {
  protected:
    void setRect(const std::string& l, const std::string& t, const std::string& r,
                 const std::string& b) {
        pen_.SetParameter("ALeft", l);
        pen_.SetParameter("ATop", t);
        pen_.SetParameter("ARight", r);
        pen_.SetParameter("ABottom", b);
    }
};

TEST_F(PenRectTest, ThePictureCornerIsTheRectangleOriginPlusWhereTheInkLies) {
    setRect("100", "120", "400", "300");
    pen_.SetParameter("HandPenColor", "0");
    pen_.SetParameter("HandPenWidth", "1");
    QRect window, pad;
    bool frameless = false, modal = false;
    DialogDriver::whenModal([&](DialogDriver& d) {
        window = d.dialog()->geometry();
        pad = QRect(d.widget("pad")->mapToGlobal(QPoint(0, 0)), d.widget("pad")->size());
        frameless = d.dialog()->windowFlags().testFlag(Qt::FramelessWindowHint);
        modal = d.dialog()->windowModality() == Qt::ApplicationModal;
        EXPECT_EQ(d.dialog()->objectName(), "frmHandWriteRect");
        EXPECT_TRUE(d.state("btnClear").visible);
        d.stroke("pad", horizontal(60, 50, 150));
        EXPECT_TRUE(d.click("btnOk"));
    });
    ASSERT_NE(pen_.HandWriteInRect(), 0);
    EXPECT_EQ(window, QRect(100, 120, 300, 180));
    EXPECT_EQ(pad, window);
    EXPECT_TRUE(frameless);
    EXPECT_TRUE(modal);
    const QImage picture = signaturePicture(pen_.GetParameter("SignatureValue"));
    ASSERT_FALSE(picture.isNull());
    const int x = std::stoi(pen_.GetParameter("PointX"));
    const int y = std::stoi(pen_.GetParameter("PointY"));
    // The first dark pixel of the picture, put back on the screen, is where
    // the stroke began: (100 + 50, 120 + 60), less half the 4-pixel line.
    QPoint firstDark(-1, -1);
    for (int py = 0; py < picture.height() && firstDark.x() < 0; ++py)
        for (int px = 0; px < picture.width(); ++px)
            if (dark(picture.pixelColor(px, py))) {
                firstDark = {px, py};
                break;
            }
    ASSERT_GE(firstDark.x(), 0);
    EXPECT_NEAR(x + firstDark.x(), 150, 3);
    EXPECT_NEAR(y + firstDark.y(), 180 - 2, 3);
    // Cut to the ink: the corner lies inside the rectangle, past its origin.
    EXPECT_GT(x, 100);
    EXPECT_GT(y, 120);
    EXPECT_LT(picture.width(), 300);
}

TEST_F(PenRectTest, ARectangleThatIsNoneAnswersZeroWithoutAWindow) {
    struct Case {
        const char *l, *t, *r, *b;
    } const cases[] = {
        {"100", "100", "100", "200"},              // no width
        {"100", "100", "200", "100"},              // no height
        {"300", "100", "200", "200"},              // inverted
        {"100", "300", "200", "200"},              // inverted
        {"a", "100", "200", "200"},                // no number
        {"100", "100", "200", ""},                 // missing
        {"-2147483648", "0", "2147483647", "10"},  // a width no int holds
        {"-500", "-500", "-400", "-400"},          // off every screen
    };
    for (const Case& c : cases) {
        setRect(c.l, c.t, c.r, c.b);
        pen_.SetParameter("PointX", "7");
        bool opened = false;
        DialogDriver::whenModal([&](DialogDriver& d) {
            opened = true;
            d.close();
        });
        EXPECT_EQ(pen_.HandWriteInRect(), 0) << c.l << "," << c.t << "," << c.r << "," << c.b;
        EXPECT_FALSE(opened) << c.l << "," << c.t << "," << c.r << "," << c.b;
        EXPECT_EQ(pen_.GetParameter("PointX"), "");
        DialogDriver::clearModal();
    }
}

TEST_F(PenRectTest, CancelAndNothingWrittenAnswerZero) {
    setRect("10", "10", "210", "110");
    for (const char* button : {"btnCancel", "btnOk"}) {
        DialogDriver::whenModal([&](DialogDriver& d) {
            if (std::string(button) == "btnCancel") d.stroke("pad", horizontal(50, 20, 120), true);
            d.click(button);
        });
        EXPECT_EQ(pen_.HandWriteInRect(), 0) << button;
        EXPECT_EQ(pen_.GetParameter("SignatureValue"), "") << button;
        EXPECT_EQ(pen_.GetParameter("PointX"), "") << button;
    }
}

}  // namespace
}  // namespace quillon
