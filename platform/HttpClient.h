#pragma once
// One synchronous HTTP POST (the document server exchange of the message
// packet) or GET (a picture given by web address). Only http and https URLs are accepted, TLS peers
// and host names are always verified, redirects are not followed, and both the connection and the
// whole transfer have time limits.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace quillon {

struct HttpOptions {
    long connectTimeoutSeconds = 15;
    // The whole exchange, upload and download; documents travel in it.
    long transferTimeoutSeconds = 300;
    // A larger answer is abandoned rather than buffered.
    size_t maxResponseBytes = size_t{1} << 30;
};

struct HttpResult {
    enum class Outcome {
        NoClient,  // the HTTP client could not be created
        Failed,    // no HTTP answer: refused, time-out, TLS failure, bad URL, too large
        Answered,  // the server answered with a status and a body
    };
    Outcome outcome = Outcome::Failed;
    long status = 0;
    std::string body;
    std::string error;  // what went wrong, for logs and the command-line tool
};

class HttpClient {
  public:
    explicit HttpClient(const HttpOptions& options = {}) : options_(options) {}

    // Posts `body` to the UTF-8 `url` with the given Content-Type header.
    HttpResult post(const std::string& url, const std::string& contentType,
                    const std::string& body) const;
    // Fetches the UTF-8 `url`, under the same rules.
    HttpResult get(const std::string& url) const;
    // Fetches the UTF-8 `url` into `file` (written from where it stands)
    // instead of the result's body, under the same rules; maxResponseBytes
    // caps what is written. progress, when set, hears the bytes received so
    // far and the announced total (0 while unknown) as they arrive.
    using Progress = std::function<void(int64_t received, int64_t total)>;
    HttpResult getToFile(const std::string& url, std::FILE* file,
                         const Progress& progress = {}) const;

  private:
    HttpOptions options_;
};

}  // namespace quillon
