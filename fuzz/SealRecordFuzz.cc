// libFuzzer target for the seal record's BaseInfo text: any input, taken both
// as a BaseInfo text and as the lines inside one, must read without a crash,
// and whatever it reads as must survive writing and reading again unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/crypto/Base64.h"
#include "seals/record/SealInfo.h"

namespace {

using quillon::SealInfo;

constexpr SealInfo::Text kTexts[] = {
    SealInfo::kAppName,    SealInfo::kCompName,     SealInfo::kUserName,  SealInfo::kKeySerial,
    SealInfo::kKeyName,    SealInfo::kSealSerial,   SealInfo::kStrMd5,    SealInfo::kStrMd6,
    SealInfo::kCreateTime, SealInfo::kDateFontName, SealInfo::kPrnWMText, SealInfo::kIDS};

void check(bool holds) {
    if (!holds) std::abort();
}

bool sameRecord(const SealInfo& a, const SealInfo& b) {
    for (SealInfo::Text t : kTexts) {
        if (a.GetText(t) != b.GetText(t)) return false;
    }
    // A record read from a text never holds a NaN size, so == is exact.
    return a.sealIndex == b.sealIndex && a.Width == b.Width && a.Height == b.Height &&
           a.actWidth == b.actWidth && a.actHeight == b.actHeight &&
           a.bProtectDoc == b.bProtectDoc && a.bEffect == b.bEffect && a.typeSign == b.typeSign &&
           a.doffSign == b.doffSign && a.DateCheck == b.DateCheck && a.DateFmt == b.DateFmt &&
           a.DateAlign == b.DateAlign && a.DateFontSize == b.DateFontSize &&
           a.noConnection == b.noConnection;
}

void readAndRewrite(const std::string& baseInfo) {
    SealInfo first;
    if (!first.ParseBaseInfo(baseInfo)) return;
    // A line feed inside a value reads as part of it; the writer puts a blank
    // in its place.
    for (SealInfo::Text t : kTexts) {
        std::string text = first.GetText(t);
        for (char& c : text) {
            if (c == '\n') c = ' ';
        }
        first.SetText(t, text);
    }
    SealInfo second;
    check(second.ParseBaseInfo(first.ComposeBaseInfo()));
    check(sameRecord(first, second));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readAndRewrite(bytes);
    readAndRewrite(quillon::EncodeBase64(bytes, quillon::sealRecordAlphabet));
    return 0;
}
