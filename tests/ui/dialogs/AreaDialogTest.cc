// The protected-area dialog: choosing what a new seal protects, and a
// placed seal's pages with their states, read without changing the document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/Base64.h"
#include "seals/SealDocFixture.h"
#include "support/EditedDoc.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/fAreaWnd.h"

namespace quillon {
namespace {

using test::text;
using test::u8;

// Tests TfrmArea in its two layouts. Built with no seal, it offers a radio group choosing what a
// new seal protects and a tree of pages to check. Built with a placed seal whose data has a digest
// per page, it goes into check mode and lists each page's state. The helpers read and set the
// tree's state column and format each row as text. SealDocTest supplies the viewer_ that records
// messages, the seals_ store, and place and rewrite for seals. The document's modCount and
// peekPageID show that opening the dialog writes nothing.
std::string pageId(PDFDoc* doc, int page) {
    const GString* id = doc->getPage(page)->getPageID();
    return id ? std::string(id->getCString(), static_cast<size_t>(id->getLength())) : "";
}

// Each row as "page|state text|ID".
std::vector<std::string> rows(const TfrmArea& dialog) {
    std::vector<std::string> out;
    // Rows are read in tree order, which the expected vectors depend on.
    for (int i = 0; i < dialog.lvProtectArea->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = dialog.lvProtectArea->topLevelItem(i);
        out.push_back(row->text(TfrmArea::kColPage).toStdString() + "|" +
                      row->text(TfrmArea::kColState).toStdString() + "|" +
                      row->text(TfrmArea::kColId).toStdString());
    }
    return out;
}

void check(const TfrmArea& dialog, int row, bool on) {
    // Sets the check box in the state column, the column checked() reads back.
    dialog.lvProtectArea->topLevelItem(row)->setCheckState(TfrmArea::kColState,
                                                           on ? Qt::Checked : Qt::Unchecked);
}

bool checked(const TfrmArea& dialog, int row) {
    return dialog.lvProtectArea->topLevelItem(row)->checkState(TfrmArea::kColState) == Qt::Checked;
}

class AreaDialogTest : public test::SealDocTest {};

// The rows show each page's ID as stored; choosing gives the checked pages
// by number, and neither opening nor choosing gives a page an ID.
TEST_F(AreaDialogTest, ChosenPagesAreGivenByNumberAndNoPageGetsAnId) {
    auto d = test::openEdited(test::pagesPdf(3));
    PDFDoc* doc = d->doc.get();
    // Only page 2 is asked for its ID before the dialog opens; pages 1 and 3 are later shown still
    // to have none by peekPageID.
    const std::string id2 = pageId(doc, 2);
    ASSERT_EQ(id2.size(), 24u);
    const int before = doc->getModCount();
    TfrmArea dialog(doc, nullptr, &viewer_, seals_.get());
    dialog.show();
    // Pages 1 and 3, which have no ID, show an empty ID cell. In this layout every state cell has
    // empty text.
    EXPECT_EQ(rows(dialog), (std::vector<std::string>{"1||", "2||" + id2, "3||"}));
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(checked(dialog, r));
    EXPECT_FALSE(dialog.lvProtectArea->isEnabled());
    // Before any choice is made, no pages are returned even though every row is checked.
    EXPECT_TRUE(dialog.GetProtectedPages().empty());

    // Item 2 enables the tree for picking pages; item 1 below disables it again.
    dialog.grpProtectTypeItems[2]->click();
    EXPECT_TRUE(dialog.lvProtectArea->isEnabled());
    check(dialog, 1, false);
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Row 1 (page 2) was unchecked, so pages 1 and 3 remain.
    EXPECT_EQ(dialog.GetProtectedPages(), (std::vector<int>{1, 3}));

    // All pages checks every row again.
    dialog.grpProtectTypeItems[1]->click();
    EXPECT_FALSE(dialog.lvProtectArea->isEnabled());
    EXPECT_EQ(dialog.GetProtectedPages(), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(doc->getModCount(), before);
    EXPECT_EQ(doc->getPage(1)->peekPageID(), nullptr);
    EXPECT_EQ(doc->getPage(3)->peekPageID(), nullptr);
}

TEST_F(AreaDialogTest, NoPageChosenIsRefused) {
    auto d = test::openEdited(test::pagesPdf(3));
    TfrmArea dialog(d->doc.get(), nullptr, &viewer_, seals_.get());
    dialog.show();
    dialog.grpProtectTypeItems[2]->click();
    for (int r = 0; r < 3; ++r) check(dialog, r, false);
    dialog.btnOk->click();
    // OK with no page checked leaves the dialog open and shows one message through the viewer.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(viewer_.callsOf("ShowMessage"), std::vector<std::string>{"ShowMessage 451 1 0"});
}

TEST_F(AreaDialogTest, SpaceGivesTheSelectedRowsTheFirstOnesOppositeState) {
    auto d = test::openEdited(test::pagesPdf(4));
    TfrmArea dialog(d->doc.get(), nullptr, &viewer_, seals_.get());
    dialog.show();
    dialog.grpProtectTypeItems[2]->click();
    // Row 0 stays checked and row 2 is unchecked, so the rows 0 to 2 selected below hold mixed
    // states.
    check(dialog, 2, false);
    for (int r = 0; r < 3; ++r) dialog.lvProtectArea->topLevelItem(r)->setSelected(true);
    // Row 0 is checked, so all three selected rows become unchecked. Row 3, not selected, keeps
    // its check.
    QTest::keyClick(dialog.lvProtectArea, Qt::Key_Space);
    EXPECT_FALSE(checked(dialog, 0));
    EXPECT_FALSE(checked(dialog, 1));
    EXPECT_FALSE(checked(dialog, 2));
    EXPECT_TRUE(checked(dialog, 3));
    // Row 0 is now unchecked, so all selected rows become checked again.
    QTest::keyClick(dialog.lvProtectArea, Qt::Key_Space);
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(checked(dialog, r));
}

TEST_F(AreaDialogTest, GuidTextOfPageIds) {
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(0xA0 + i);
    unsigned char id[25];
    // Sixteen bytes give 24 characters of text, plus a terminator in the 25-byte buffer; the
    // string is built up to that terminator.
    writeDigestText(bytes, sizeof bytes, id, sizeof id);
    const std::string digest(reinterpret_cast<const char*>(id));
    ASSERT_EQ(digest.size(), 24u);
    struct Case {
        const char* name;
        std::string id;
        // Traced with bytes A0 to AF: the first four bytes are shown in reverse order (A3A2A1A0),
        // then the next two reversed, then the two after that reversed, then the last eight in
        // order. Only the first 24 characters are decoded, so any longer tail is ignored. Text too
        // short for 16 bytes is returned as it is.
        std::string shown;
    } const cases[] = {
        {"a digest", digest, "{A3A2A1A0-A5A4-a7a6-A8A9-AAABACADAEAF}"},
        // A renamed copy's ID: the digest and a number.
        {"a digest and more", digest + "1" + std::string(200, 'A'),
         "{A3A2A1A0-A5A4-a7a6-A8A9-AAABACADAEAF}"},
        {"too short for 16 bytes", digest.substr(0, 20), digest.substr(0, 20)},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TfrmArea::GuidText(c.id), c.shown);
    }
}

// ---- Check mode -------------------------------------------------------------

class AreaCheckTest : public test::SealDocTest {
  protected:
    // A three-page document with a seal on page 1 that protects pages 1
    // and 2.
    void SetUp() override {
        d_ = test::openEdited(test::pagesPdf(3));
        doc_ = d_->doc.get();
        ids_ = {pageId(doc_, 1), pageId(doc_, 2), pageId(doc_, 3)};
        // The seal's ID list is the page IDs joined with '$', each followed by one, so pages 1 and
        // 2 are protected and page 3 is not.
        seal_ = place(doc_, 1, 0, ids_[0] + "$" + ids_[1] + "$");
    }
    std::string row(const std::string& page, int state, const std::string& id) {
        // The middle field is the state's text, looked up by number as the dialog shows it.
        return page + "|" + text(state) + "|" + id;
    }

    std::unique_ptr<test::EditedDoc> d_;
    PDFDoc* doc_ = nullptr;
    std::vector<std::string> ids_;
    Annot* seal_ = nullptr;
};

TEST_F(AreaCheckTest, AChangedPageIsTamperedAndLookingChangesNothing) {
    // The annotation is added after sealing, so page 2's state text becomes the one also used for
    // a deleted page below. Page 3, not protected, gets a third state.
    doc_->getPage(2)->getAnnots()->createAnnot("Text", 5, 5, 25, 25);
    const int before = doc_->getModCount();
    TfrmArea dialog(doc_, seal_, &viewer_, seals_.get());
    EXPECT_EQ(doc_->getModCount(), before);
    EXPECT_TRUE(dialog.checkMode());
    EXPECT_EQ(rows(dialog),
              (std::vector<std::string>{row("1", 455, ids_[0]), row("2", 456, ids_[1]),
                                        row("3", 454, ids_[2])}));
    EXPECT_TRUE(dialog.grpProtectType->isHidden());
    EXPECT_TRUE(dialog.btnOk->isHidden());
    EXPECT_EQ(dialog.lvProtectArea->headerItem()->text(0).toStdString(), text(453));
}

TEST_F(AreaCheckTest, ADeletedPageIsListedAsTampered) {
    // With page 2 gone, page 3 is listed as page 2. The seal's missing ID gets a row numbered "-"
    // after the pages present.
    ASSERT_EQ(doc_->getCatalog()->deletePages(2, 2), 1);
    TfrmArea dialog(doc_, seal_, &viewer_, seals_.get());
    EXPECT_EQ(rows(dialog),
              (std::vector<std::string>{row("1", 455, ids_[0]), row("2", 454, ids_[2]),
                                        row("-", 456, ids_[1])}));
}

// A page without an ID is read as it is: it is not protected, and it is not
// given an ID; the pages the seal protects are still shown as they are.
TEST_F(AreaCheckTest, APageWithoutAnIdIsNotGivenOne) {
    // With its ID removed, page 3's row has an empty ID, and its state stays the one for an
    // unprotected page.
    doc_->getPage(3)->getDict()->dictRemove("ID");
    ASSERT_EQ(doc_->getPage(3)->peekPageID(), nullptr);
    const int before = doc_->getModCount();
    TfrmArea dialog(doc_, seal_, &viewer_, seals_.get());
    EXPECT_EQ(doc_->getModCount(), before);
    EXPECT_EQ(doc_->getPage(3)->peekPageID(), nullptr);
    EXPECT_EQ(rows(dialog), (std::vector<std::string>{row("1", 455, ids_[0]),
                                                      row("2", 455, ids_[1]), row("3", 454, "")}));
    // A protected page that lost its ID is no longer found: tampered.
    doc_->getPage(2)->getDict()->dictRemove("ID");
    TfrmArea again(doc_, seal_, &viewer_, seals_.get());
    EXPECT_EQ(doc_->getPage(2)->peekPageID(), nullptr);
    // Page 2 now matches none of the seal's IDs, so it reads as unprotected. The seal's ID for
    // page 2 is listed in a "-" row as if the page were deleted.
    EXPECT_EQ(rows(again), (std::vector<std::string>{row("1", 455, ids_[0]), row("2", 454, ""),
                                                     row("3", 454, ""), row("-", 456, ids_[1])}));
}

// Seals without a per-page fingerprint keep the selection layout, every row
// checked.
TEST_F(AreaCheckTest, SealsWithoutPageDigestsKeepTheSelectionLayout) {
    const std::string both = ids_[0] + "$" + ids_[1] + "$";
    struct Case {
        const char* name;
        std::function<void(SealInfo&)> edit;
    } const cases[] = {
        {"whole document", [](SealInfo& r) { r.SetText(SealInfo::kIDS, ""); }},
        {"fewer digests than pages",
         [&](SealInfo& r) {
             r.SetText(SealInfo::kIDS, both);
             // Keeps only the first '$'-terminated digest, one fewer than the two pages listed in
             // kIDS.
             r.SetText(SealInfo::kStrMd5, r.strMd5.substr(0, r.strMd5.find('$') + 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewrite(doc_, seal_, c.edit);
        TfrmArea dialog(doc_, seal_, &viewer_, seals_.get());
        // Without a digest for each protected page the dialog does not enter check mode, and it
        // shows the type group with every row checked.
        EXPECT_FALSE(dialog.checkMode());
        EXPECT_FALSE(dialog.grpProtectType->isHidden());
        ASSERT_EQ(dialog.lvProtectArea->topLevelItemCount(), 3);
        for (int r = 0; r < 3; ++r) EXPECT_TRUE(checked(dialog, r));
    }
}

}  // namespace
}  // namespace quillon
