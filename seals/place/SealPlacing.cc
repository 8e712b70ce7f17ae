// The PDF objects of a seal and the straddle seal's slices.

#include "seals/place/SealPlacing.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/XObject.h"
#include "document/Annot.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"

namespace quillon {

namespace {

// Near-white pixels of a seal picture are transparent.
constexpr int kMaskLow = 0xC8C8C8;
constexpr int kMaskHigh = 0xFFFFFF;
constexpr int kColorRgb = 2;

constexpr int kMinRate = 1;
constexpr int kMaxRate = 99;
// The rate of a list entry that is no integer.
constexpr int kOtherEntryRate = 10;

// Takes long long so parsed rates are clamped rather than wrapped: 150 gives 99, while 0 and -5
// give 1.
int clampRate(long long rate) {
    return static_cast<int>(std::clamp<long long>(rate, kMinRate, kMaxRate));
}

// The rates of a rate list, at most maxEntries of them.
std::vector<int> listRates(std::string_view list, int maxEntries) {
    std::vector<int> rates;
    size_t start = 0;
    // A list of only whitespace yields no rates, which StraddleSlices takes as an even split.
    const bool blank = list.find_first_not_of(" \t\r\n") == std::string_view::npos;
    // start <= size lets a trailing comma make a final empty entry: "30,40," gives 30, 40, 10 when
    // maxEntries allows three.
    while (!blank && start <= list.size() && static_cast<int>(rates.size()) < maxEntries) {
        const size_t comma = std::min(list.find(',', start), list.size());
        std::string_view entry = list.substr(start, comma - start);
        const size_t first = entry.find_first_not_of(" \t\r\n");
        const size_t last = entry.find_last_not_of(" \t\r\n");
        entry = first == std::string_view::npos ? std::string_view()
                                                : entry.substr(first, last - first + 1);
        long long rate = 0;
        // from_chars takes no leading '+' and reports overflow as an error, so "+5" and a number
        // beyond long long both count as kOtherEntryRate. end must reach the entry's end, so "5%"
        // does too.
        auto [end, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), rate);
        const bool integer =
            !entry.empty() && ec == std::errc() && end == entry.data() + entry.size();
        rates.push_back(integer ? clampRate(rate) : kOtherEntryRate);
        start = comma + 1;
    }
    return rates;
}

}  // namespace

Object* SealTextStream(XRef* xref, std::string_view bytes) {
    Object* dict = Object::makeDict(nullptr, false, xref);
    // strLen holds the byte count beside the stream's data.
    dict->dictSet("strLen", Object::makeInt(nullptr, static_cast<int>(bytes.size()), false, xref));
    // Null for an empty text: a stream of no bytes cannot be made.
    Stream* s = xref->makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, 0);
    if (!s) {
        // The dictionary is disposed here only when no stream came back.
        Object::dispose(&dict);
        return nullptr;
    }
    return Object::makeStream(nullptr, s, true, xref);
}

Object* SealPictureForm(XRef* xref, std::string_view rgb, int width, int height, int rotation,
                        bool mask, bool predeflated) {
    if (rgb.empty() || width < 1 || height < 1) return nullptr;
    Object* imageDict = nullptr;
    if (predeflated) {
        imageDict = Object::makeDict(nullptr, false, xref);
        // With predeflated the image dictionary names FlateDecode, so readers inflate the bytes as
        // given.
        imageDict->dictSet("Filter", Object::makeName(nullptr, "FlateDecode", false, xref));
    }
    XImage image(xref, rgb.data(), static_cast<int>(rgb.size()), width, height, kColorRgb, 8,
                 mask ? kMaskLow : -1, mask ? kMaskHigh : -1, 3, 0, 0, rotation, !predeflated,
                 imageDict);
    // Each step checks that it got a stream and returns null on the first failure.
    if (!image.getStreamObject()->isStream()) return nullptr;
    XForm form(xref, 1, 0, 0, width, height);
    // The name "Icon" is the one SealFormIcon looks up.
    if (!form.addXObject(&image, "Icon")) return nullptr;
    Object* stream = form.getStreamObject();
    return stream->isStream() ? stream : nullptr;
}

void InstallSealAppearance(Annot* annot, Object* form, bool whiteBackground) {
    if (whiteBackground)
        annot->setPrivateAppearance(form);
    else
        annot->setNormalAppearance(form);
}

Object* SealFormIcon(Object* form) {
    return form->streamGetDict()->dictGet("Resources")->dictGet("XObject")->dictGet("Icon");
}

std::vector<StraddleSlice> StraddleSlices(bool bisect, int firstRate, std::string_view rateList,
                                          int pageCount, int pictureWidth) {
    std::vector<StraddleSlice> slices;
    if (pageCount < 1 || pictureWidth < 2) return slices;
    if (bisect) {
        // rate is widened so pictureWidth * rate stays exact. The cut is kept within 1..width-1 so
        // both parts have a column: width 2 and rate 10 give 0, raised to 1.
        const int64_t rate = clampRate(firstRate);
        const int cut =
            std::clamp(static_cast<int>(pictureWidth * rate / 100), 1, pictureWidth - 1);
        // Tracing 3 pages, width 200, rate 30: cut 60; slices (1, [0,60)), (2, second, [60,200)),
        // (2, [0,60)), (3, second, [60,200)).
        slices.push_back({1, false, 0, cut});
        for (int page = 2; page <= pageCount; ++page) {
            slices.push_back({page, true, cut, pictureWidth});
            if (page < pageCount) slices.push_back({page, false, 0, cut});
        }
        return slices;
    }
    // Where each slice ends, as a share numerator / denominator of the
    // picture's width counted from its left edge.
    std::vector<int> rates = listRates(rateList, pageCount);
    const bool even = rates.empty();
    // There is one slice per rate, so a list shorter than the document leaves later pages without
    // a slice: "30,40" on 3 pages gives two.
    const int count = even ? pageCount : static_cast<int>(rates.size());
    int64_t sum = 0;
    int from = 0;
    for (int i = 0; i < count && from < pictureWidth; ++i) {
        int64_t to = 0;
        if (even) {
            // Even split: width 100 over 3 pages ends the slices at 33, 66 and 100.
            to = static_cast<int64_t>(pictureWidth) * (i + 1) / count;
        } else {
            sum += rates[static_cast<size_t>(i)];
            // Rates add up: "30,40" on width 200 ends at 60 and then 140, leaving [140,200) in no
            // slice.
            to = static_cast<int64_t>(pictureWidth) * sum / 100;
        }
        // Each end is at least one past from and at most the width: "1,1" on width 50 gives [0,1)
        // and [1,2); "90,90" on width 100 gives [0,90) and [90,100), after which the loop stops.
        const int end = static_cast<int>(std::clamp<int64_t>(to, from + 1, pictureWidth));
        slices.push_back({i + 1, false, from, end});
        from = end;
    }
    return slices;
}

}  // namespace quillon
