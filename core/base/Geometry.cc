/*
 * Small operations on the display rectangles: swapping, intersection, containment, conversion, and
 * building a rectangle from two ranges or from a position and size. Each function that takes
 * pointers does nothing, or answers false, when any of them is null.
 */
#include "core/base/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quillon {

void swapInt(int& a, int& b) {
    std::swap(a, b);
}

void swapDouble(double& a, double& b) {
    std::swap(a, b);
}

bool intersectRect(const IntRect* a, const IntRect* b, IntRect* out) {
    if (!a || !b || !out) return false;
    // 64-bit sums: x + w of a 32-bit rectangle may not fit 32 bits.
    int64_t left = std::max<int64_t>(a->x, b->x);
    int64_t right = std::min<int64_t>(int64_t{a->x} + a->w, int64_t{b->x} + b->w);
    int64_t top = std::max<int64_t>(a->y, b->y);
    int64_t bottom = std::min<int64_t>(int64_t{a->y} + a->h, int64_t{b->y} + b->h);
    // Rectangles that only touch pass with right equal to left: a at x 0 width 10 and b at x 10
    // width 5 give left 10, right 10 and width 0.
    if (right < left || bottom < top) return false;
    out->x = static_cast<int>(left);
    out->y = static_cast<int>(top);
    out->w = static_cast<int>(right - left);
    out->h = static_cast<int>(bottom - top);
    return true;
}

void intRectToDouble(DoubleRect* out, const IntRect* rect) {
    if (!out || !rect) return;
    out->x = rect->x;
    out->y = rect->y;
    out->w = rect->w;
    out->h = rect->h;
}

void rectFromRanges(DoubleRect* out, double x1, double x2, double y1, double y2) {
    if (!out) return;
    // Ordering each pair puts the smaller value at the origin, so corners may be given in any
    // order.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    out->x = x1;
    out->y = y1;
    out->w = x2 - x1;
    out->h = y2 - y1;
}

bool rectContains(const IntRect* rect, int x, int y) {
    if (!rect) return false;
    // The far edges x + w and y + h count as inside and are summed in 64 bits, so a rectangle
    // reaching near INT_MAX does not overflow.
    return x >= rect->x && int64_t{x} <= int64_t{rect->x} + rect->w && y >= rect->y &&
           int64_t{y} <= int64_t{rect->y} + rect->h;
}

void setWinRect(WinRect* out, int x, int y, int width, int height) {
    if (!out) return;
    out->left = x;
    out->top = y;
    // Wraps like the 32-bit sums it stands for, without undefined behaviour.
    out->right = static_cast<int>(static_cast<uint32_t>(x) + static_cast<uint32_t>(width));
    out->bottom = static_cast<int>(static_cast<uint32_t>(y) + static_cast<uint32_t>(height));
}

}  // namespace quillon
