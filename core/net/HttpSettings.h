#pragma once
// The limits of every exchange over the network (the document server,
// downloads, pictures by web address) as the settings store gives them:
// "HttpConnectTimeout" and "HttpTransferTimeout" (seconds),
// "HttpLowSpeedBytes" and "HttpLowSpeedSeconds" (a transfer slower than so
// many bytes a second for so many seconds has stalled), "HttpMaxAnswerMB".
// A value that is missing, not a number or 0 or less keeps the default of
// HttpOptions.

#include "platform/HttpClient.h"

namespace quillon {

HttpOptions httpOptionsFromSettings();

}  // namespace quillon
