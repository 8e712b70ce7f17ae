#include "document/poppler/TextPage.h"

// clang-format off
#include <TextOutputDev.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/base/BidiClass.h"
#include "core/base/GString.h"
#include "document/poppler/UnicodeMap.h"

namespace quillon {

namespace {

// The direction marks around reordered runs.
constexpr uint32_t kLeftToRightEmbedding = 0x202A;
constexpr uint32_t kRightToLeftEmbedding = 0x202B;
constexpr uint32_t kPopDirectionalFormatting = 0x202C;

// The rotations 0 and 2 run along x.
bool alongX(int rot) {
    return rot == 0 || rot == 2;
}

// a before b: the sign of a difference, the second one breaking ties.
bool before(double first, double second) {
    return first != 0 ? first < 0 : second < 0;
}

// Reading order of fragments in rotation rot: across the lines first, then
// along them.
bool readingBefore(const TextFragment& a, const TextFragment& b, int rot) {
    switch (rot) {
        case 0:
            return before(a.yMin - b.yMin, a.xMin - b.xMin);
        case 1:
            return before(b.xMax - a.xMax, a.yMin - b.yMin);
        case 2:
            return before(b.yMin - a.yMin, b.xMax - a.xMax);
        default:
            return before(a.xMax - b.xMax, b.yMax - a.yMax);
    }
}

// Boxes (fragments, blocks) along the line direction of rotation rot, then
// across it.
template <class Box>
bool alongBefore(const Box& a, const Box& b, int rot) {
    switch (rot) {
        case 0:
            return before(a.xMin - b.xMin, a.yMin - b.yMin);
        case 1:
            return before(a.yMin - b.yMin, b.xMax - a.xMax);
        case 2:
            return before(b.xMax - a.xMax, b.yMin - a.yMin);
        default:
            return before(b.yMax - a.yMax, a.xMax - b.xMax);
    }
}

// Lines of a block along its rotation, then by base line.
bool lineAlongBefore(const TextLineInfo* a, const TextLineInfo* b) {
    double along = 0;
    switch (a->rot) {
        case 0:
            along = a->xMin - b->xMin;
            break;
        case 1:
            along = a->yMin - b->yMin;
            break;
        case 2:
            along = b->xMax - a->xMax;
            break;
        default:
            along = b->yMax - a->yMax;
            break;
    }
    const double across = (a->rot == 0 || a->rot == 3) ? a->base - b->base : b->base - a->base;
    return before(along, across);
}

// How far b starts after a ends, along their rotation (negative: overlap).
double gapAlong(const TextLineInfo& a, const TextLineInfo& b) {
    switch (a.rot) {
        case 0:
            return b.xMin - a.xMax;
        case 1:
            return b.yMin - a.yMax;
        case 2:
            return a.xMin - b.xMax;
        default:
            return a.yMin - b.yMax;
    }
}

// Where v lies between lo and hi, as a fraction; 0 for an empty extent.
double fraction(double v, double lo, double hi) {
    return hi != lo ? (v - lo) / (hi - lo) : 0;
}

// A rotation's frame over a box: the axis its lines run along and the one
// across them, each from the side where reading starts to the other.
struct Axis {
    double from, to;
    bool onX;
    bool ascending;  // from is the lower coordinate
};
struct Frame {
    Axis along, across;
};

Frame frameOf(int rot, double xMin, double yMin, double xMax, double yMax) {
    switch (rot) {
        case 0:
            return {{xMin, xMax, true, true}, {yMin, yMax, false, true}};
        case 1:
            return {{yMin, yMax, false, true}, {xMax, xMin, true, false}};
        case 2:
            return {{xMax, xMin, true, false}, {yMax, yMin, false, false}};
        default:
            return {{yMax, yMin, false, false}, {xMin, xMax, true, true}};
    }
}

// The point at a share of the axis, and the share of the axis at a point.
double at(const Axis& a, double share) {
    return a.from + share * (a.to - a.from);
}
double shareOf(double v, const Axis& a) {
    return fraction(v, a.from, a.to);
}

// The fragment's extent on the axis, from two points in reading order.
void place(const Axis& a, double first, double second, TextFragment* f) {
    const double lo = a.ascending ? first : second, hi = a.ascending ? second : first;
    if (a.onX)
        f->xMin = lo, f->xMax = hi;
    else
        f->yMin = lo, f->yMax = hi;
}

double midpoint(const TextLineInfo& l, int k) {
    return (l.edges[k] + l.edges[k + 1]) / 2;
}

}  // namespace

TextPage::TextPage(::TextPage* libraryPage, const UnicodeMap* columnMap) : page_(libraryPage) {
    if (!page_) return;
    readLayout(true);
    if (columnMap) {
        assignLibraryColumns(columnMap);
    } else {
        GlobalParamsRef params;
        UnicodeMapRef map = params->textUnicodeMap();
        assignLibraryColumns(map.get());
    }
}

void TextPage::useColumnsOf(const UnicodeMap& map) {
    // A page read for its text alone has no positions to count from.
    if (!columnsUnicode_.has_value() || *columnsUnicode_ == map.isUnicode()) return;
    assignLibraryColumns(&map);
}

TextPage::TextPage(::TextPage* libraryPage, TextOnly) : page_(libraryPage) {
    if (page_) readLayout(false);
}

void TextPage::readLayout(bool edges) {
    page_->incRefCnt();
    int rotCount[4] = {0, 0, 0, 0};
    int lrCount = 0;
    for (const TextFlow* flow = page_->getFlows(); flow; flow = flow->getNext()) {
        for (const TextBlock* blk = flow->getBlocks(); blk; blk = blk->getNext()) {
            TextBlockInfo bi;
            blk->getBBox(&bi.xMin, &bi.yMin, &bi.xMax, &bi.yMax);
            size_t lines = 0;
            for (const TextLine* line = blk->getLines(); line; line = line->getNext()) ++lines;
            bi.lines.reserve(lines);
            for (const TextLine* line = blk->getLines(); line; line = line->getNext()) {
                TextLineInfo li;
                li.ly0 = li.xMin = li.yMin = std::numeric_limits<double>::max();
                li.ly1 = li.xMax = li.yMax = std::numeric_limits<double>::lowest();
                // Room for every character and the space after each word.
                size_t most = 0;
                for (const TextWord* w = line->getWords(); w; w = w->getNext())
                    most += static_cast<size_t>(std::max(w->getLength(), 0)) + 1;
                if (edges) li.edges.reserve(most + 1);
                li.chars.reserve(most);
                bool first = true;
                double lineEnd = 0;
                // Each character's start along the line; a space the library
                // puts after a word spans the gap up to the next word.
                for (const TextWord* w = line->getWords(); w; w = w->getNext()) {
                    const int n = w->getLength();
                    if (n <= 0) continue;
                    double x0, y0, x1, y1;
                    w->getBBox(&x0, &y0, &x1, &y1);
                    if (first) {
                        li.rot = w->getRotation() & 3;
                        li.fontSize = w->getFontSize();
                        li.base = w->getBaseline();
                        first = false;
                    }
                    li.xMin = std::min(li.xMin, x0);
                    li.yMin = std::min(li.yMin, y0);
                    li.xMax = std::max(li.xMax, x1);
                    li.yMax = std::max(li.yMax, y1);
                    for (int i = 0; i < n; ++i) {
                        if (edges) li.edges.push_back(w->getEdge(i));
                        const uint32_t c = *w->getChar(i);
                        li.chars.push_back(c);
                        // The page's direction is the one of most letters.
                        const BidiClass cls = bidiClassOf(c);
                        if (cls == BidiClass::LeftToRight)
                            ++lrCount;
                        else if (cls == BidiClass::RightToLeft)
                            --lrCount;
                    }
                    lineEnd = w->getEdge(n);
                    if (w->getSpaceAfter() && w->getNext() && w->getNext()->getLength() > 0) {
                        if (edges) li.edges.push_back(lineEnd);
                        li.chars.push_back(0x20);
                    }
                }
                if (li.chars.empty()) continue;
                if (edges) {
                    li.edges.push_back(lineEnd);
                    li.edges.resize(li.chars.size() + 1);
                }
                li.ly0 = alongX(li.rot) ? li.yMin : li.xMin;
                li.ly1 = alongX(li.rot) ? li.yMax : li.xMax;
                li.block = blocks_.size();
                rotCount[li.rot] += static_cast<int>(li.chars.size());
                bi.rot = li.rot;
                bi.lines.push_back(std::move(li));
            }
            if (!bi.lines.empty()) blocks_.push_back(std::move(bi));
        }
    }
    primaryRot_ = static_cast<int>(std::max_element(rotCount, rotCount + 4) - rotCount);
    primaryLR_ = lrCount >= 0;
}

TextPage::~TextPage() {
    if (page_) page_->decRefCnt();
}

void TextPage::assignLibraryColumns(const UnicodeMap* columnMap) {
    // Within a line, each character takes the columns it is written in.
    const bool oneEach = columnMap && columnMap->isUnicode();
    columnsUnicode_ = oneEach;
    char buf[8];
    for (TextBlockInfo& b : blocks_)
        for (TextLineInfo& l : b.lines) {
            l.cols.assign(l.chars.size() + 1, 0);
            int col = 0;
            for (size_t i = 0; i < l.chars.size(); ++i) {
                l.cols[i] = col;
                if (oneEach)
                    ++col;
                else if (columnMap)
                    col += columnMap->mapUnicode(l.chars[i], buf, sizeof buf);
            }
            l.cols.back() = col;
        }
    // Within a block, a line starts after every line before it along the
    // block's rotation that it does not overlap, and under the character of
    // a line that it does overlap.
    for (TextBlockInfo& b : blocks_) {
        std::vector<TextLineInfo*> order;
        for (TextLineInfo& l : b.lines) order.push_back(&l);
        std::stable_sort(order.begin(), order.end(), lineAlongBefore);
        b.nColumns = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            TextLineInfo& l0 = *order[i];
            int col = 0;
            for (size_t j = 0; j < i; ++j) {
                const TextLineInfo& l1 = *order[j];
                const int len1 = static_cast<int>(l1.chars.size());
                int c;
                if (gapAlong(l1, l0) >= 0) {
                    c = l1.cols[len1] + 1;
                } else {
                    int k = 0;
                    auto beforeStart = [&](int at) {
                        switch (b.rot) {
                            case 0:
                                return l0.xMin >= midpoint(l1, at);
                            case 1:
                                return l0.yMin >= midpoint(l1, at);
                            case 2:
                                return l0.xMax <= midpoint(l1, at);
                            default:
                                return l0.yMax <= midpoint(l1, at);
                        }
                    };
                    while (k < len1 && beforeStart(k)) ++k;
                    c = l1.cols[k];
                }
                col = std::max(col, c);
            }
            for (int& c : l0.cols) c += col;
            b.nColumns = std::max(b.nColumns, l0.cols.back());
        }
    }
    // Across the page, along its primary rotation, a block starts three
    // columns after a block it lies wholly beyond, or at the share of the
    // other block's columns that its start is into that block.
    std::vector<TextBlockInfo*> order;
    for (TextBlockInfo& b : blocks_) order.push_back(&b);
    const int rot = primaryRot_;
    std::stable_sort(
        order.begin(), order.end(),
        [rot](const TextBlockInfo* a, const TextBlockInfo* b) { return alongBefore(*a, *b, rot); });
    for (size_t i = 0; i < order.size(); ++i) {
        TextBlockInfo& b0 = *order[i];
        int col = 0;
        for (size_t j = 0; j < i; ++j) {
            const TextBlockInfo& b1 = *order[j];
            bool beyond;
            double share;
            switch (rot) {
                case 0:
                    beyond = b0.xMin > b1.xMax;
                    share = fraction(b0.xMin, b1.xMin, b1.xMax);
                    break;
                case 1:
                    beyond = b0.yMin > b1.yMax;
                    share = fraction(b0.yMin, b1.yMin, b1.yMax);
                    break;
                case 2:
                    beyond = b0.xMax < b1.xMin;
                    share = fraction(b0.xMax, b1.xMax, b1.xMin);
                    break;
                default:
                    beyond = b0.yMax < b1.yMin;
                    share = fraction(b0.yMax, b1.yMax, b1.yMin);
                    break;
            }
            const int c =
                beyond ? b1.col + b1.nColumns + 3 : b1.col + static_cast<int>(share * b1.nColumns);
            col = std::max(col, c);
        }
        b0.col = col;
        for (TextLineInfo& l : b0.lines)
            for (int& c : l.cols) c += col;
    }
}

void TextPage::appendAllText(GString* out, const UnicodeMap* map) const {
    if (!out || !map) return;
    // Each line is gathered first and appended whole; in Unicode its
    // right-to-left runs are put in reading order, as pdftotext writes them.
    GString line;
    for (const TextBlockInfo& b : blocks_) {
        for (const TextLineInfo& l : b.lines) {
            line.clear();
            writeFragment(l.chars.data(), static_cast<int>(l.chars.size()), *map, &line);
            line.append("\r\n");
            out->append(&line);
        }
    }
}

bool TextPage::isPointInText(double x, double y) const {
    for (const TextBlockInfo& b : blocks_)
        if (b.xMin < x && x < b.xMax && b.yMin < y && y < b.yMax) return true;
    return false;
}

void TextPage::computeCoords(TextFragment* f, bool oneRot) const {
    const TextLineInfo& l = *f->line;
    const double e0 = l.edges[f->start];
    const double e1 = l.edges[f->start + f->len];
    const Frame line = frameOf(l.rot, l.xMin, l.yMin, l.xMax, l.yMax);
    if (oneRot || (l.rot == 0 && primaryRot_ == 0)) {
        place(line.along, e0, e1, f);
        place(line.across, line.across.from, line.across.to, f);
        f->base = l.base;
        return;
    }
    // Mixed rotations: the fragment's place inside its block, as shares of
    // the block along and across the line, is laid into the block along and
    // across the page's primary rotation.
    const TextBlockInfo& b = blocks_[l.block];
    const Frame block = frameOf(l.rot, b.xMin, b.yMin, b.xMax, b.yMax);
    const double d0 = shareOf(e0, block.along), d1 = shareOf(e1, block.along);
    const double d2 = shareOf(line.across.from, block.across);
    const double d3 = shareOf(line.across.to, block.across);
    const double d4 = shareOf(l.base, block.across);
    const Frame page = frameOf(primaryRot_, b.xMin, b.yMin, b.xMax, b.yMax);
    place(page.along, at(page.along, d0), at(page.along, d1), f);
    place(page.across, at(page.across, d2), at(page.across, d3), f);
    f->base = at(page.across, d4);
}

int TextPage::getFragmentsInRect(std::vector<TextFragment>* list, double xMin, double yMin,
                                 double xMax, double yMax) {
    if (!list) return 0;
    oneRot_ = true;
    int prevRot = -1;
    for (const TextBlockInfo& b : blocks_) {
        if (!(xMin < b.xMax && b.xMin < xMax && yMin < b.yMax && b.yMin < yMax)) continue;
        for (const TextLineInfo& l : b.lines) {
            // The rectangle's extent across the line and along it.
            const double a0 = alongX(l.rot) ? yMin : xMin;
            const double a1 = alongX(l.rot) ? yMax : xMax;
            const double s0 = alongX(l.rot) ? xMin : yMin;
            const double s1 = alongX(l.rot) ? xMax : yMax;
            if (!(a0 < l.ly1 && l.ly0 < a1)) continue;
            const bool topCuts = l.ly0 < a0 && a0 < l.ly1;
            const bool bottomCuts = l.ly0 < a1 && a1 < l.ly1;
            const int count = static_cast<int>(l.chars.size());
            int start = 0, end = count - 1;
            if (l.rot == 0 || l.rot == 1) {
                if (topCuts)
                    while (start < count && midpoint(l, start) <= s0) ++start;
                if (bottomCuts)
                    while (end >= 0 && s1 <= midpoint(l, end)) --end;
            } else {
                if (topCuts)
                    while (start < count && s1 <= midpoint(l, start)) ++start;
                if (bottomCuts)
                    while (end >= 0 && midpoint(l, end) <= s0) --end;
            }
            if (start > end) continue;
            TextFragment f;
            f.line = &l;
            f.start = start;
            f.len = end - start + 1;
            f.col = l.cols[start];
            if (prevRot >= 0 && prevRot != l.rot) oneRot_ = false;
            prevRot = l.rot;
            list->push_back(f);
        }
    }
    for (TextFragment& f : *list) computeCoords(&f, oneRot_);
    return static_cast<int>(list->size());
}

void TextPage::assignColumns(TextFragment** frags, int n, bool oneRot) {
    if (!frags || n <= 0) return;
    if (!oneRot) {
        int minCol = std::numeric_limits<int>::max();
        for (int i = 0; i < n; ++i) {
            frags[i]->col = frags[i]->line->cols[frags[i]->start];
            minCol = std::min(minCol, frags[i]->col);
        }
        for (int i = 0; i < n; ++i) frags[i]->col -= minCol;
        return;
    }
    std::stable_sort(frags, frags + n, [](const TextFragment* a, const TextFragment* b) {
        return alongBefore(*a, *b, a->line->rot);
    });
    for (int i = 0; i < n; ++i) {
        TextFragment* fi = frags[i];
        const int rot = fi->line->rot;
        int col = 0;
        for (int j = 0; j < i; ++j) {
            const TextFragment* fj = frags[j];
            const TextLineInfo& lj = *fj->line;
            const int firstCol = lj.cols[fj->start];
            const int kEnd = fj->start + fj->len;
            bool reaches;
            double startI;
            switch (rot) {
                case 0:
                    reaches = fj->xMax > fi->xMin;
                    startI = fi->xMin;
                    break;
                case 1:
                    reaches = fj->yMax > fi->yMin;
                    startI = fi->yMin;
                    break;
                case 2:
                    reaches = fj->xMin < fi->xMax;
                    startI = fi->xMax;
                    break;
                default:
                    reaches = fj->yMin < fi->yMax;
                    startI = fi->yMax;
                    break;
            }
            int c;
            if (reaches) {
                // Under the first character of j whose middle lies beyond
                // i's start (after j's last when none does).
                auto beyond = [&](int k) {
                    const double m = midpoint(lj, k);
                    return (rot == 0 || rot == 1) ? m > startI : m < startI;
                };
                int k = fj->start;
                while (k < kEnd && !beyond(k)) ++k;
                c = fj->col + lj.cols[k] - firstCol;
            } else {
                c = fj->col + lj.cols[kEnd] - firstCol + 1;
            }
            col = std::max(col, c);
        }
        fi->col = col;
    }
}

int TextPage::writeFragment(const uint32_t* chars, int len, const UnicodeMap& map,
                            GString* out) const {
    char buf[8];
    auto put = [&](uint32_t u) { out->append(buf, map.mapUnicode(u, buf, sizeof buf)); };
    if (!map.isUnicode()) {
        // An encoding of its own bytes: characters as they come, one column
        // a byte.
        int written = 0;
        for (int i = 0; i < len; ++i) {
            const int n = map.mapUnicode(chars[i], buf, sizeof buf);
            out->append(buf, n);
            written += n;
        }
        return written;
    }
    // Lines hold their characters in the order they stand on the page; runs
    // of right-to-left letters are turned into reading order and marked, so
    // that a reader of the text shows them as they stood. Numbers read left
    // to right inside right-to-left text.
    auto leftToRight = [](uint32_t c) { return isLeftToRight(c) || isNumberChar(c); };
    int written = 0;
    if (primaryLR_) {
        int i = 0;
        while (i < len) {
            for (; i < len && !isRightToLeft(chars[i]); ++i, ++written) put(chars[i]);
            int j = i;
            while (j < len && !leftToRight(chars[j])) ++j;
            if (j > i) {
                put(kRightToLeftEmbedding);
                for (int k = j - 1; k >= i; --k, ++written) put(chars[k]);
                put(kPopDirectionalFormatting);
                i = j;
            }
        }
    } else {
        // A right-to-left page: the whole piece is read from its end, with
        // its left-to-right runs kept in their order.
        put(kRightToLeftEmbedding);
        int i = len - 1;
        while (i >= 0) {
            for (; i >= 0 && !leftToRight(chars[i]); --i, ++written) put(chars[i]);
            int j = i;
            while (j >= 0 && !isRightToLeft(chars[j])) --j;
            if (j < i) {
                put(kLeftToRightEmbedding);
                for (int k = j + 1; k <= i; ++k, ++written) put(chars[k]);
                put(kPopDirectionalFormatting);
                i = j;
            }
        }
        put(kPopDirectionalFormatting);
    }
    return written;
}

GString* TextPage::getFragmentText(std::vector<TextFragment>* frags, const UnicodeMap* map,
                                   EndOfLineKind eol) {
    auto* out = new GString();
    if (isRawOrder() || !map || !frags || frags->empty()) return out;
    // Columns are counted as this map writes characters.
    useColumnsOf(*map);
    char space[8];
    const int spaceLen = map->mapUnicode(0x20, space, sizeof space);
    const char* eolText = eol == eolUnix ? "\n" : eol == eolMac ? "\r" : "\r\n";

    std::vector<TextFragment*> ptrs;
    for (TextFragment& f : *frags) ptrs.push_back(&f);
    assignColumns(ptrs.data(), static_cast<int>(ptrs.size()), oneRot_);

    const int rot = oneRot_ ? ptrs[0]->line->rot : primaryRot_;
    std::stable_sort(ptrs.begin(), ptrs.end(), [rot](const TextFragment* a, const TextFragment* b) {
        return readingBefore(*a, *b, rot);
    });
    // Fragments on one base line are written by column.
    for (size_t i = 0; i < ptrs.size();) {
        size_t j = i + 1;
        const double tol = 0.5 * ptrs[i]->line->fontSize;
        while (j < ptrs.size() && std::fabs(ptrs[j]->base - ptrs[i]->base) < tol) ++j;
        std::stable_sort(
            ptrs.begin() + i, ptrs.begin() + j,
            [](const TextFragment* a, const TextFragment* b) { return a->col < b->col; });
        i = j;
    }

    int col = 0;
    bool anyEol = false;
    for (size_t i = 0; i < ptrs.size(); ++i) {
        const TextFragment* f = ptrs[i];
        const bool newLine = f->col < col || (i > 0 && std::fabs(f->base - ptrs[i - 1]->base) >
                                                           0.5 * ptrs[i - 1]->line->fontSize);
        if (newLine) {
            out->append(eolText);
            anyEol = true;
            col = 0;
        }
        for (; col < f->col; ++col) out->append(space, spaceLen);
        col += writeFragment(f->line->chars.data() + f->start, f->len, *map, out);
    }
    if (anyEol) out->append(eolText);
    return out;
}

GString* TextPage::getText(double xMin, double yMin, double xMax, double yMax,
                           const UnicodeMap* map) {
    std::vector<TextFragment> list;
    getFragmentsInRect(&list, xMin, yMin, xMax, yMax);
    GlobalParamsRef params;
    return getFragmentText(&list, map, params->getTextEOL());
}

GString* TextPage::getText(double xMin, double yMin, double xMax, double yMax) {
    GlobalParamsRef params;
    UnicodeMapRef map = params->textUnicodeMap();
    return getText(xMin, yMin, xMax, yMax, map.get());
}

void TextPage::appendAllText(GString* out) const {
    GlobalParamsRef params;
    UnicodeMapRef map = params->textUnicodeMap();
    if (map && out) appendAllText(out, map.get());
}

std::string TextPage::getFragmentTextUtf8(std::vector<TextFragment>* frags) {
    // Written in UTF-8 itself, not through the 8-bit text encoding, which
    // has no bytes for most scripts (Arabic, Thai, ...).
    GlobalParamsRef params;
    UnicodeMapRef map = params->unicodeMapFor("UTF-8");
    if (!map) return {};
    std::unique_ptr<GString> text(getFragmentText(frags, map.get(), params->getTextEOL()));
    return text ? std::string(text->getCString(), static_cast<size_t>(text->getLength()))
                : std::string();
}

bool TextPage::findText(const std::vector<uint32_t>& text, bool startAtTop, bool caseSensitive,
                        bool backward, TextHit* hit) {
    if (!page_ || text.empty() || !hit) return false;
    // Without an earlier hit a search that goes on from it starts at the
    // page's first edge in its direction.
    const double edge =
        backward ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    double xMin = edge, yMin = edge, xMax = 0, yMax = 0;
    static_assert(sizeof(Unicode) == sizeof(uint32_t));
    if (!page_->findText(reinterpret_cast<const Unicode*>(text.data()),
                         static_cast<int>(text.size()), startAtTop, true, !startAtTop, false,
                         caseSensitive, backward, false, &xMin, &yMin, &xMax, &yMax))
        return false;
    *hit = {xMin, yMin, xMax, yMax};
    return true;
}

}  // namespace quillon
