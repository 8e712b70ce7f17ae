#pragma once
// One synchronous HTTP POST (the document server exchange of the message
// packet) or GET (a picture given by web address). Only http and https URLs are accepted, TLS peers
// and host names are always verified, redirects are not followed, the connection and the whole
// transfer have time limits, a transfer that stalls is given up long before the whole limit, and
// the answer has a size cap.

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
    // A transfer that moves fewer than lowSpeedBytesPerSecond for
    // lowSpeedSeconds on end has stalled: a server that has stopped
    // answering, or trickles, is not waited for until the whole limit.
    // Either at 0 turns the check off.
    long lowSpeedBytesPerSecond = 1024;
    long lowSpeedSeconds = 60;
    // A larger answer is abandoned rather than buffered.
    size_t maxResponseBytes = size_t{1} << 30;
};

struct HttpResult {
    enum class Outcome {
        NoClient,  // the HTTP client could not be created
        Failed,    // no HTTP answer: refused, time-out, TLS failure, bad URL, too large
        Answered,  // the server answered with a status and a body
    };
    // Why an exchange failed; each has its own error text.
    enum class Failure {
        None,
        Refused,          // nothing accepts connections at the address
        Unreachable,      // the host is unknown or cannot be reached
        ConnectTimeout,   // no connection within connectTimeoutSeconds
        TransferTimeout,  // connected, but not done within transferTimeoutSeconds
        Stalled,          // connected, but the transfer fell under the low-speed limit
        TooLarge,         // the answer is larger than maxResponseBytes
        Other,            // a bad URL, TLS, a broken answer, a file that cannot be written
    };
    Outcome outcome = Outcome::Failed;
    Failure failure = Failure::None;
    long status = 0;
    std::string body;
    std::string error;  // what went wrong, in English, for the person and the logs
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
