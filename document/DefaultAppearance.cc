/*
 * Splits a field's default-appearance string into blank-separated tokens and finds, from the end,
 * the operands of its last Tf and Tm. The size, font and text position can then be read or
 * replaced in place, and the tokens written out again. The constructor fixes the indices once; the
 * setters overwrite tokens at those indices, and the append methods write every token back.
 */
#include "document/DefaultAppearance.h"

#include <cstdlib>

#include "core/base/GString.h"

namespace quillon {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

}  // namespace

DefaultAppearance::DefaultAppearance(const GString* da) {
    if (!da) return;
    const char* s = da->getCString();
    const int n = da->getLength();
    int i = 0;
    while (i < n) {
        while (i < n && isBlank(s[i])) ++i;
        const int start = i;
        while (i < n && !isBlank(s[i])) ++i;
        if (i > start) tokens_.emplace_back(s + start, static_cast<size_t>(i - start));
    }
    // Scanning backwards makes the last Tf and Tm win. An operator found too near the start gets
    // -2, and any earlier one would be nearer still, so the result cannot change. Example: "/Helv
    // 12 Tf 0 g" has Tf at index 2, so tf_ is 0, fontName() is "Helv" and fontSize() is 12.
    for (int k = static_cast<int>(tokens_.size()) - 1; k >= 0; --k) {
        const std::string& t = tokens_[static_cast<size_t>(k)];
        if (tf_ < 0 && t == "Tf") tf_ = k >= 2 ? k - 2 : -2;
        if (tm_ < 0 && t == "Tm") tm_ = k >= 6 ? k - 6 : -2;
    }
    // An operator without room for its operands stands for none.
    if (tf_ < 0) tf_ = -1;
    if (tm_ < 0) tm_ = -1;
}

std::string DefaultAppearance::fontName() const {
    if (tf_ < 0) return {};
    const std::string& t = tokens_[static_cast<size_t>(tf_)];
    return t.size() > 1 && t[0] == '/' ? t.substr(1) : std::string();
}

double DefaultAppearance::fontSize() const {
    if (tf_ < 0) return 0;
    const std::string& t = tokens_[static_cast<size_t>(tf_) + 1];
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole token must be a number: "12" gives 12, while "12pt", NaN, negative sizes and sizes
    // above 10000 all give 0.
    if (end == t.c_str() || *end != '\0' || !(v >= 0) || v > 10000) return 0;
    return v;
}

void DefaultAppearance::setFontToken(const std::string& token) {
    if (tf_ >= 0) tokens_[static_cast<size_t>(tf_)] = token;
}

void DefaultAppearance::setFontSize(double size) {
    if (tf_ < 0) return;
    GString text;
    text.appendf("{0:.2f}", size);
    tokens_[static_cast<size_t>(tf_) + 1] = text.getCString();
}

bool DefaultAppearance::setTextPosition(const std::string& x, const std::string& y) {
    if (tm_ < 0) return false;
    tokens_[static_cast<size_t>(tm_) + 4] = x;
    tokens_[static_cast<size_t>(tm_) + 5] = y;
    return true;
}

void DefaultAppearance::appendTo(GString* out) const {
    for (const std::string& t : tokens_) {
        out->append(t.data(), static_cast<int>(t.size()));
        out->append(' ');
    }
}

void DefaultAppearance::appendAt(GString* out, const std::string& x, const std::string& y) {
    // The Tm operands are overwritten in tokens_, so the position stays for later appends. Without
    // Tm, a full identity matrix carrying the position follows the tokens.
    const bool haveTm = setTextPosition(x, y);
    appendTo(out);
    if (haveTm) return;
    out->append("1 0 0 1 ");
    out->append(x.c_str());
    out->append(' ');
    out->append(y.c_str());
    out->append(" Tm\n");
}

void DefaultAppearance::appendAt(GString* out, double x, double y) {
    GString xs, ys;
    xs.appendf("{0:.2f}", x);
    ys.appendf("{0:.2f}", y);
    appendAt(out, xs.getCString(), ys.getCString());
}

}  // namespace quillon
