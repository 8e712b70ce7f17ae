// The HTTP exchange against servers that misbehave on purpose on 127.0.0.1
// (tests/server/hostileserver.py): each way of failing ends on its own limit,
// set small here, with its own kind and text, and nothing of the answer is
// kept.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "server/DocServer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using Failure = HttpResult::Failure;

// Limits far apart, so that the kind of a failure shows which one ended it:
// one that the stall check ends is not a transfer time-out.
HttpOptions smallLimits() {
    HttpOptions o;
    o.connectTimeoutSeconds = 1;
    o.transferTimeoutSeconds = 120;
    o.lowSpeedBytesPerSecond = 100;
    o.lowSpeedSeconds = 2;
    o.maxResponseBytes = size_t{1} << 20;
    return o;
}

HttpOptions withoutStallCheck() {
    HttpOptions o = smallLimits();
    o.transferTimeoutSeconds = 2;
    o.lowSpeedBytesPerSecond = 0;
    return o;
}

struct HostileCase {
    const char* mode;  // of hostileserver.py; nullptr: nothing listens
    HttpOptions options;
    Failure failure;
    const char* text;  // inside the error
};

const std::vector<HostileCase>& cases() {
    static const std::vector<HostileCase> all = {
        {nullptr, smallLimits(), Failure::Refused, "the server refused the connection"},
        {"full-backlog", smallLimits(), Failure::ConnectTimeout,
         "no connection to the server within 1 second"},
        {"silent", smallLimits(), Failure::Stalled,
         "stalled: less than 100 bytes a second for 2 seconds"},
        {"trickle", smallLimits(), Failure::Stalled,
         "stalled: less than 100 bytes a second for 2 seconds"},
        {"silent", withoutStallCheck(), Failure::TransferTimeout, "did not end within 2 seconds"},
        {"trickle", withoutStallCheck(), Failure::TransferTimeout, "did not end within 2 seconds"},
        {"endless", smallLimits(), Failure::TooLarge, "larger than 1048576 bytes"},
        {"announced", smallLimits(), Failure::TooLarge, "larger than 1048576 bytes"},
    };
    return all;
}

// Runs `exchange` against the case's server and checks the failure.
template <typename Exchange>
void expectFailures(Exchange exchange) {
    for (const HostileCase& c : cases()) {
        SCOPED_TRACE(std::string(c.mode ? c.mode : "closed port") + ", whole limit " +
                     std::to_string(c.options.transferTimeoutSeconds));
        const test::HostileEndpoint endpoint(c.mode);
        ASSERT_TRUE(endpoint.ready());
        const std::string url = endpoint.url();
        const HttpResult r = exchange(HttpClient(c.options), url);
        EXPECT_EQ(r.outcome, HttpResult::Outcome::Failed);
        EXPECT_EQ(r.failure, c.failure) << r.error;
        EXPECT_NE(r.error.find(c.text), std::string::npos) << r.error;
        EXPECT_TRUE(r.body.empty());
    }
}

TEST(HttpClientLimits, EachFailureOfAPostEndsOnItsOwnLimitWithItsOwnText) {
    const std::string body(50, 'p');
    expectFailures([&](const HttpClient& client, const std::string& url) {
        return client.post(url, "application/octet-stream", body);
    });
}

TEST(HttpClientLimits, ADownloadToAFileKeepsToTheSameLimits) {
    test::TempDir dir;
    const std::filesystem::path path = dir / "answer";
    expectFailures([&](const HttpClient& client, const std::string& url) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const HttpResult r = client.getToFile(url, f);
        std::fclose(f);
        // What was written before the cap held stays within it.
        EXPECT_LE(std::filesystem::file_size(path), smallLimits().maxResponseBytes);
        return r;
    });
}

// The limits let a well-behaved answer through: a body of exactly the cap is
// not too large.
TEST(HttpClientLimits, AnAnswerOfExactlyTheCapIsKept) {
    test::TempDir dir;
    const std::string bytes(4096, 'a');
    test::writeFile(dir / "exact.bin", bytes);
    test::DocServer server({"--files", dir.path().string()});
    ASSERT_TRUE(server.running());
    HttpOptions o = smallLimits();
    o.maxResponseBytes = bytes.size();
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/exact.bin";
    HttpResult r = HttpClient(o).get(url);
    EXPECT_EQ(r.outcome, HttpResult::Outcome::Answered) << r.error;
    EXPECT_EQ(r.failure, Failure::None);
    EXPECT_EQ(r.body, bytes);
    o.maxResponseBytes = bytes.size() - 1;
    r = HttpClient(o).get(url);
    EXPECT_EQ(r.failure, Failure::TooLarge) << r.error;
}

}  // namespace
}  // namespace quillon
