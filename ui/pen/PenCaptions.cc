#include "ui/pen/PenCaptions.h"

#include <array>

#include "core/settings/TResManager.h"

namespace quillon {

namespace {

struct Captions {
    PenText text;
    std::array<const char*, 3> inLanguage;
};

const Captions kCaptions[] = {
    {PenText::Colour, {"颜色", "顏色", "Colour"}},
    {PenText::Width, {"笔宽", "筆寬", "Width"}},
    {PenText::Phrases, {"常用语", "常用語", "Phrases"}},
    {PenText::Clear, {"清除", "清除", "Clear"}},
    {PenText::Bisect, {"左右对分", "左右對分", "Split in two halves"}},
    {PenText::FirstRate, {"首页比例(%)", "首頁比例(%)", "First page (%)"}},
    {PenText::RateList, {"每页比例(%)", "每頁比例(%)", "Each page (%)"}},
    {PenText::RateListRefused,
     {"比例须为逗号分隔的1到100之间的整数，且不超过总页数",
      "比例須為逗號分隔的1到100之間的整數，且不超過總頁數",
      "Enter whole percentages from 1 to 100 separated by commas, at most one per page"}},
};

}  // namespace

QString penText(PenText text, int language) {
    const size_t column = language >= 0 && language < 3 ? static_cast<size_t>(language) : 0;
    for (const Captions& c : kCaptions) {
        if (c.text == text) return QString::fromUtf8(c.inLanguage[column]);
    }
    return {};
}

QString penTableText(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

}  // namespace quillon
