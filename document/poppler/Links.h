#pragma once
// The links of one page: its annotations of subtype Link, in the order of the
// page's "Annots", each with its rectangle and its action as the PDF library's
// link classes read it (an action dictionary, or a destination that becomes a
// go-to action). Made from the page dictionary our catalog holds, so the links
// are those of our page whatever the library makes of the page tree.

#include <memory>
#include <vector>

class LinkAction;  // the library's

namespace quillon {

class Page;
class PopplerDocument;

class Links {
  public:
    struct Link {
        // The rectangle in default user space, x1 <= x2 and y1 <= y2.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::unique_ptr<::LinkAction> action;

        ::LinkAction* getAction() const { return action.get(); }
        bool inRect(double x, double y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
    };

    // The links of page, read through bridge (its actions resolve there) with
    // the base URI of the page's catalog. The caller holds the page's lock.
    Links(PopplerDocument* bridge, Page* page);
    ~Links();
    Links(const Links&) = delete;
    Links& operator=(const Links&) = delete;

    const std::vector<Link>& getLinks() const { return links_; }
    int getNumLinks() const { return static_cast<int>(links_.size()); }

  private:
    std::vector<Link> links_;
};

}  // namespace quillon
