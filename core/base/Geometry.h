#pragma once
// Integer and floating-point rectangles of the display code, and the small
// operations on them.

namespace quillon {

void swapInt(int& a, int& b);
void swapDouble(double& a, double& b);

struct IntRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
struct DoubleRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};
struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// False for a null argument or rectangles that do not meet; rectangles that
// only touch meet in a rectangle of width or height 0.
bool intersectRect(const IntRect* a, const IntRect* b, IntRect* out);
void intRectToDouble(DoubleRect* out, const IntRect* rect);
// From two ranges given in either order.
void rectFromRanges(DoubleRect* out, double x1, double x2, double y1, double y2);
// Edges included.
bool rectContains(const IntRect* rect, int x, int y);
void setWinRect(WinRect* out, int x, int y, int width, int height);

}  // namespace quillon
