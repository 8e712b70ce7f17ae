#include "document/poppler/TextPage.h"

// clang-format off
#include <TextOutputDev.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/GString.h"
#include "document/poppler/UnicodeMap.h"

namespace quillon {

namespace {

// The rotations 0 and 2 run along x.
bool alongX(int rot) {
    return rot == 0 || rot == 2;
}

// Reading order within one rotation: across the lines first, then along.
bool readingBefore(const TextFragment& a, const TextFragment& b, int rot) {
    switch (rot) {
        case 0:
            return a.yMin != b.yMin ? a.yMin < b.yMin : a.xMin < b.xMin;
        case 1:
            return a.xMax != b.xMax ? a.xMax > b.xMax : a.yMin < b.yMin;
        case 2:
            return a.yMax != b.yMax ? a.yMax > b.yMax : a.xMax > b.xMax;
        default:
            return a.xMin != b.xMin ? a.xMin < b.xMin : a.yMax > b.yMax;
    }
}

// The library's fragment order along the line direction.
bool alongBefore(const TextFragment* a, const TextFragment* b) {
    switch (a->line->rot) {
        case 0:
            return a->xMin != b->xMin ? a->xMin < b->xMin : a->yMin < b->yMin;
        case 1:
            return a->yMin != b->yMin ? a->yMin < b->yMin : a->xMax > b->xMax;
        case 2:
            return a->xMax != b->xMax ? a->xMax > b->xMax : a->yMax > b->yMax;
        default:
            return a->yMax != b->yMax ? a->yMax > b->yMax : a->xMin < b->xMin;
    }
}

}  // namespace

TextPage::TextPage(::TextPage* libraryPage) : page_(libraryPage) {
    if (!page_) return;
    page_->incRefCnt();
    int rotCount[4] = {0, 0, 0, 0};
    for (const TextFlow* flow = page_->getFlows(); flow; flow = flow->getNext()) {
        for (const TextBlock* blk = flow->getBlocks(); blk; blk = blk->getNext()) {
            TextBlockInfo bi;
            blk->getBBox(&bi.xMin, &bi.yMin, &bi.xMax, &bi.yMax);
            for (const TextLine* line = blk->getLines(); line; line = line->getNext()) {
                TextLineInfo li;
                li.ly0 = std::numeric_limits<double>::max();
                li.ly1 = std::numeric_limits<double>::lowest();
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
                    li.ly0 = std::min(li.ly0, alongX(li.rot) ? y0 : x0);
                    li.ly1 = std::max(li.ly1, alongX(li.rot) ? y1 : x1);
                    for (int i = 0; i < n; ++i) {
                        li.edges.push_back(w->getEdge(i));
                        li.chars.push_back(*w->getChar(i));
                    }
                    lineEnd = w->getEdge(n);
                    if (w->getSpaceAfter() && w->getNext() && w->getNext()->getLength() > 0) {
                        li.edges.push_back(lineEnd);
                        li.chars.push_back(0x20);
                    }
                }
                li.edges.push_back(lineEnd);
                if (li.chars.empty()) continue;
                li.edges.resize(li.chars.size() + 1);
                li.cols.resize(li.chars.size());
                for (size_t k = 0; k < li.cols.size(); ++k) li.cols[k] = static_cast<int>(k);
                rotCount[li.rot] += static_cast<int>(li.chars.size());
                bi.lines.push_back(std::move(li));
            }
            if (!bi.lines.empty()) blocks_.push_back(std::move(bi));
        }
    }
    primaryRot_ = static_cast<int>(std::max_element(rotCount, rotCount + 4) - rotCount);
}

TextPage::~TextPage() {
    if (page_) page_->decRefCnt();
}

void TextPage::appendAllText(GString* out, const UnicodeMap* map) const {
    if (!out || !map) return;
    char buf[8];
    for (const TextBlockInfo& b : blocks_) {
        for (const TextLineInfo& l : b.lines) {
            for (uint32_t c : l.chars) {
                const int n = map->mapUnicode(c, buf, sizeof buf);
                out->append(buf, n);
            }
            out->append("\r\n");
        }
    }
}

bool TextPage::isPointInText(double x, double y) const {
    for (const TextBlockInfo& b : blocks_)
        if (b.xMin < x && x < b.xMax && b.yMin < y && y < b.yMax) return true;
    return false;
}

void TextPage::computeCoords(TextFragment* f) const {
    const TextLineInfo& l = *f->line;
    const double e0 = l.edges[f->start];
    const double e1 = l.edges[f->start + f->len];
    switch (l.rot) {
        case 0:
        case 2:
            f->xMin = std::min(e0, e1);
            f->xMax = std::max(e0, e1);
            f->yMin = l.ly0;
            f->yMax = l.ly1;
            break;
        default:
            f->yMin = std::min(e0, e1);
            f->yMax = std::max(e0, e1);
            f->xMin = l.ly0;
            f->xMax = l.ly1;
            break;
    }
    f->base = l.base;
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
            auto mid = [&l](int k) { return (l.edges[k] + l.edges[k + 1]) / 2; };
            int start = 0, end = count - 1;
            if (l.rot == 0 || l.rot == 1) {
                if (topCuts)
                    while (start < count && mid(start) <= s0) ++start;
                if (bottomCuts)
                    while (end >= 0 && s1 <= mid(end)) --end;
            } else {
                if (topCuts)
                    while (start < count && s1 <= mid(start)) ++start;
                if (bottomCuts)
                    while (end >= 0 && mid(end) <= s0) --end;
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
    for (TextFragment& f : *list) computeCoords(&f);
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
    std::stable_sort(frags, frags + n, alongBefore);
    for (int i = 0; i < n; ++i) {
        TextFragment* fi = frags[i];
        const int rot = fi->line->rot;
        int col = 0;
        for (int j = 0; j < i; ++j) {
            TextFragment* fj = frags[j];
            const TextLineInfo& lj = *fj->line;
            const int firstCol = lj.cols[fj->start];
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
                int k = fj->start;
                const int kEnd = fj->start + fj->len;
                auto beyond = [&](int idx) {
                    const double m = (lj.edges[idx] + lj.edges[idx + 1]) / 2;
                    return (rot == 0 || rot == 1) ? m > startI : m < startI;
                };
                while (k < kEnd && !beyond(k)) ++k;
                if (k >= kEnd) k = kEnd - 1;
                c = fj->col + lj.cols[k] - firstCol;
            } else {
                const int last = fj->start + fj->len - 1;
                c = fj->col + lj.cols[last] + 1 - firstCol + 1;
            }
            col = std::max(col, c);
        }
        fi->col = col;
    }
}

GString* TextPage::getFragmentText(std::vector<TextFragment>* frags, const UnicodeMap* map,
                                   EndOfLineKind eol) {
    auto* out = new GString();
    if (isRawOrder() || !map || !frags || frags->empty()) return out;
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
    char buf[8];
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
        for (int k = 0; k < f->len; ++k) {
            const int n = map->mapUnicode(f->line->chars[f->start + k], buf, sizeof buf);
            out->append(buf, n);
            ++col;
        }
    }
    if (anyEol) out->append(eolText);
    return out;
}

GString* TextPage::getText(double xMin, double yMin, double xMax, double yMax) {
    std::vector<TextFragment> list;
    getFragmentsInRect(&list, xMin, yMin, xMax, yMax);
    GlobalParamsRef params;
    UnicodeMapRef map = params->textUnicodeMap();
    return getFragmentText(&list, map.get(), params->getTextEOL());
}

}  // namespace quillon
