// What a document reads on first use instead of at open (a page's contents and
// resources, the outline), asked for by two threads at once, as the render
// thread and the main thread do: both get the same objects, read once (this
// suite also runs under ThreadSanitizer).

#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Outline.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

constexpr int kPages = 24;

// kPages pages under one Pages node that holds the shared resources; every
// third page has resources of its own. Each page has its own content stream
// and an outline item. Objects: 1 catalog, 2 pages, 3 shared resources,
// 4 outline root, then per page its dictionary, contents and item.
std::string document() {
    std::string kids;
    for (int p = 0; p < kPages; ++p) kids += std::to_string(5 + 3 * p) + " 0 R ";
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) +
            " /MediaBox [0 0 100 100] /Resources 3 0 R >>",
        "<< /ProcSet [/PDF] >>",
        "<< /Type /Outlines /First 7 0 R /Last " + std::to_string(7 + 3 * (kPages - 1)) +
            " 0 R /Count " + std::to_string(kPages) + " >>",
    };
    for (int p = 0; p < kPages; ++p) {
        const int self = 5 + 3 * p;
        const std::string own = p % 3 == 0 ? " /Resources << /ProcSet [/PDF /Text] >>" : "";
        objs.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(self + 1) +
                       " 0 R" + own + " >>");
        const std::string ops = "0 0 " + std::to_string(p + 1) + " 10 re f";
        objs.push_back("<< /Length " + std::to_string(ops.size()) + " >>\nstream\n" + ops +
                       "\nendstream");
        std::string item = "<< /Title (p" + std::to_string(p + 1) + ") /Parent 4 0 R /Dest [" +
                           std::to_string(self) + " 0 R /Fit]";
        if (p + 1 < kPages) item += " /Next " + std::to_string(self + 5) + " 0 R";
        if (p > 0) item += " /Prev " + std::to_string(self - 1) + " 0 R";
        objs.push_back(item + " >>");
    }
    return test::makePdf(objs);
}

TEST(PageFirstUse, TwoThreadsAskAFreshPageForContentsAndResourcesAtOnce) {
    test::TempDir dir;
    test::writeFile(dir / "doc.pdf", document());
    std::unique_ptr<PDFDoc> doc = test::openPdfDoc(dir / "doc.pdf");
    ASSERT_TRUE(doc->isOk()) << doc->getErrorCode();
    ASSERT_EQ(doc->getNumPages(), kPages);

    // Both threads meet before every page, then ask in opposite orders.
    struct Seen {
        Object* contents[kPages] = {};
        Object* resources[kPages] = {};
        Outline* outline = nullptr;
    };
    Seen seen[2];
    std::barrier meet(2);
    auto ask = [&](int who) {
        for (int p = 0; p < kPages; ++p) {
            meet.arrive_and_wait();
            Page* page = doc->getPage(p + 1);
            if (who == 0) {
                seen[who].contents[p] = page->getContents();
                seen[who].resources[p] = page->getResourceDict();
            } else {
                seen[who].resources[p] = page->getResourceDict();
                seen[who].contents[p] = page->getContents();
            }
        }
        meet.arrive_and_wait();
        seen[who].outline = doc->getOutline();
    };
    std::thread other(ask, 1);
    ask(0);
    other.join();

    XRef* xref = doc->getXRef();
    for (int p = 0; p < kPages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        Page* page = doc->getPage(p + 1);
        EXPECT_EQ(seen[0].contents[p], xref->fetch(6 + 3 * p));
        EXPECT_EQ(seen[1].contents[p], seen[0].contents[p]);
        EXPECT_EQ(seen[1].resources[p], seen[0].resources[p]);
        ASSERT_TRUE(seen[0].resources[p]->isDict());
        if (p % 3 == 0)
            EXPECT_EQ(seen[0].resources[p], page->getDict()->dictGet("Resources"));
        else
            EXPECT_EQ(seen[0].resources[p], xref->fetch(3));
        EXPECT_EQ(page->getContents(), seen[0].contents[p]);
    }
    ASSERT_NE(seen[0].outline, nullptr);
    EXPECT_EQ(seen[1].outline, seen[0].outline);
    ASSERT_NE(seen[0].outline->getItems(), nullptr);
    EXPECT_EQ(seen[0].outline->getItems()->getLength(), kPages);
}

}  // namespace
}  // namespace quillon
