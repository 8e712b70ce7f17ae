#include "document/ContentBalance.h"

#include <algorithm>
#include <initializer_list>

namespace quillon {

namespace {

// Saves put before the content, and restores after it, stop here: only a
// content made to defeat the count has more.
constexpr int64_t kMaxSavesBefore = 1024;
constexpr int64_t kMaxRestores = 65536;
// A token longer than any operator is kept this long.
constexpr size_t kMaxToken = 8;

bool isSpace(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool isOneOf(const std::string& op, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (op == n) return true;
    return false;
}

// Operators that leave the graphics state as they found it: painting,
// path construction (the path is counted apart), text objects and the
// positioning and showing inside them, external objects, marked content.
bool keepsState(const std::string& op) {
    return isOneOf(op, {"q",  "Q",  "m",   "l",   "c",   "v",  "y",  "h",  "re", "S",  "s",
                        "f",  "F",  "f*",  "B",   "B*",  "b",  "b*", "n",  "BT", "ET", "Td",
                        "TD", "Tm", "T*",  "Tj",  "TJ",  "'",  "Do", "sh", "BI", "ID", "EI",
                        "MP", "DP", "BMC", "BDC", "EMC", "BX", "EX", "d0", "d1"});
}

bool isOperand(const std::string& token) {
    const char c = token[0];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' ||
           isOneOf(token, {"true", "false", "null"});
}

}  // namespace

void ContentBalance::feed(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) feedChar(static_cast<unsigned char>(data[i]));
}

void ContentBalance::endStream() {
    // A reader's lexer ends a token where a stream ends, and decides a '<'
    // there as the start of a hexadecimal string.
    if (lex_ != Lex::Normal) return;
    endToken();
    if (sawLess_) {
        sawLess_ = false;
        lex_ = Lex::Hex;
    }
    sawGreater_ = false;
}

void ContentBalance::feedChar(unsigned char c) {
    switch (lex_) {
        case Lex::Comment:
            if (c == '\r' || c == '\n') lex_ = Lex::Normal;
            return;
        case Lex::Literal:
            if (escape_) {
                escape_ = false;
            } else if (c == '\\') {
                escape_ = true;
            } else if (c == '(') {
                ++stringDepth_;
            } else if (c == ')' && --stringDepth_ == 0) {
                lex_ = Lex::Normal;
            }
            return;
        case Lex::Hex:
            if (c == '>') lex_ = Lex::Normal;
            return;
        case Lex::InlineData:
            // The data ends at white space, "EI", and white space or a
            // delimiter.
            if (inlineMatch_ == 3 && (isSpace(c) || isDelimiter(c))) {
                lex_ = Lex::Normal;
                normalChar(c);
            } else if (isSpace(c)) {
                inlineMatch_ = 1;
            } else if (inlineMatch_ == 1 && c == 'E') {
                inlineMatch_ = 2;
            } else if (inlineMatch_ == 2 && c == 'I') {
                inlineMatch_ = 3;
            } else {
                inlineMatch_ = 0;
            }
            return;
        case Lex::Normal:
            normalChar(c);
            return;
    }
}

void ContentBalance::normalChar(unsigned char c) {
    if (sawLess_) {
        sawLess_ = false;
        if (c == '<') {
            push(Nest::Dict);
            return;
        }
        lex_ = Lex::Hex;
        feedChar(c);
        return;
    }
    if (sawGreater_) {
        sawGreater_ = false;
        if (c == '>') {
            pop(Nest::Dict);
            return;
        }
    }
    if (isSpace(c)) {
        endToken();
        return;
    }
    if (isDelimiter(c)) {
        endToken();
        // "ID" ended by a delimiter: the delimiter is the image data's first
        // byte, not the start of a string, a name or a dictionary.
        if (lex_ == Lex::InlineData) {
            feedChar(c);
            return;
        }
        switch (c) {
            case '%':
                lex_ = Lex::Comment;
                break;
            case '(':
                lex_ = Lex::Literal;
                stringDepth_ = 1;
                escape_ = false;
                break;
            case '<':
                sawLess_ = true;
                break;
            case '>':
                sawGreater_ = true;
                break;
            case '[':
                push(Nest::Array);
                break;
            case ']':
                pop(Nest::Array);
                break;
            case '/':
                // The slash itself is not kept: the flag says it is a name.
                tokenIsName_ = true;
                break;
            default:
                break;
        }
        return;
    }
    if (token_.size() < kMaxToken) token_ += static_cast<char>(c);
}

void ContentBalance::endToken() {
    const bool name = tokenIsName_;
    tokenIsName_ = false;
    if (token_.empty()) return;
    const std::string token = std::move(token_);
    token_.clear();
    // Names, numbers and anything inside an array or a dictionary are
    // operands.
    if (name || !nesting_.empty() || deeper_ > 0 || isOperand(token)) return;
    if (inlineDict_) {
        if (token == "ID") {
            inlineDict_ = false;
            lex_ = Lex::InlineData;
            inlineMatch_ = 0;
        }
        return;
    }
    runOperator(token);
}

void ContentBalance::runOperator(const std::string& op) {
    if (!keepsState(op) && depth_ <= 0) stateChangedOutside_ = true;
    if (op == "q") {
        ++depth_;
    } else if (op == "Q") {
        --depth_;
        minDepth_ = std::min(minDepth_, depth_);
    } else if (op == "BI") {
        inlineDict_ = true;
    } else if (op == "BT") {
        inText_ = true;
    } else if (op == "ET") {
        inText_ = false;
    } else if (op == "BMC" || op == "BDC") {
        ++marked_;
    } else if (op == "EMC") {
        if (marked_ > 0) --marked_;
    } else if (isOneOf(op, {"m", "l", "c", "v", "y", "h", "re"})) {
        pathOpen_ = true;
    } else if (isOneOf(op, {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"})) {
        pathOpen_ = false;
    }
}

void ContentBalance::push(Nest kind) {
    if (nesting_.size() < kMaxNesting && deeper_ == 0)
        nesting_.push_back(kind);
    else
        ++deeper_;
}

void ContentBalance::pop(Nest kind) {
    if (deeper_ > 0) {
        --deeper_;
        return;
    }
    // A closing bracket of the other kind, or of nothing open, is an error
    // readers skip.
    if (!nesting_.empty() && nesting_.back() == kind) nesting_.pop_back();
}

bool ContentBalance::isSealed() const {
    return lex_ == Lex::Normal && !sawLess_ && !sawGreater_ && token_.empty() && nesting_.empty() &&
           deeper_ == 0 && !inlineDict_ && minDepth_ >= 0 && depth_ == 0 && !stateChangedOutside_ &&
           !pathOpen_ && !inText_ && marked_ == 0;
}

int ContentBalance::savesBefore() const {
    return static_cast<int>(std::min(1 - minDepth_, kMaxSavesBefore));
}

std::string ContentBalance::closing() const {
    std::string out;
    // An end of line ends a comment and any token; inside a string it is
    // one more byte of the string, after a backslash nothing at all.
    out += '\n';
    switch (lex_) {
        case Lex::Literal:
            out.append(static_cast<size_t>(std::max(stringDepth_, 0)), ')');
            break;
        case Lex::Hex:
            out += '>';
            break;
        case Lex::InlineData:
            if (inlineMatch_ != 3) out += "EI";
            break;
        default:
            if (sawLess_) out += '>';
            break;
    }
    for (auto k = nesting_.rbegin(); k != nesting_.rend(); ++k)
        out += *k == Nest::Array ? " ]" : " >>";
    out += '\n';
    // An inline image's dictionary without its data: an empty image ends
    // it (readers report the image and go on after its end).
    if (inlineDict_) out += "ID \nEI\n";
    if (pathOpen_) out += "n\n";
    if (inText_) out += "ET\n";
    for (int64_t i = 0; i < std::min(marked_, kMaxRestores); ++i) out += "EMC\n";
    // A reader skips a restore without a save: the saves open at the end are
    // the content's own plus ours, less those its extra restores took.
    const int64_t openSaves = depth_ + std::max<int64_t>(savesBefore(), -minDepth_);
    for (int64_t i = 0; i < std::min(openSaves, kMaxRestores); ++i) out += "Q\n";
    return out;
}

}  // namespace quillon
