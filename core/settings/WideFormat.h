#pragma once
// printf-style formatting of the engine's wide texts, for language texts
// that carry numbers and names.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillon {

// One argument of a formatted text: %d/%u/%x/%X take an integer, %f a number,
// %s a text.
class ResFormatArg {
  public:
    using Value = std::variant<long long, double, std::u16string>;
    ResFormatArg(int v) : value_(static_cast<long long>(v)) {}
    ResFormatArg(unsigned v) : value_(static_cast<long long>(v)) {}
    ResFormatArg(long v) : value_(static_cast<long long>(v)) {}
    ResFormatArg(unsigned long v) : value_(static_cast<long long>(v)) {}
    ResFormatArg(long long v) : value_(v) {}
    ResFormatArg(double v) : value_(v) {}
    ResFormatArg(std::u16string v) : value_(std::move(v)) {}
    ResFormatArg(std::u16string_view v) : value_(std::u16string(v)) {}
    ResFormatArg(const char16_t* v) : value_(std::u16string(v ? v : u"")) {}
    const Value& value() const { return value_; }

  private:
    Value value_;
};

// printf-style formatting of a wide text: %d %i %u %x %X with an integer,
// %f with a number, %s with a text, %% for a percent sign; flags '-' and '0',
// a width and a precision. A conversion without a fitting argument is copied
// as it stands.
std::u16string WideFormat(std::u16string_view format, const std::vector<ResFormatArg>& args);

}  // namespace quillon
