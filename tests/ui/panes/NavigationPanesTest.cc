// The navigation panes in the main window on the offscreen platform: the
// bookmark tree against qpdf's reading of the outline, clicks that go to
// the bookmark's page, hostile outlines that must not hang, the bookmark
// menu's commands, and the signature tree against pdfsig.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/DisplayModelSplash.h"
#include "platform/gfx/SystemClipboard.h"
#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "support/SignedFixtures.h"
#include "ui/MainWindowFixture.h"
#include "ui/panes/BookmarkTree.h"
#include "ui/panes/BookmarkTreeView.h"
#include "ui/panes/SignatureTree.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The three pages of words are objects 4, 6 and 8; the outline starts at 10.
std::string withOutline(const std::vector<std::string>& outline) {
    return test::wordsPdf(test::threeWordsPages(), "/Outlines 10 0 R", outline);
}

// Two levels under the root and a third under the last chapter; direct
// destinations and a go-to action.
const std::vector<std::string> kNested = {
    "<< /Type /Outlines /First 11 0 R /Last 14 0 R /Count 5 >>",
    "<< /Title (Chapter one) /Parent 10 0 R /Next 14 0 R /First 12 0 R /Last 13 0 R /Count 2 "
    "/Dest [4 0 R /XYZ 0 400 0] >>",
    "<< /Title (Section 1.1) /Parent 11 0 R /Next 13 0 R /Dest [6 0 R /Fit] >>",
    "<< /Title <FEFF7B2C4E097AE0> /Parent 11 0 R /Prev 12 0 R /A << /S /GoTo /D [8 0 R /Fit] >> "
    ">>",
    "<< /Title (Chapter two) /Parent 10 0 R /Prev 11 0 R /First 15 0 R /Last 15 0 R /Count 1 "
    "/Dest [8 0 R /Fit] >>",
    "<< /Title (Section 1.1) /Parent 14 0 R /Dest [6 0 R /FitH 300] >>",
};

class NavigationPanesTest : public test::MainWindowFixture {
  protected:
    NavigationPanesTest() : MainWindowFixture(1117, 690) {}

    QTreeWidget* tree(const char* name) { return window_.findChild<QTreeWidget*>(name); }
    BookmarkTreeView* bookmarks() { return window_.findChild<BookmarkTreeView*>("tvBookMark"); }
    QTreeWidget* signatures() { return tree("tvDigital"); }
    int currentPage() { return window_.FirstCanvas()->sdm()->getCurrentPageNo(); }

    bool openBytes(const std::string& bytes, const char* name = "doc.pdf") {
        const fs::path file = dir_ / name;
        test::writeFile(file, bytes);
        return openAndWait(file);
    }

    // Every node of the bookmark tree, each before its children.
    std::vector<std::pair<int, QTreeWidgetItem*>> preorder() {
        std::vector<std::pair<int, QTreeWidgetItem*>> out;
        std::vector<std::pair<int, QTreeWidgetItem*>> stack;
        for (int i = bookmarks()->topLevelItemCount() - 1; i >= 0; --i)
            stack.emplace_back(0, bookmarks()->topLevelItem(i));
        while (!stack.empty()) {
            auto [depth, node] = stack.back();
            stack.pop_back();
            out.emplace_back(depth, node);
            for (int i = node->childCount() - 1; i >= 0; --i)
                stack.emplace_back(depth + 1, node->child(i));
        }
        return out;
    }

    // A left click on the node's text, as the person does it.
    // A left click on the node's text.
    void click(QTreeWidgetItem* node) {
        BookmarkTreeView* t = bookmarks();
        t->scrollToItem(node);
        const QRect rect = t->textRect(node);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& q : seam_.questionsOf(ScriptedUiSeam::Kind::MessageBox))
            out.push_back(test::u8(q.text));
        return out;
    }
};

TEST_F(NavigationPanesTest, OutlineTreeEqualsQpdfsOutline) {
    ASSERT_TRUE(openBytes(withOutline(kNested)));
    const test::QpdfOutline theirs = test::qpdfOutline(dir_ / "doc.pdf");
    ASSERT_EQ(theirs.run.exitCode, 0) << theirs.run.err;
    const auto ours = preorder();
    ASSERT_EQ(ours.size(), theirs.items.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(theirs.items[i].title);
        EXPECT_EQ(ours[i].first, theirs.items[i].depth);
        EXPECT_EQ(ours[i].second->text(0).toStdString(), theirs.items[i].title);
        const OutlineItem* item = BookmarkTree::itemOf(ours[i].second);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->getDest(), nullptr);
        EXPECT_EQ(item->getDest()->getPageNum(), theirs.items[i].page);
    }
    EXPECT_EQ(ours[2].second->text(0).toStdString(), "第三章");
    EXPECT_EQ(bookmarks()->indentation(), BookmarkTree::kIndent);
    // Closing empties both panes.
    window_.CloseDocument();
    EXPECT_EQ(bookmarks()->topLevelItemCount(), 0);
}

TEST_F(NavigationPanesTest, AClickGoesToTheBookmarksPage) {
    ASSERT_TRUE(openBytes(withOutline(kNested)));
    window_.SetShowMarks(true);
    bookmarks()->expandAll();
    QTest::qWait(10);
    // Page 3, 2, 3 (action), 1, 2: each click after the first selects the
    // node and goes there.
    struct Case {
        const char* title;
        int occurrence;
        int page;
    };
    const auto nodes = preorder();
    const Case cases[] = {{"Chapter two", 0, 3},
                          {"Section 1.1", 0, 2},
                          {"第三章", 0, 3},
                          {"Chapter one", 0, 1},
                          {"Section 1.1", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        int seen = 0;
        QTreeWidgetItem* node = nullptr;
        for (const auto& [depth, n] : nodes)
            if (n->text(0) == QString::fromUtf8(c.title) && seen++ == c.occurrence) node = n;
        ASSERT_NE(node, nullptr);
        click(node);
        EXPECT_EQ(bookmarks()->currentItem(), node);
        EXPECT_EQ(currentPage(), c.page);
    }
}

TEST_F(NavigationPanesTest, WithoutOutlineOneNodeAPageAndTheThirdGoesToPageThree) {
    ASSERT_TRUE(openAndWait(path_));
    ASSERT_EQ(bookmarks()->topLevelItemCount(), 3);
    for (int p = 1; p <= 3; ++p) {
        QTreeWidgetItem* node = bookmarks()->topLevelItem(p - 1);
        EXPECT_EQ(node->text(0).toStdU16String(), ResFormatText(BookmarkTree::kTextPageNode, {p}));
        EXPECT_EQ(BookmarkTree::pageOf(node), p);
        EXPECT_EQ(BookmarkTree::itemOf(node), nullptr);
    }
    window_.SetShowMarks(true);
    QTest::qWait(10);
    // Beside its text a click selects the node and goes nowhere; on its
    // text it goes to the node's page.
    QTreeWidgetItem* third = bookmarks()->topLevelItem(2);
    const QRect text = bookmarks()->textRect(third);
    const QRect row = bookmarks()->visualItemRect(third);
    ASSERT_LT(text.right() + 10, row.right());
    QTest::mouseClick(bookmarks()->viewport(), Qt::LeftButton, {},
                      QPoint(text.right() + 10, row.center().y()));
    EXPECT_EQ(bookmarks()->currentItem(), third);
    EXPECT_EQ(currentPage(), 1);
    click(third);
    EXPECT_EQ(currentPage(), 3);
}

TEST_F(NavigationPanesTest, CyclicOutlinesEndAndShowEachItemOnce) {
    // A Next chain back to the first item, a child whose First is its own
    // parent, and an item that is its own Next.
    const std::vector<std::string> cyclic = {
        "<< /Type /Outlines /First 11 0 R /Last 13 0 R >>",
        "<< /Title (one) /Parent 10 0 R /Next 12 0 R /First 13 0 R /Dest [4 0 R /Fit] >>",
        "<< /Title (two) /Parent 10 0 R /Next 11 0 R /Dest [6 0 R /Fit] >>",
        "<< /Title (three) /Parent 11 0 R /First 11 0 R /Next 13 0 R /Dest [8 0 R /Fit] >>",
    };
    ASSERT_TRUE(openBytes(withOutline(cyclic)));
    std::map<std::string, int> seen;
    for (const auto& [depth, node] : preorder()) ++seen[node->text(0).toStdString()];
    EXPECT_EQ(seen, (std::map<std::string, int>{{"one", 1}, {"two", 1}, {"three", 1}}));
    EXPECT_EQ(window_.GotoBookMark(u"three"), 1);
    EXPECT_EQ(currentPage(), 3);
}

TEST_F(NavigationPanesTest, GotoBookMarkTakesTheFirstInTreeOrder) {
    ASSERT_TRUE(openBytes(withOutline(kNested)));
    // "Section 1.1" is under chapter one (page 2, opened first in tree
    // order) and under chapter two.
    EXPECT_EQ(window_.GotoBookMark(u"Section 1.1"), 1);
    QTreeWidgetItem* selected = bookmarks()->currentItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->parent()->text(0), "Chapter one");
    EXPECT_EQ(currentPage(), 2);
    EXPECT_EQ(window_.GotoBookMark(u"第三章"), 1);
    EXPECT_EQ(currentPage(), 3);
    // Exact, code unit for code unit.
    EXPECT_EQ(window_.GotoBookMark(u"section 1.1"), 0);
    EXPECT_EQ(window_.GotoBookMark(u"Chapter"), 0);
    EXPECT_EQ(bookmarks()->currentItem()->text(0), "第三章");
}

TEST_F(NavigationPanesTest, BookmarkMenuCommands) {
    ASSERT_TRUE(openBytes(withOutline(kNested)));
    QAction* expand = window_.actions().action(CommandId::Expand);
    QAction* collapse = window_.actions().action(CommandId::Collaps);
    QAction* copy = window_.actions().action(CommandId::Copytxt);
    // Without a selection each says so.
    for (QAction* a : {expand, collapse, copy}) a->trigger();
    EXPECT_EQ(messages(), std::vector<std::string>(3, "请先选择一个书签！"));

    QTreeWidgetItem* one = bookmarks()->topLevelItem(0);
    QTreeWidgetItem* two = bookmarks()->topLevelItem(1);
    // A leaf selected: nothing else expands.
    bookmarks()->setCurrentItem(one->child(0));
    expand->trigger();
    EXPECT_FALSE(one->isExpanded());
    EXPECT_FALSE(two->isExpanded());
    // A chapter: it and its descendants, not its sibling.
    bookmarks()->setCurrentItem(one);
    expand->trigger();
    EXPECT_TRUE(one->isExpanded());
    EXPECT_FALSE(two->isExpanded());
    collapse->trigger();
    EXPECT_FALSE(one->isExpanded());

    bookmarks()->setCurrentItem(one->child(1));
    copy->trigger();
    EXPECT_EQ(SystemClipboard::text(), "第三章");
    EXPECT_EQ(messages().size(), 3u);
}

// What the signature tree shows of one signature.
struct Shown {
    std::string signer, valid, name, time, revision;
};

TEST_F(NavigationPanesTest, SignatureTreeAgreesWithPdfsig) {
    const std::string notWhole = "not valid: not covering the whole file";
    const std::string notHolding = "not valid: the signature does not hold over its byte ranges";
    const std::string notChecked = "not valid: a kind of signature this pane does not check";
    struct Case {
        const char* file;
        // The revision line of each signature: the update the signed bytes
        // reach, of the updates the file has (0 for the original file).
        std::vector<std::string> revisions;
        // The tool tip of the verdict line: why it does not hold ("" when
        // it holds).
        std::vector<std::string> why;
    };
    const Case cases[] = {
        {"whole.pdf", {"文档修订版次:第0/0版"}, {""}},
        {"appended.pdf", {"文档修订版次:第0/1版"}, {notWhole}},
        {"tampered.pdf", {"文档修订版次:第0/0版"}, {notHolding}},
        {"sha1.pdf", {"文档修订版次:第0/0版"}, {""}},
        {"cades.pdf", {"文档修订版次:第0/0版"}, {notChecked}},
        {"two-signatures.pdf", {"文档修订版次:第0/1版", "文档修订版次:第1/1版"}, {notWhole, ""}},
        // However the signature is reached, the pane shows it.
        {"no-widget.pdf", {"文档修订版次:第0/0版"}, {""}},
        {"widget-unnamed.pdf", {"文档修订版次:第0/0版"}, {""}},
        {"annots-indirect.pdf", {"文档修订版次:第0/0版"}, {""}},
        {"kids-loop.pdf", {"文档修订版次:第0/0版"}, {""}},
        {"single-range.pdf", {"文档修订版次:第0/0版"}, {notWhole}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = test::signedFixtures() / c.file;
        ASSERT_TRUE(openAndWait(file));
        const test::PdfsigReport theirs = test::pdfsig(file);
        ASSERT_TRUE(theirs.ok);
        ASSERT_EQ(signatures()->topLevelItemCount(), static_cast<int>(theirs.signatures.size()));
        ASSERT_EQ(theirs.signatures.size(), c.revisions.size());
        for (size_t i = 0; i < theirs.signatures.size(); ++i) {
            const test::PdfsigSignature& s = theirs.signatures[i];
            QTreeWidgetItem* root = signatures()->topLevelItem(static_cast<int>(i));
            ASSERT_EQ(root->childCount(), 4);
            EXPECT_EQ(root->text(0).toStdString(), s.signer);
            // Holding means verified over the whole file, in a form the pane
            // checks (not CAdES).
            const bool holds = s.valid && s.wholeFile && s.subFilter != "ETSI.CAdES.detached";
            EXPECT_EQ(root->child(0)->text(0).toStdString(),
                      holds ? "数字签名有效!" : "数字签名失效!");
            EXPECT_EQ(root->child(0)->toolTip(0).toStdString(), c.why[i]);
            EXPECT_EQ(root->child(1)->text(0).toStdString(), "签名人:" + s.signer);
            EXPECT_EQ(root->child(2)->text(0).toStdString(), "签章时间:2026-12-14 12:0:0");
            EXPECT_EQ(root->child(3)->text(0).toStdString(), c.revisions[i]);
        }
    }
}

TEST_F(NavigationPanesTest, SignatureRangesOutsideTheFileAreNotReadAndDoNotHold) {
    for (const char* name : {"range-past-end.pdf", "range-overlap.pdf", "range-swapped.pdf"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(openAndWait(test::signedFixtures() / name));
        ASSERT_EQ(signatures()->topLevelItemCount(), 1);
        QTreeWidgetItem* root = signatures()->topLevelItem(0);
        EXPECT_EQ(root->text(0), "Quillon Test Signer");
        EXPECT_EQ(root->child(0)->text(0).toStdString(), "数字签名失效!");
        EXPECT_EQ(root->child(3)->text(0).toStdString(), "文档修订版次:第0/0版");
    }
    // A document without signatures shows none.
    ASSERT_TRUE(openAndWait(path_));
    EXPECT_EQ(signatures()->topLevelItemCount(), 0);
}

TEST_F(NavigationPanesTest, ThePaneWidensByItsHandleAndShowsWholeTitlesAsTooltips) {
    const std::string title = "A chapter whose title is far longer than the pane is wide";
    ASSERT_TRUE(openBytes(withOutline({
        "<< /Type /Outlines /First 11 0 R /Last 11 0 R /Count 1 >>",
        "<< /Title (" + title + ") /Parent 10 0 R /Dest [6 0 R /Fit] >>",
    })));
    QTreeWidgetItem* node = bookmarks()->topLevelItem(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->toolTip(0).toStdString(), title);
    auto settle = [] {
        for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
    };

    window_.SetShowMarks(true);
    settle();
    auto* pane = window_.findChild<QWidget*>("pnlSides");
    ASSERT_EQ(pane->width(), 156);
    EXPECT_EQ(window_.SideWidth(), 156);
    // At that width the title is cut off.
    EXPECT_GT(bookmarks()->fontMetrics().horizontalAdvance(QString::fromStdString(title)),
              bookmarks()->viewport()->width());

    // The person drags the splitter's handle 120 pixels to the right.
    auto* splitter = window_.findChild<QSplitter*>("splSides");
    ASSERT_NE(splitter, nullptr);
    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_TRUE(handle->isEnabled());
    // Points on the screen are taken from where the handle was at the press:
    // it follows the pointer as it moves.
    const QPoint origin = handle->mapToGlobal(QPoint(0, 0));
    auto mouse = [handle, origin](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(origin + at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    const QPoint grip = handle->rect().center();
    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    mouse(QEvent::MouseMove, grip + QPoint(60, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, grip + QPoint(120, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, grip + QPoint(120, 0), Qt::NoButton);
    settle();
    EXPECT_NEAR(pane->width(), 276, 2);
    EXPECT_EQ(window_.SideWidth(), pane->width());
    const int dragged = pane->width();

    // Closed, the pane leaves nothing to drag; opened again, and through a
    // resize of the window, it keeps the width it was given.
    window_.SetShowMarks(false);
    settle();
    EXPECT_FALSE(handle->isEnabled());
    window_.SetShowMarks(true);
    settle();
    EXPECT_EQ(pane->width(), dragged);
    window_.resize(1300, 690);
    settle();
    EXPECT_EQ(pane->width(), dragged);
    // The host sets it as well.
    window_.SetSideWidth(300);
    settle();
    EXPECT_EQ(pane->width(), 300);
}

}  // namespace
}  // namespace quillon
