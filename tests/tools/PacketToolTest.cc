// `quillon packet send`: posting a packet to a document server by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/DocServer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

TEST(PacketTool, SendsFieldsInTheSystemCodePageAndPrintsTheReply) {
    test::DocServer server;
    ASSERT_TRUE(server.running());
    // Each field is NAME=VALUE split at the first '='. So "Eq=a=b" sends the value "a=b", "Empty="
    // sends an empty value, and "名字=中文值" gives a non-ASCII name and value.
    const auto r = test::runCommand({test::toolPath(), "packet", "send", server.url(),
                                     "OPTION=LOADFILE", "名字=中文值", "Empty=", "Eq=a=b"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The reply is printed as a result line, a status line, one line per reply field and the
    // body's size. STATUS=OK comes before the fields that were sent.
    EXPECT_EQ(r.out,
              "result: ok\n"
              "status: OK\n"
              "field STATUS=OK\n"
              "field OPTION=LOADFILE\n"
              "field 名字=中文值\n"
              "field Empty=\n"
              "field Eq=a=b\n"
              "body: 0 bytes\n");
    const auto requests = test::parseLog(server.log());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].problems.empty());
    // The log holds the raw bytes the server received, so the non-ASCII field must arrive
    // converted from the command line's UTF-8, while the ASCII fields arrive unchanged.
    const std::vector<std::pair<std::string, std::string>> gbk = {
        {"OPTION", "LOADFILE"},
        {"\xC3\xFB\xD7\xD6", "\xD6\xD0\xCE\xC4\xD6\xB5"},  // 名字=中文值 in GBK
        {"Empty", ""},
        {"Eq", "a=b"},
    };
    EXPECT_EQ(requests[0].fields, gbk);
}

TEST(PacketTool, FailuresTable) {
    struct Case {
        const char* reply;  // nullptr: nothing listens
        int exitCode;
        const char* status;
        const char* errText;  // expected inside standard error, or ""
    };
    // An empty errText is always found at position 0, so those cases check only standard output.
    const std::vector<Case> cases = {
        {nullptr, 1, "status: text 285\n", "quillon packet: the server refused the connection\n"},
        {"http500", 1, "status: text 284\n", "数据库连接失败 & retry <later>"},
        {"short-body", 1, "status: text 285\n", ""},
        {"error-text", 1, "status: OK\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "closed port");
        // A ClosedPort is made on every pass, but its URL is used only when no reply is set.
        test::ClosedPort closed;
        std::unique_ptr<test::DocServer> server;
        std::string url = closed.url();
        if (c.reply) {
            server =
                std::make_unique<test::DocServer>(std::vector<std::string>{"--reply", c.reply});
            ASSERT_TRUE(server->running());
            url = server->url();
        }
        const auto r = test::runCommand({test::toolPath(), "packet", "send", url, "OPTION=X"});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.out.find("result: failed\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.status), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.errText), std::string::npos) << r.err;
        if (std::string(c.reply ? c.reply : "") == "error-text") {
            EXPECT_NE(r.out.find("error: 文档不存在\n"), std::string::npos) << r.out;
        }
    }
}

TEST(PacketTool, UsageErrors) {
    // Each case must exit with 2: no subcommand, send without a URL, an unknown subcommand, a
    // field without '=', and a field with an empty name.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"packet"},
             {"packet", "send"},
             {"packet", "get", "http://127.0.0.1:1/"},
             {"packet", "send", "http://127.0.0.1:1/", "NOEQUALS"},
             {"packet", "send", "http://127.0.0.1:1/", "=value"},
         }) {
        std::vector<std::string> argv = {test::toolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto r = test::runCommand(argv);
        EXPECT_EQ(r.exitCode, 2) << args.back();
    }
}

}  // namespace
}  // namespace quillon
