#include "platform/HttpClient.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>

namespace quillon {

namespace {

// libcurl and the TLS, name-service and authentication libraries behind it
// are a large part of what a process would load at start-up, and only the
// exchanges over the network need them (the document server, pictures from
// a web address): the library is opened on the first exchange, not linked.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct Curl {
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL*);
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

template <typename F>
bool bind(void* lib, const char* name, F* fn) {
    *fn = reinterpret_cast<F>(dlsym(lib, name));
    return *fn != nullptr;
}

// The library's entry points, loaded and initialised once for the process
// (curl_global_init is not thread-safe on every libcurl build); null when it
// cannot be loaded. It stays loaded until the process ends.
const Curl* curlLibrary() {
    static const Curl* const loaded = []() -> const Curl* {
        void* lib = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static Curl c;
        const bool ok = bind(lib, "curl_global_init", &c.globalInit) &&
                        bind(lib, "curl_easy_init", &c.easyInit) &&
                        bind(lib, "curl_easy_cleanup", &c.easyCleanup) &&
                        bind(lib, "curl_easy_setopt", &c.easySetopt) &&
                        bind(lib, "curl_easy_perform", &c.easyPerform) &&
                        bind(lib, "curl_easy_getinfo", &c.easyGetinfo) &&
                        bind(lib, "curl_easy_strerror", &c.easyStrerror) &&
                        bind(lib, "curl_slist_append", &c.slistAppend) &&
                        bind(lib, "curl_slist_free_all", &c.slistFreeAll);
        if (!ok || c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            dlclose(lib);
            return nullptr;
        }
        return &c;
    }();
    return loaded;
}

bool hasHttpScheme(const std::string& url) {
    auto startsWith = [&](const char* prefix) {
        size_t i = 0;
        for (; prefix[i] != '\0'; ++i) {
            if (i >= url.size()) return false;
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// Where the answer's body goes: the result's text, or a file; at most limit
// bytes either way.
struct Sink {
    std::string* body;
    std::FILE* file;
    size_t limit;
    size_t written = 0;
    bool overflow = false;
    bool fileError = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;  // libcurl guarantees size == 1
    if (n > sink->limit - sink->written) {
        sink->overflow = true;
        return 0;  // makes libcurl stop with a write error
    }
    if (sink->file) {
        if (std::fwrite(data, 1, n, sink->file) != n) {
            sink->fileError = true;
            return 0;
        }
    } else {
        sink->body->append(data, n);
    }
    sink->written += n;
    return n;
}

int reportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    const auto* progress = static_cast<const HttpClient::Progress*>(user);
    (*progress)(static_cast<int64_t>(now), static_cast<int64_t>(total));
    return 0;  // go on
}

std::string seconds(long n) {
    return std::to_string(n) + (n == 1 ? " second" : " seconds");
}

// Sorts a failed transfer into its kind, with a text of its own for each:
// a person must be able to tell a server that is down from one that hangs,
// trickles or sends too much.
void describeFailure(const Curl& lib, CURL* c, CURLcode rc, const HttpOptions& options,
                     const Sink& sink, const char* detail, HttpResult* result) {
    using Failure = HttpResult::Failure;
    auto fail = [&](Failure kind, std::string text) {
        result->failure = kind;
        result->error = std::move(text);
    };
    if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED) {
        fail(Failure::TooLarge,
             "the answer is larger than " + std::to_string(options.maxResponseBytes) + " bytes");
        return;
    }
    if (sink.fileError) {
        fail(Failure::Other, "the answer cannot be written to the file");
        return;
    }
    if (rc == CURLE_COULDNT_CONNECT) {
        long osError = 0;
        lib.easyGetinfo(c, CURLINFO_OS_ERRNO, &osError);
        if (osError == ECONNREFUSED)
            fail(Failure::Refused, "the server refused the connection");
        else
            fail(Failure::Unreachable, std::string("the server cannot be reached: ") + detail);
        return;
    }
    if (rc == CURLE_COULDNT_RESOLVE_HOST) {
        fail(Failure::Unreachable, std::string("the server cannot be reached: ") + detail);
        return;
    }
    if (rc != CURLE_OPERATION_TIMEDOUT) {
        fail(Failure::Other, detail);
        return;
    }
    // One code for three limits. Until the request could go (the connection
    // and, for https, its handshake made) it was the connection's; after,
    // the whole exchange's when that much time has passed, else the
    // low-speed check's, which is the only other limit that ends a transfer
    // early.
    curl_off_t pretransfer = 0, total = 0;
    lib.easyGetinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    lib.easyGetinfo(c, CURLINFO_TOTAL_TIME_T, &total);
    constexpr curl_off_t kMicroseconds = 1000000;
    if (pretransfer == 0)
        fail(Failure::ConnectTimeout,
             "no connection to the server within " + seconds(options.connectTimeoutSeconds));
    else if (total >= static_cast<curl_off_t>(options.transferTimeoutSeconds) * kMicroseconds ||
             options.lowSpeedBytesPerSecond <= 0 || options.lowSpeedSeconds <= 0)
        fail(Failure::TransferTimeout, "the exchange with the server did not end within " +
                                           seconds(options.transferTimeoutSeconds));
    else
        fail(Failure::Stalled, "the exchange with the server stalled: less than " +
                                   std::to_string(options.lowSpeedBytesPerSecond) +
                                   " bytes a second for " + seconds(options.lowSpeedSeconds));
}

struct CurlDeleter {
    const Curl* lib;
    void operator()(CURL* c) const { lib->easyCleanup(c); }
};
struct SlistDeleter {
    const Curl* lib;
    void operator()(curl_slist* l) const { lib->slistFreeAll(l); }
};

// One exchange: a POST of body with its content type, or a GET when body is
// null; the answer goes into file when one is given, else into the result.
HttpResult exchange(const HttpOptions& options, const std::string& url,
                    const std::string& contentType, const std::string* body,
                    std::FILE* file = nullptr, const HttpClient::Progress* progress = nullptr) {
    HttpResult result;
    if (!hasHttpScheme(url)) {
        result.failure = HttpResult::Failure::Other;
        result.error = "only http and https URLs are allowed";
        return result;
    }
    const Curl* lib = curlLibrary();
    if (!lib) {
        result.outcome = HttpResult::Outcome::NoClient;
        result.failure = HttpResult::Failure::Other;
        result.error = std::string("cannot load the HTTP library ") + kCurlLibrary;
        return result;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(lib->easyInit(), CurlDeleter{lib});
    if (!curl) {
        result.outcome = HttpResult::Outcome::NoClient;
        result.failure = HttpResult::Failure::Other;
        result.error = "cannot create the HTTP client";
        return result;
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers(nullptr, SlistDeleter{lib});
    auto addHeader = [&](const std::string& line) {
        curl_slist* grown = lib->slistAppend(headers.get(), line.c_str());
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
        return grown != nullptr;
    };
    // "Expect:" stops libcurl from waiting for a 100 Continue that simple
    // servers never send.
    if ((body && !addHeader("Content-Type: " + contentType)) || !addHeader("Expect:")) {
        result.failure = HttpResult::Failure::Other;
        result.error = "out of memory";
        return result;
    }

    Sink sink{&result.body, file, options.maxResponseBytes};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    lib->easySetopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    lib->easySetopt(c, CURLOPT_URL, url.c_str());
    lib->easySetopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easySetopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    lib->easySetopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easySetopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib->easySetopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->easySetopt(c, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    lib->easySetopt(c, CURLOPT_TIMEOUT, options.transferTimeoutSeconds);
    if (options.lowSpeedBytesPerSecond > 0 && options.lowSpeedSeconds > 0) {
        lib->easySetopt(c, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
        lib->easySetopt(c, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    }
    // An answer that announces its length is refused before any of it comes.
    if (options.maxResponseBytes <= static_cast<size_t>(INT64_MAX))
        lib->easySetopt(c, CURLOPT_MAXFILESIZE_LARGE,
                        static_cast<curl_off_t>(options.maxResponseBytes));
    if (body) {
        lib->easySetopt(c, CURLOPT_POST, 1L);
        lib->easySetopt(c, CURLOPT_POSTFIELDS, body->data());
        lib->easySetopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    } else {
        lib->easySetopt(c, CURLOPT_HTTPGET, 1L);
    }
    lib->easySetopt(c, CURLOPT_HTTPHEADER, headers.get());
    lib->easySetopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    lib->easySetopt(c, CURLOPT_WRITEDATA, &sink);
    if (progress && *progress) {
        lib->easySetopt(c, CURLOPT_XFERINFOFUNCTION, reportProgress);
        lib->easySetopt(c, CURLOPT_XFERINFODATA, progress);
        lib->easySetopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode rc = lib->easyPerform(c);
    if (rc != CURLE_OK) {
        result.body.clear();
        describeFailure(*lib, c, rc, options, sink,
                        errorBuffer[0] ? errorBuffer : lib->easyStrerror(rc), &result);
        return result;
    }
    long status = 0;
    lib->easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
    result.outcome = HttpResult::Outcome::Answered;
    result.status = status;
    return result;
}

}  // namespace

HttpResult HttpClient::post(const std::string& url, const std::string& contentType,
                            const std::string& body) const {
    return exchange(options_, url, contentType, &body);
}

HttpResult HttpClient::get(const std::string& url) const {
    return exchange(options_, url, std::string(), nullptr);
}

HttpResult HttpClient::getToFile(const std::string& url, std::FILE* file,
                                 const Progress& progress) const {
    if (!file) {
        HttpResult result;
        result.failure = HttpResult::Failure::Other;
        result.error = "no file to write the answer to";
        return result;
    }
    return exchange(options_, url, std::string(), nullptr, file, &progress);
}

}  // namespace quillon
