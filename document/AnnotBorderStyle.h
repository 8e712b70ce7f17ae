#pragma once
// How an annotation's border is drawn: its kind, width, dash pattern and
// colour, read from the annotation's "BS", "Border" and "C" entries.

#include <utility>
#include <vector>

namespace quillon {

class Object;

// The border kinds, in the order of their numbers.
enum AnnotBorderType {
    annotBorderSolid = 0,
    annotBorderDashed = 1,
    annotBorderBeveled = 2,
    annotBorderInset = 3,
    annotBorderUnderlined = 4,
};

class AnnotBorderStyle {
  public:
    // A border is drawn solid, 1 wide, without dashes, in blue unless the
    // annotation says otherwise.
    AnnotBorderStyle() = default;

    // Reads the style of an annotation dictionary: "BS" when that is a
    // dictionary, else "Border"; then the colour "C". Resets to the defaults
    // first.
    void read(Object* annotDict);

    int getType() const { return type_; }
    double getWidth() const { return width_; }
    // The dash lengths (none unless dashed).
    const std::vector<double>& getDash() const { return dash_; }
    int getDashLength() const { return static_cast<int>(dash_.size()); }
    void getColor(double* r, double* g, double* b) const {
        *r = r_;
        *g = g_;
        *b = b_;
    }

    void setType(int type) { type_ = type; }
    void setWidth(double width) { width_ = width; }
    void setDash(std::vector<double> dash) { dash_ = std::move(dash); }
    void setColor(double r, double g, double b) {
        r_ = r;
        g_ = g;
        b_ = b;
    }

    // A dash pattern longer than this is cut: the lengths only shape the
    // drawing, and a file may hold any number of them.
    static constexpr int kMaxDash = 64;

  private:
    int type_ = annotBorderSolid;
    double width_ = 1;
    std::vector<double> dash_;
    double r_ = 0;
    double g_ = 0;
    double b_ = 1;
};

}  // namespace quillon
