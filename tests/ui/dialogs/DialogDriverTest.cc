// The dialog driver as a test or a host script uses it: a modal dialog's
// widgets worked by object name from an act queued before the dialog opens,
// the refusals of what a widget cannot take, acts taking the dialogs in
// turn (a dialog opened from inside an act among them), popup menus worked
// as dialogs and progress windows passed over, synthetic clicks at a point,
// and strokes drawn with the mouse or a pen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialogs/DialogDriver.h"

namespace quillon {
namespace {

// A dialog with one widget of each kind the driver works, named as the
// project names its widgets.
class Form final : public QDialog {
  public:
    Form() {
        setObjectName("frmForm");
        setWindowTitle("Form");
        auto* layout = new QVBoxLayout(this);
        edtName = add(new QLineEdit);
        edtName->setObjectName("edtName");
        edtFixed = add(new QLineEdit("fixed"));
        edtFixed->setObjectName("edtFixed");
        edtFixed->setReadOnly(true);
        chkOn = add(new QCheckBox("On"));
        chkOn->setObjectName("chkOn");
        cbxKind = add(new QComboBox);
        cbxKind->setObjectName("cbxKind");
        cbxKind->addItems({"Round", "Square", "Oval"});
        lstItems = add(new QListWidget);
        lstItems->setObjectName("lstItems");
        lstItems->addItems({"first", "second", "third"});
        for (int i = 0; i < 2; ++i) lstItems->item(i)->setCheckState(Qt::Checked);
        tabs = add(new QTabWidget);
        tabs->setObjectName("pgcTabs");
        tabs->addTab(new QWidget, "General");
        tabs->addTab(new QWidget, "Date");
        spnCount = add(new QSpinBox);
        spnCount->setObjectName("spnCount");
        spnCount->setRange(1, 10);
        btnOff = add(new QPushButton("Off"));
        btnOff->setObjectName("btnOff");
        btnOff->setEnabled(false);
        btnOK = add(new QPushButton("OK"));
        btnOK->setObjectName("btnOK");
        for (QWidget* w : parts_) layout->addWidget(w);
        connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
        connect(edtName, &QLineEdit::textEdited, this, [this] { ++edits; });
    }

    QLineEdit* edtName;
    QLineEdit* edtFixed;
    QCheckBox* chkOn;
    QComboBox* cbxKind;
    QListWidget* lstItems;
    QTabWidget* tabs;
    QSpinBox* spnCount;
    QPushButton* btnOff;
    QPushButton* btnOK;
    int edits = 0;

  private:
    template <class W>
    W* add(W* w) {
        parts_.push_back(w);
        return w;
    }
    std::vector<QWidget*> parts_;
};

class DialogDriverTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // A test that failed halfway leaves no act for the next one.
        DialogDriver::clearModal();
    }
};

TEST_F(DialogDriverTest, AnActQueuedBeforeTheDialogOpensFillsItAndClicksOK) {
    Form form;
    bool ran = false;
    DialogDriver::whenModal([&](DialogDriver& d) {
        ran = true;
        EXPECT_EQ(d.dialog(), &form);
        EXPECT_EQ(d.text(""), "Form");
        EXPECT_TRUE(d.setText("edtName", "Zhang"));
        EXPECT_TRUE(d.check("chkOn"));
        EXPECT_TRUE(d.select("cbxKind", "Oval"));
        EXPECT_TRUE(d.select("lstItems", 1));
        EXPECT_TRUE(d.select("pgcTabs", "Date"));
        EXPECT_TRUE(d.setText("spnCount", "7"));
        // What the widgets show now, read back through the driver.
        EXPECT_EQ(d.text("edtName"), "Zhang");
        EXPECT_EQ(d.text("cbxKind"), "Oval");
        EXPECT_EQ(d.text("lstItems"), "second");
        EXPECT_EQ(d.text("pgcTabs"), "Date");
        EXPECT_EQ(d.text("spnCount"), "7");
        EXPECT_EQ(d.text("btnOK"), "OK");
        EXPECT_EQ(d.state("cbxKind").index, 2);
        EXPECT_EQ(d.state("lstItems").index, 1);
        const DialogDriver::State on = d.state("chkOn");
        EXPECT_TRUE(on.found && on.enabled && on.visible && on.checkable && on.checked);
        EXPECT_FALSE(d.state("btnOff").enabled);
        EXPECT_TRUE(d.click("btnOK"));
    });
    EXPECT_EQ(DialogDriver::pendingModal(), 1);
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(ran);
    EXPECT_EQ(DialogDriver::pendingModal(), 0);
    EXPECT_EQ(form.edtName->text(), "Zhang");
    // Typed, not set: the dialog heard an edit as from the keyboard.
    EXPECT_EQ(form.edits, 1);
    EXPECT_TRUE(form.chkOn->isChecked());
    EXPECT_EQ(form.cbxKind->currentIndex(), 2);
    EXPECT_EQ(form.lstItems->currentRow(), 1);
    EXPECT_EQ(form.tabs->currentIndex(), 1);
    EXPECT_EQ(form.spnCount->value(), 7);
}

TEST_F(DialogDriverTest, WhatAWidgetCannotTakeIsRefusedAndChangesNothing) {
    Form form;
    form.show();
    DialogDriver d(&form);
    EXPECT_FALSE(d.setText("edtFixed", "x"));
    EXPECT_EQ(form.edtFixed->text(), "fixed");
    EXPECT_FALSE(d.setText("chkOn", "x"));
    EXPECT_FALSE(d.setText("spnCount", "11"));
    EXPECT_FALSE(d.setText("spnCount", "seven"));
    EXPECT_EQ(form.spnCount->value(), 1);
    EXPECT_FALSE(d.check("edtName"));
    EXPECT_FALSE(d.select("cbxKind", "Hexagon"));
    EXPECT_FALSE(d.select("cbxKind", 3));
    EXPECT_FALSE(d.select("lstItems", "fourth"));
    EXPECT_FALSE(d.select("lstItems", -1));
    EXPECT_EQ(form.cbxKind->currentIndex(), 0);
    EXPECT_EQ(form.lstItems->currentRow(), -1);
    EXPECT_FALSE(d.click("btnOff"));
    EXPECT_FALSE(d.click("btnMissing"));
    EXPECT_EQ(d.text("btnMissing"), std::nullopt);
    EXPECT_FALSE(d.state("btnMissing").found);
    // A row's check box: only rows that have one, and only rows there are.
    EXPECT_TRUE(d.checkRow("lstItems", 1, false));
    EXPECT_EQ(form.lstItems->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.lstItems->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(d.checkRow("lstItems", 3));
    EXPECT_FALSE(d.checkRow("cbxKind", 0));
    form.lstItems->item(2)->setFlags(form.lstItems->item(2)->flags() & ~Qt::ItemIsUserCheckable);
    EXPECT_FALSE(d.checkRow("lstItems", 2));
    // Unchecking is a click too, and a box already off stays off.
    EXPECT_TRUE(d.check("chkOn", false));
    EXPECT_FALSE(form.chkOn->isChecked());

    // Every named widget, and none of the toolkit's own.
    const QStringList names = d.children();
    EXPECT_EQ(names.join(' ').toStdString(),
              QStringList({"edtName", "edtFixed", "chkOn", "cbxKind", "lstItems", "pgcTabs",
                           "spnCount", "btnOff", "btnOK"})
                  .join(' ')
                  .toStdString());

    // Once the dialog is gone, the driver answers nothing.
    auto* gone = new Form;
    DialogDriver late(gone);
    delete gone;
    EXPECT_FALSE(late.valid());
    EXPECT_FALSE(late.click("btnOK"));
    EXPECT_FALSE(late.close());
}

TEST_F(DialogDriverTest, ActsTakeTheDialogsInTurnAlsoOneOpenedInsideAnAct) {
    Form outer, inner, last;
    inner.setWindowTitle("Inner");
    last.setWindowTitle("Last");
    QObject::connect(outer.btnOff, &QPushButton::clicked, &inner, &QDialog::exec);
    outer.btnOff->setEnabled(true);
    std::vector<std::string> seen;
    int innerResult = -1;
    DialogDriver::whenModal([&](DialogDriver& d) {
        seen.push_back(d.text("")->toStdString());
        // The act's dialog opens another; the act queued for it answers it
        // while this act waits in the new dialog's loop.
        DialogDriver::whenModal([&](DialogDriver& in) {
            seen.push_back(in.text("")->toStdString());
            EXPECT_TRUE(in.close(true));
        });
        EXPECT_TRUE(d.click("btnOff"));
        innerResult = inner.result();
        EXPECT_TRUE(d.close());
    });
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_EQ(innerResult, QDialog::Accepted);

    // A dialog that an act leaves open is not handed to the next act.
    bool lastRan = false;
    DialogDriver::whenModal([&](DialogDriver& d) { seen.push_back(d.text("")->toStdString()); });
    DialogDriver::whenModal([&](DialogDriver& d) {
        lastRan = true;
        d.close(true);
    });
    QTimer::singleShot(200, [&] {
        EXPECT_FALSE(lastRan);
        EXPECT_EQ(DialogDriver::pendingModal(), 1);
        DialogDriver::find().close();
    });
    EXPECT_EQ(last.exec(), QDialog::Rejected);
    EXPECT_FALSE(lastRan);
    EXPECT_EQ(inner.exec(), QDialog::Accepted);
    EXPECT_TRUE(lastRan);
    EXPECT_EQ(seen, (std::vector<std::string>{"Form", "Inner", "Last"}));
}

// A popup menu run in its own loop (a context menu) is the next act's, as
// a modal dialog would be: its items are found, read and clicked by their
// object names, and the item clicked is the one the menu answers.
TEST_F(DialogDriverTest, APopupMenuIsWorkedByItsItemsNames) {
    QMenu menu;
    menu.setObjectName("pmTest");
    auto item = [&menu](const char* name, const char* text) {
        QAction* a = menu.addAction(text);
        a->setObjectName(name);
        return a;
    };
    item("actFirst", "First");
    menu.addSeparator();
    item("actOff", "Off")->setEnabled(false);
    QAction* second = item("actSecond", "Second");
    bool ran = false;
    DialogDriver::whenModal([&](DialogDriver& d) {
        ran = true;
        EXPECT_EQ(d.dialog(), &menu);
        EXPECT_EQ(d.children(), (QStringList{"actFirst", "actOff", "actSecond"}));
        EXPECT_EQ(d.text("actSecond"), "Second");
        const DialogDriver::State off = d.state("actOff");
        EXPECT_TRUE(off.found && off.visible && !off.enabled);
        EXPECT_FALSE(d.state("actNone").found);
        EXPECT_FALSE(d.click("actOff"));
        EXPECT_FALSE(d.click("actNone"));
        EXPECT_TRUE(d.click("actSecond"));
    });
    EXPECT_EQ(menu.exec(QPoint(50, 50)), second);
    EXPECT_TRUE(ran);
    EXPECT_EQ(DialogDriver::pendingModal(), 0);
}

// An item of a submenu, however deep, is found by its name as well, and
// clicking it opens the submenus on the way, as a person would: the menu
// opened first answers the item.
TEST_F(DialogDriverTest, ASubmenusItemIsWorkedByItsName) {
    QMenu menu;
    menu.setObjectName("pmTest");
    menu.addAction("Top")->setObjectName("actTop");
    QMenu* sub = menu.addMenu("More");
    sub->menuAction()->setObjectName("mnuMore");
    QMenu* deeper = sub->addMenu("Deeper");
    deeper->menuAction()->setObjectName("mnuDeeper");
    QAction* deep = deeper->addAction("Deep");
    deep->setObjectName("actDeep");
    sub->addAction("Off")->setObjectName("actOff");
    sub->actions().last()->setEnabled(false);
    bool ran = false;
    DialogDriver::whenModal([&](DialogDriver& d) {
        ran = true;
        EXPECT_EQ(d.children(), (QStringList{"actTop", "mnuMore", "mnuDeeper", "actDeep", "actOff"}));
        EXPECT_EQ(d.text("actDeep"), "Deep");
        EXPECT_TRUE(d.state("actOff").found);
        EXPECT_FALSE(d.click("actOff"));
        EXPECT_TRUE(d.click("actDeep"));
    });
    EXPECT_EQ(menu.exec(QPoint(50, 50)), deep);
    EXPECT_TRUE(ran);
    EXPECT_EQ(DialogDriver::pendingModal(), 0);
}

// A progress window asks nothing: an act queued for the question asked
// while work goes on is the question's, however long the progress showed
// before it.
TEST_F(DialogDriverTest, AProgressWindowIsPassedOverForTheQuestionAfterIt) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QProgressDialog progress("Working", "Cancel", 0, 10, &owner);
    progress.setObjectName("dlgProgress");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(1);
    ASSERT_TRUE(progress.isVisible());
    ASSERT_EQ(DialogDriver::activeModal(), &progress);
    QString given;
    DialogDriver::whenModal([&](DialogDriver& d) {
        given = d.dialog()->objectName();
        d.close(true);
    });
    // The work goes on under the progress for a while, polled all along.
    QTest::qWait(100);
    EXPECT_EQ(DialogDriver::pendingModal(), 1);
    Form question;
    // Should the act go astray, the question still ends.
    QTimer::singleShot(5000, &question, &QDialog::reject);
    EXPECT_EQ(question.exec(), QDialog::Accepted);
    EXPECT_EQ(given, "frmForm");
}

TEST_F(DialogDriverTest, AShownWindowIsFoundByItsObjectName) {
    EXPECT_FALSE(DialogDriver::find().valid());
    Form form;
    EXPECT_FALSE(DialogDriver::find("frmForm").valid());
    form.show();
    DialogDriver d = DialogDriver::find("frmForm");
    ASSERT_TRUE(d.valid());
    EXPECT_TRUE(d.close());
    EXPECT_FALSE(form.isVisible());
}

// Records the mouse events it gets.
class Pad final : public QWidget {
  public:
    struct Heard {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint at;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;

  protected:
    void mouseMoveEvent(QMouseEvent* e) override { log(e); }
    void mousePressEvent(QMouseEvent* e) override { log(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { log(e); }

  private:
    void log(QMouseEvent* e) {
        heard.push_back({e->type(), e->button(), e->modifiers(), e->position().toPoint()});
    }
};

TEST_F(DialogDriverTest, AClickAtAPointIsAMoveAPressAndARelease) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint at;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, {10, 20}},
        {Qt::RightButton, Qt::NoModifier, {99, 1}},
        {Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, {0, 0}},
    };
    for (const Case& c : cases) {
        Pad pad;
        // As the page canvas, which follows the mouse without a button.
        pad.setMouseTracking(true);
        pad.resize(100, 100);
        pad.show();
        ASSERT_TRUE(DialogDriver::clickAt(&pad, c.at, c.button, c.modifiers));
        const std::vector<Pad::Heard> expected = {
            {QEvent::MouseMove, Qt::NoButton, c.modifiers, c.at},
            {QEvent::MouseButtonPress, c.button, c.modifiers, c.at},
            {QEvent::MouseButtonRelease, c.button, c.modifiers, c.at},
        };
        EXPECT_EQ(pad.heard, expected) << c.at.x() << "," << c.at.y();
    }
    Pad pad;
    EXPECT_FALSE(DialogDriver::clickAt(&pad, {1, 1}, Qt::NoButton));
    EXPECT_FALSE(DialogDriver::clickAt(nullptr, {1, 1}));
    EXPECT_TRUE(pad.heard.empty());
}

// Records the mouse and pen events it gets, with the buttons held and the
// pen's pressure.
class StrokePad final : public QWidget {
  public:
    struct Heard {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        QPoint at;
        double pressure;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> heard;
    // Deletes the pad at its first move, as a widget may go during a stroke.
    bool goAtMove = false;

  protected:
    void mouseMoveEvent(QMouseEvent* e) override { log(e); }
    void mousePressEvent(QMouseEvent* e) override { log(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { log(e); }
    void tabletEvent(QTabletEvent* e) override {
        e->accept();
        heard.push_back(
            {e->type(), e->button(), e->buttons(), e->position().toPoint(), e->pressure()});
    }

  private:
    void log(QMouseEvent* e) {
        heard.push_back({e->type(), e->button(), e->buttons(), e->position().toPoint(), 0});
        if (goAtMove && e->type() == QEvent::MouseMove) delete this;
    }
};

TEST_F(DialogDriverTest, AStrokeIsAPressMovesAndARelease) {
    QDialog dialog;
    auto* pad = new StrokePad;
    pad->setObjectName("pad");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(pad);
    dialog.show();
    DialogDriver d(&dialog);
    const QList<QPointF> points = {{10, 10}, {20, 15}, {30, 25}};
    constexpr auto L = Qt::LeftButton;
    constexpr auto N = Qt::NoButton;

    ASSERT_TRUE(d.stroke("pad", points));
    const std::vector<StrokePad::Heard> mouse = {
        {QEvent::MouseButtonPress, L, L, {10, 10}, 0},
        {QEvent::MouseMove, N, L, {20, 15}, 0},
        {QEvent::MouseMove, N, L, {30, 25}, 0},
        {QEvent::MouseButtonRelease, L, N, {30, 25}, 0},
    };
    EXPECT_EQ(pad->heard, mouse);

    pad->heard.clear();
    ASSERT_TRUE(d.stroke("pad", points, true, 0.75));
    const std::vector<StrokePad::Heard> pen = {
        {QEvent::TabletPress, L, L, {10, 10}, 0.75},
        {QEvent::TabletMove, N, L, {20, 15}, 0.75},
        {QEvent::TabletMove, N, L, {30, 25}, 0.75},
        {QEvent::TabletRelease, L, N, {30, 25}, 0},
    };
    EXPECT_EQ(pad->heard, pen);

    // A single point is a touch: press and release there.
    pad->heard.clear();
    ASSERT_TRUE(d.stroke("pad", {{5, 6}}));
    const std::vector<StrokePad::Heard> touch = {
        {QEvent::MouseButtonPress, L, L, {5, 6}, 0},
        {QEvent::MouseButtonRelease, L, N, {5, 6}, 0},
    };
    EXPECT_EQ(pad->heard, touch);

    // What a stroke cannot be drawn on, or with.
    pad->heard.clear();
    EXPECT_FALSE(d.stroke("pad", {}));
    EXPECT_FALSE(d.stroke("nothing", points));
    pad->setEnabled(false);
    EXPECT_FALSE(d.stroke("pad", points));
    EXPECT_TRUE(pad->heard.empty());
    pad->setEnabled(true);
    // A pad gone at the first move ends the stroke there.
    pad->goAtMove = true;
    EXPECT_FALSE(d.stroke("pad", points));
    EXPECT_EQ(d.widget("pad"), nullptr);
}

}  // namespace
}  // namespace quillon
