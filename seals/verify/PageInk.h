#pragma once
// Where a page puts ink: boxes around what its content paints (text, filled
// and stroked paths, images, forms, shadings) and around its annotations,
// other than seals, in the page's default space, read from the content
// without drawing it.
// The boxes are generous (a glyph is taken as wide as a wide letter, a form
// as large as its bounding box) and a page whose content cannot be followed
// counts as inked all over: they answer whether something laid over the
// page may hide what it shows, never the other way round.

#include <vector>

namespace quillon {

class Object;
class SealHistory;

// The rectangle array value as x1 y1 x2 y2 with the lower corner first;
// false unless it is four finite numbers.
bool readRect(Object* value, double* r);

class PageInk {
  public:
    // Page num of revision k of history, with its annotations other than
    // seals.
    PageInk(SealHistory& history, int k, int num);

    // Whether the rectangle (x1 y1 x2 y2, any order) meets ink.
    bool covers(const double* rect) const;

  private:
    struct Box {
        double x0, y0, x1, y1;
    };
    void addBox(double x0, double y0, double x1, double y1);
    void scan(SealHistory& history, int k, Object* content, Object* resources, const double* ctm,
              int depth);

    std::vector<Box> boxes_;
    // Too much to follow, or a shading that fills the clip: everything.
    bool everywhere_ = false;
};

}  // namespace quillon
