#pragma once
// A web address fetched into a file: only a whole, successful answer
// replaces the file, so a failure leaves it as it was and nothing of the
// answer behind.

#include <string>

#include "platform/HttpClient.h"

namespace quillon {

// Fetches the UTF-8 url into path (made readable by its owner only, the
// folder must exist). progress, when set, hears the bytes as they arrive.
// False with *error saying why: no answer, a status other than 2xx, or the
// file not written.
bool FetchToFile(const HttpOptions& options, const std::string& url, const std::string& path,
                 const HttpClient::Progress& progress, std::string* error);

}  // namespace quillon
