// The date-format dialog of the seal object's date stamp.

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "core/settings/TResManager.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// The position the stamp is drawn at, in the dialog's terms: the settings
// may hold any number, and the drawing takes every horizontal part but 1
// (left) and 2 (right), and every vertical part but 0 (top) and 2 (bottom),
// as centred. The dialog shows and stores the same position in its own
// form, so what it opens with is what the stamp looks like.
int soundDateAlign(int align) {
    const int horizontal = align / 10, vertical = align % 10;
    const int h = horizontal == 1 ? 10 : horizontal == 2 ? 20 : 0;
    const int v = vertical == 0 || vertical == 2 ? vertical : 1;
    return h + v;
}

// A format index as the drawing uses it: one outside the list takes the
// first format.
int soundDateFormat(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count ? index : 0;
}

}  // namespace

int TSignature::DateSetClick() {
    if (!Presenter) return -1;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);

    const std::vector<std::u16string>& formats = options_.DateFmtList;
    DateFormatChoice choice;
    choice.samples.reserve(formats.size());
    for (size_t i = 0; i < formats.size(); ++i)
        choice.samples.push_back(FormatSealDate(formats, local, static_cast<int>(i)));
    choice.format = soundDateFormat(options_.DateFmt, formats.size());
    choice.fontName = options_.DateFontName;
    choice.fontSize = options_.DateFontSize;
    choice.color = static_cast<std::uint32_t>(options_.DateFontColor);
    choice.align = soundDateAlign(options_.DateAlign);
    if (!Presenter->RunDateFormatDialog(choice)) return -1;

    // A dialog answers within what it was shown; these hold it to that.
    options_.DateFmt = soundDateFormat(choice.format, formats.size());
    options_.DateFontName = choice.fontName;
    options_.DateFontSize = choice.fontSize;
    options_.DateFontColor = static_cast<std::int32_t>(choice.color);
    options_.DateAlign = soundDateAlign(choice.align);
    ResSetSettingInt(u"DateFmt", options_.DateFmt);
    ResSetSetting(u"DateFontName", options_.DateFontName);
    ResSetSettingInt(u"DateFontSize", options_.DateFontSize);
    ResSetSettingInt(u"DateFontColor", options_.DateFontColor);
    ResSetSettingInt(u"DateAlign", options_.DateAlign);
    return 0;
}

}  // namespace quillon
