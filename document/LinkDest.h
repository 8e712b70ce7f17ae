#pragma once
// A place in the document that a link or a bookmark leads to: a page and how
// to show it (a position with a zoom, or one of the ways of fitting the page
// or a part of it into the view). Read from a destination array
// [page kind parameters...]; the page number comes from the page reference
// or number in it, which the catalog resolves (Catalog::makeDest).
//
// A parameter that is missing or null means "keep what the view has": the
// change flags say which ones are set.

#include "core/pdf/Object.h"

namespace quillon {

// How the page is shown.
enum LinkDestKind {
    destXYZ = 0,    // left, top and zoom
    destFit = 1,    // the whole page
    destFitH = 2,   // the page's width, top at the top
    destFitV = 3,   // the page's height, left at the left
    destFitR = 4,   // the rectangle left, bottom, right, top
    destFitB = 5,   // the page's bounding box
    destFitBH = 6,  // the bounding box's width, top at the top
    destFitBV = 7,  // the bounding box's height, left at the left
};

class LinkDest {
  public:
    // Reads a destination array; isOk is false when it names no page (by
    // reference or number) or no known kind, or when a parameter that is set
    // is not a number (FitR needs all four).
    explicit LinkDest(Object* array);

    bool isOk() const { return ok_; }
    LinkDestKind getKind() const { return kind_; }

    // The page as the array names it: a reference (to a page dictionary)...
    bool isPageRef() const { return pageIsRef_; }
    int getPageRefNum() const { return pageRefNum_; }
    int getPageRefGen() const { return pageRefGen_; }
    // ...or an index from 0 (the form remote destinations use).
    int getPageIndex() const { return pageIndex_; }
    // The page number from 1 in this document; 0 when the page is none of
    // its pages (or the destination was not resolved).
    int getPageNum() const { return pageNum_; }
    void setPageNum(int pageNum) { pageNum_ = pageNum; }

    double getLeft() const { return left_; }
    double getBottom() const { return bottom_; }
    double getRight() const { return right_; }
    double getTop() const { return top_; }
    // The zoom factor (1 is 100 %); 0 with getChangeZoom false.
    double getZoom() const { return zoom_; }
    bool getChangeLeft() const { return changeLeft_; }
    bool getChangeTop() const { return changeTop_; }
    bool getChangeZoom() const { return changeZoom_; }

  private:
    bool ok_ = false;
    LinkDestKind kind_ = destFit;
    bool pageIsRef_ = false;
    int pageRefNum_ = 0;
    int pageRefGen_ = 0;
    int pageIndex_ = -1;
    int pageNum_ = 0;
    double left_ = 0;
    double bottom_ = 0;
    double right_ = 0;
    double top_ = 0;
    double zoom_ = 0;
    bool changeLeft_ = false;
    bool changeTop_ = false;
    bool changeZoom_ = false;
};

}  // namespace quillon
