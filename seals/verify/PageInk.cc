/*
 * Works out a generous map of where a page puts ink. It reads the page's decoded content streams
 * as one byte string and tokenizes it with Tokens. scan gathers operands until an operator takes
 * them, and follows the current matrix through q/Q and cm, the text matrices through the text
 * operators, and the bounds of each path. Each painted thing becomes an axis-aligned Box in
 * default space: text runs, painted paths, images as the unit square, and forms scanned again with
 * their Matrix composed on. The constructor also adds annotation rectangles other than seals.
 * Several limits set everywhere_ instead, after which covers is true for any rectangle.
 */
#include "seals/verify/PageInk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "seals/SealDrawing.h"
#include "seals/verify/SealHistory.h"

namespace quillon {

namespace {

// What is read of a page's content at most, and how many boxes are kept:
// beyond either, the page counts as inked all over.
constexpr size_t kMaxContentBytes = size_t{64} * 1024 * 1024;
// When boxes_ reaches this size, addBox sets everywhere_ rather than growing it.
constexpr size_t kMaxBoxes = 200'000;
// Forms inside forms are followed this deep.
constexpr int kMaxFormDepth = 8;
// A glyph is taken as this wide, in ems: wider than most letters.
constexpr double kGlyphWidth = 0.7;

using Matrix = std::array<double, 6>;

// Matrices are [a b c d e f] acting on row vectors. multiply({1,0,0,1,5,0}, {2,0,0,2,0,0}) gives
// {2,0,0,2,10,0}, which sends (1,0) to (12,0): shifted to (6,0), then doubled.
Matrix multiply(const Matrix& a, const Matrix& b) {
    // a then b: the point goes through a first.
    return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

void apply(const Matrix& m, double x, double y, double* ox, double* oy) {
    *ox = m[0] * x + m[2] * y + m[4];
    *oy = m[1] * x + m[3] * y + m[5];
}

bool isWhite(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// One token of content: a number, a string (by its length in bytes), a
// name, an array of those, or an operator.
struct Token {
    enum Kind { kNumber, kString, kName, kArray, kOperator, kOther } kind = kOther;
    double number = 0;
    size_t length = 0;
    std::string text;
    std::vector<Token> items;
};

class Tokens {
  public:
    explicit Tokens(const std::string& s) : s_(s) {}
    // Returns false only at the end of the bytes. depth is the nesting of arrays being read, and
    // only array reading raises it.
    bool next(Token* t, int depth = 0) {
        skip();
        if (p_ >= s_.size()) return false;
        *t = Token();
        const unsigned char c = static_cast<unsigned char>(s_[p_]);
        // Only a string's byte count is kept. An unclosed string runs to the end of the content.
        if (c == '(') {
            t->kind = Token::kString;
            int nest = 1;
            ++p_;
            while (p_ < s_.size() && nest > 0) {
                const char d = s_[p_++];
                // The backslash and the byte after it count as one, so an escaped bracket never
                // changes the nesting. Each further digit of an octal escape counts once more,
                // which only widens a box.
                if (d == '\\') {
                    ++p_;
                } else if (d == '(') {
                    ++nest;
                } else if (d == ')' && --nest == 0) {
                    break;
                }
                ++t->length;
            }
            return true;
        }
        // A whole << >> dictionary, nested ones included, comes back as one kOther operand.
        if (c == '<' && p_ + 1 < s_.size() && s_[p_ + 1] == '<') {
            p_ += 2;
            t->kind = Token::kOther;
            // A dictionary operand (marked content, inline image keys): skipped whole.
            int nest = 1;
            while (p_ + 1 < s_.size() && nest > 0) {
                if (s_[p_] == '<' && s_[p_ + 1] == '<') {
                    ++nest;
                    p_ += 2;
                } else if (s_[p_] == '>' && s_[p_ + 1] == '>') {
                    --nest;
                    p_ += 2;
                } else {
                    ++p_;
                }
            }
            return true;
        }
        if (c == '<') {
            t->kind = Token::kString;
            size_t digits = 0;
            for (++p_; p_ < s_.size() && s_[p_] != '>'; ++p_)
                if (!isWhite(static_cast<unsigned char>(s_[p_]))) ++digits;
            ++p_;
            // Two hex digits make a byte, rounded up: "<41 4>" has three digits and gives length
            // 2.
            t->length = (digits + 1) / 2;
            return true;
        }
        if (c == '[') {
            ++p_;
            t->kind = Token::kArray;
            Token item;
            // Below eight levels an array's items are read. At that depth the array comes back
            // empty, and its contents follow as ordinary tokens.
            while (depth < 8) {
                skip();
                if (p_ >= s_.size()) break;
                if (s_[p_] == ']') {
                    ++p_;
                    break;
                }
                if (!next(&item, depth + 1)) break;
                // Items past 65536 are read but not kept.
                if (t->items.size() < 65536) t->items.push_back(item);
            }
            return true;
        }
        if (c == '/') {
            ++p_;
            t->kind = Token::kName;
            while (p_ < s_.size() && !isWhite(static_cast<unsigned char>(s_[p_])) &&
                   !isDelimiter(static_cast<unsigned char>(s_[p_])))
                t->text.push_back(s_[p_++]);
            return true;
        }
        // A stray delimiter such as ')' or '{' is taken alone as kOther.
        if (isDelimiter(c)) {
            ++p_;
            t->kind = Token::kOther;
            return true;
        }
        const size_t start = p_;
        while (p_ < s_.size() && !isWhite(static_cast<unsigned char>(s_[p_])) &&
               !isDelimiter(static_cast<unsigned char>(s_[p_])))
            ++p_;
        t->text = s_.substr(start, p_ - start);
        char* end = nullptr;
        t->number = std::strtod(t->text.c_str(), &end);
        // A token is a number only when strtod takes all of it: "12.5" is a number, "Tj" or "T*"
        // is an operator.
        t->kind = end && *end == '\0' && !t->text.empty() ? Token::kNumber : Token::kOperator;
        return true;
    }
    // Past an inline image's data: after "ID" and one blank, up to "EI"
    // standing alone.
    void skipInlineData() {
        // This steps over the one blank after ID. EI counts only with white space before it and
        // white space or the end after it, so data bytes that spell EI do not end the image.
        if (p_ < s_.size()) ++p_;
        while (p_ + 1 < s_.size()) {
            if (s_[p_] == 'E' && s_[p_ + 1] == 'I' &&
                isWhite(static_cast<unsigned char>(s_[p_ - 1])) &&
                (p_ + 2 >= s_.size() || isWhite(static_cast<unsigned char>(s_[p_ + 2])))) {
                p_ += 2;
                return;
            }
            ++p_;
        }
        // With no such EI, the rest of the content is taken as image data.
        p_ = s_.size();
    }

  private:
    void skip() {
        while (p_ < s_.size()) {
            if (isWhite(static_cast<unsigned char>(s_[p_]))) {
                ++p_;
            } else if (s_[p_] == '%') {
                while (p_ < s_.size() && s_[p_] != '\r' && s_[p_] != '\n') ++p_;
            } else {
                break;
            }
        }
    }
    // A reference into the caller's string, which must outlive this object.
    const std::string& s_;
    size_t p_ = 0;
};

}  // namespace

// Elements are taken as they stand, not resolved. The corners are put in order, so [100 50 10 80]
// becomes [10 50 100 80].
bool readRect(Object* value, double* r) {
    if (!value || !value->isArray() || value->arrayLength() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        Object* n = value->arrayGetNF(i);
        if (!n->isNum() || !std::isfinite(n->getNum())) return false;
        r[i] = n->getNum();
    }
    if (r[0] > r[2]) std::swap(r[0], r[2]);
    if (r[1] > r[3]) std::swap(r[1], r[3]);
    return true;
}

// The Resources are looked up through the page's ancestors. The content starts in default space
// under the identity matrix.
PageInk::PageInk(SealHistory& history, int k, int num) {
    Object* page = history.fetch(k, num);
    if (!page->isDict()) {
        everywhere_ = true;
        return;
    }
    const Matrix identity = {1, 0, 0, 1, 0, 0};
    scan(history, k, page->dictGetNF("Contents"), history.pageAttribute(k, num, "Resources", true),
         identity.data(), 0);
    // The page's other annotations are what it shows as well.
    Object* annots = history.resolve(k, page->dictGetNF("Annots"));
    for (int i = 0; annots->isArray() && i < annots->arrayLength(); ++i) {
        Object* annot = history.resolve(k, annots->arrayGetNF(i));
        if (DrawnRoleOf(annot) == DrawnRole::kSeal) continue;
        double r[4];
        if (annot->isDict() && readRect(history.resolve(k, annot->dictGetNF("Rect")), r))
            addBox(r[0], r[1], r[2], r[3]);
    }
}

void PageInk::addBox(double x0, double y0, double x1, double y1) {
    if (boxes_.size() >= kMaxBoxes) {
        everywhere_ = true;
        return;
    }
    // A non-finite corner, for example from a huge cm product, cannot bound anything, so the whole
    // page counts.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        everywhere_ = true;
        return;
    }
    boxes_.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
}

bool PageInk::covers(const double* rect) const {
    if (everywhere_) return true;
    const double x0 = std::min(rect[0], rect[2]), x1 = std::max(rect[0], rect[2]);
    const double y0 = std::min(rect[1], rect[3]), y1 = std::max(rect[1], rect[3]);
    for (const Box& b : boxes_)
        if (b.x0 < x1 && x0 < b.x1 && b.y0 < y1 && y0 < b.y1) return true;
    return false;
}

// start is the matrix the content begins under: identity for the page, the composed form matrix
// for a form. depth counts forms entered.
void PageInk::scan(SealHistory& history, int k, Object* content, Object* resources,
                   const double* start, int depth) {
    // The content's decoded bytes, the streams of an array one after another.
    std::string bytes;
    std::vector<Object*> streams;
    Object* c = history.resolve(k, content);
    if (c->isArray()) {
        for (int i = 0; i < c->arrayLength(); ++i)
            streams.push_back(history.resolve(k, c->arrayGetNF(i)));
    } else {
        streams.push_back(c);
    }
    for (Object* s : streams) {
        Stream* str = s->isStream() ? s->getStream() : nullptr;
        // Entries that are not streams add nothing.
        if (!str) continue;
        str->reset();
        char block[16384];
        int n;
        while ((n = str->readBlock(block, sizeof block)) > 0) {
            // The limit is checked before each append, so the bytes can pass it by one block
            // before the page counts as inked all over.
            if (bytes.size() > kMaxContentBytes) {
                everywhere_ = true;
                str->reset();
                return;
            }
            bytes.append(block, static_cast<size_t>(n));
        }
        str->reset();
        // The newline keeps a token from running from one stream into the next.
        bytes.push_back('\n');
    }
    Object* res = history.resolve(k, resources);

    // What q saves and Q restores. tm and tlm are kept apart, as BT resets them.
    struct State {
        Matrix ctm;
        double fontSize = 0, scale = 1, leading = 0;
        int render = 0;
    };
    State st;
    std::copy(start, start + 6, st.ctm.begin());
    std::vector<State> saved;
    Matrix tm = {1, 0, 0, 1, 0, 0}, tlm = tm;
    bool havePath = false;
    double px0 = 0, py0 = 0, px1 = 0, py1 = 0;
    // Points are mapped by the matrix current when each is given. The path's bounds grow in
    // default space until a painting operator or n ends the path.
    auto pathPoint = [&](double x, double y) {
        double ux, uy;
        apply(st.ctm, x, y, &ux, &uy);
        if (!havePath) {
            px0 = px1 = ux;
            py0 = py1 = uy;
            havePath = true;
        } else {
            px0 = std::min(px0, ux);
            px1 = std::max(px1, ux);
            py0 = std::min(py0, uy);
            py1 = std::max(py1, uy);
        }
    };
    auto unitSquare = [&](const Matrix& m) {
        double xs[4], ys[4];
        apply(m, 0, 0, &xs[0], &ys[0]);
        apply(m, 1, 0, &xs[1], &ys[1]);
        apply(m, 0, 1, &xs[2], &ys[2]);
        apply(m, 1, 1, &xs[3], &ys[3]);
        addBox(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
               *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
    };
    // For example, 10 glyphs at size 12 with Tz 100 give 10 × 12 × 0.7 = 84 units across. The box
    // spans 0.3 em below the baseline to 1 em above it. Render modes 3 and 7 paint nothing, yet
    // the text matrix still advances.
    auto showText = [&](size_t glyphs) {
        const double width = static_cast<double>(glyphs) * st.fontSize * kGlyphWidth * st.scale;
        if (st.render != 3 && st.render != 7 && glyphs > 0) {
            const Matrix m = multiply(tm, st.ctm);
            double xs[4], ys[4];
            const double lo = -0.3 * std::fabs(st.fontSize), hi = std::fabs(st.fontSize);
            apply(m, 0, lo, &xs[0], &ys[0]);
            apply(m, width, lo, &xs[1], &ys[1]);
            apply(m, 0, hi, &xs[2], &ys[2]);
            apply(m, width, hi, &xs[3], &ys[3]);
            addBox(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                   *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
        }
        tm = multiply(Matrix{1, 0, 0, 1, width, 0}, tm);
    };
    // Td and its kind move the line matrix, and the text matrix starts again from it.
    auto nextLine = [&](double tx, double ty) {
        tlm = multiply(Matrix{1, 0, 0, 1, tx, ty}, tlm);
        tm = tlm;
    };

    Tokens tokens(bytes);
    std::vector<Token> ops;
    Token t;
    // Once everywhere_ is set, nothing more can change the answer, so reading stops.
    while (tokens.next(&t) && !everywhere_) {
        if (t.kind != Token::kOperator) {
            // Only the first 64 operands before an operator are kept; the operator's arguments are
            // then read from the end of that list.
            if (ops.size() < 64) ops.push_back(std::move(t));
            continue;
        }
        const std::string& op = t.text;
        // A missing or non-numeric operand reads as 0.
        auto num = [&](size_t i) {
            return i < ops.size() && ops[i].kind == Token::kNumber ? ops[i].number : 0.0;
        };
        const size_t n = ops.size();
        if (op == "q") {
            // Past 256 levels q saves nothing. A Q with nothing saved leaves the state as it is.
            if (saved.size() < 256) saved.push_back(st);
        } else if (op == "Q") {
            if (!saved.empty()) {
                st = saved.back();
                saved.pop_back();
            }
        } else if (op == "cm" && n >= 6) {
            // The new matrix is applied before the current one: new ctm = M × ctm.
            st.ctm = multiply(
                Matrix{num(n - 6), num(n - 5), num(n - 4), num(n - 3), num(n - 2), num(n - 1)},
                st.ctm);
        } else if (op == "BT") {
            tm = tlm = Matrix{1, 0, 0, 1, 0, 0};
        } else if (op == "Tf" && n >= 1) {
            st.fontSize = num(n - 1);
        } else if (op == "Tz" && n >= 1) {
            // Tz is a percentage: 50 halves the glyph width.
            st.scale = num(n - 1) / 100;
        } else if (op == "TL" && n >= 1) {
            st.leading = num(n - 1);
        } else if (op == "Tr" && n >= 1) {
            st.render = static_cast<int>(num(n - 1));
        } else if (op == "Td" && n >= 2) {
            nextLine(num(n - 2), num(n - 1));
        } else if (op == "TD" && n >= 2) {
            // TD sets the leading to minus its ty, then moves as Td does.
            st.leading = -num(n - 1);
            nextLine(num(n - 2), num(n - 1));
        } else if (op == "Tm" && n >= 6) {
            tm = tlm =
                Matrix{num(n - 6), num(n - 5), num(n - 4), num(n - 3), num(n - 2), num(n - 1)};
        } else if (op == "T*") {
            nextLine(0, -st.leading);
        } else if ((op == "Tj" || op == "'" || op == "\"") && n >= 1) {
            // ' and " go to the next line first. For both, and for Tj, the string is the last
            // operand.
            if (op != "Tj") nextLine(0, -st.leading);
            showText(ops.back().length);
        } else if (op == "TJ" && n >= 1 && ops.back().kind == Token::kArray) {
            // A TJ number n moves back by n/1000 em: -250 at size 10, with scale 1, moves the text
            // 2.5 units forward.
            for (const Token& item : ops.back().items) {
                if (item.kind == Token::kString)
                    showText(item.length);
                else if (item.kind == Token::kNumber)
                    tm = multiply(
                        Matrix{1, 0, 0, 1, -item.number / 1000 * st.fontSize * st.scale, 0}, tm);
            }
        } else if ((op == "m" || op == "l") && n >= 2) {
            pathPoint(num(n - 2), num(n - 1));
        } else if (op == "c" && n >= 6) {
            // The control points are taken too: the curve lies inside their bounds.
            for (size_t i = 0; i < 3; ++i) pathPoint(num(n - 6 + 2 * i), num(n - 5 + 2 * i));
        } else if ((op == "v" || op == "y") && n >= 4) {
            pathPoint(num(n - 4), num(n - 3));
            pathPoint(num(n - 2), num(n - 1));
        } else if (op == "re" && n >= 4) {
            const double x = num(n - 4), y = num(n - 3), w = num(n - 2), h = num(n - 1);
            pathPoint(x, y);
            pathPoint(x + w, y + h);
            pathPoint(x + w, y);
            pathPoint(x, y + h);
        } else if (op == "S" || op == "s" || op == "f" || op == "F" || op == "f*" || op == "B" ||
                   op == "B*" || op == "b" || op == "b*") {
            // A painting operator that comes with no path adds nothing.
            if (havePath) addBox(px0, py0, px1, py1);
            havePath = false;
        } else if (op == "n") {
            havePath = false;
        } else if (op == "sh") {
            // Fills the clipping path, which is not followed.
            everywhere_ = true;
        } else if (op == "BI") {
            // Its keys up to "ID", then its data.
            Token key;
            // The image's keys are skipped up to ID. Its data is then stepped over, and it counts
            // as the unit square under the current matrix.
            while (tokens.next(&key))
                if (key.kind == Token::kOperator && key.text == "ID") break;
            tokens.skipInlineData();
            unitSquare(st.ctm);
        } else if (op == "Do" && n >= 1 && ops.back().kind == Token::kName) {
            // Each missing step (no XObject dictionary, no such name, not a stream) falls through
            // to a null object. Null is not a Form, so the Do counts as an image.
            Object* xobjects = res->isDict() ? history.resolve(k, res->dictGetNF("XObject"))
                                             : Object::setNull(nullptr);
            Object* x = xobjects->isDict()
                            ? history.resolve(k, xobjects->dictGetNF(ops.back().text.c_str()))
                            : Object::setNull(nullptr);
            Object* dict = x->isStream() ? x->streamGetDict() : Object::setNull(nullptr);
            if (dict->dictGetNF("Subtype")->isNameNamed("Form") && depth < kMaxFormDepth) {
                Matrix m = {1, 0, 0, 1, 0, 0};
                Object* matrix = history.resolve(k, dict->dictGetNF("Matrix"));
                if (matrix->isArray() && matrix->arrayLength() == 6)
                    for (int i = 0; i < 6; ++i)
                        m[static_cast<size_t>(i)] =
                            history.resolve(k, matrix->arrayGetNF(i))->getNum();
                // The form's Matrix is applied first, then the current matrix.
                const Matrix inner = multiply(m, st.ctm);
                Object* formResources = dict->dictGetNF("Resources");
                // The form uses its own Resources when it has them, else the resources it was
                // drawn with.
                scan(history, k, x, formResources->isNull() ? resources : formResources,
                     inner.data(), depth + 1);
            } else if (dict->dictGetNF("Subtype")->isNameNamed("Form")) {
                // A form nested past kMaxFormDepth is not followed, so the page counts as inked
                // all over.
                everywhere_ = true;
            } else {
                unitSquare(st.ctm);
            }
        }
        // Operands are cleared after every operator, including ones not handled here.
        ops.clear();
    }
}

}  // namespace quillon
