/*
 * Builds HttpOptions from the settings store, keeping each default that no positive setting
 * replaces.
 */
#include "core/net/HttpSettings.h"

#include "core/settings/TResManager.h"

namespace quillon {

namespace {

long positiveSetting(const char16_t* name, long def) {
    // The store's fallback of 0 and any stored value of 0 or less both leave def.
    const int value = ResGetSettingInt(name, 0);
    return value > 0 ? value : def;
}

}  // namespace

HttpOptions httpOptionsFromSettings() {
    HttpOptions o;
    o.connectTimeoutSeconds = positiveSetting(u"HttpConnectTimeout", o.connectTimeoutSeconds);
    o.transferTimeoutSeconds = positiveSetting(u"HttpTransferTimeout", o.transferTimeoutSeconds);
    o.lowSpeedBytesPerSecond = positiveSetting(u"HttpLowSpeedBytes", o.lowSpeedBytesPerSecond);
    o.lowSpeedSeconds = positiveSetting(u"HttpLowSpeedSeconds", o.lowSpeedSeconds);
    constexpr size_t kMiB = size_t{1} << 20;
    const long answerMB = positiveSetting(u"HttpMaxAnswerMB", 0);
    // A megabyte here is 2^20 bytes, so 50 gives 52,428,800 bytes; without the setting,
    // maxResponseBytes keeps the value HttpOptions gives it.
    if (answerMB > 0) o.maxResponseBytes = static_cast<size_t>(answerMB) * kMiB;
    return o;
}

}  // namespace quillon
