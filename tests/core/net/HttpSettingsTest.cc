// The exchange's limits from the settings store, and the packet's post under
// them against servers that misbehave on purpose (tests/server/
// hostileserver.py): each failure keeps the packet's status number and adds
// the transport's own reason.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/net/CDBpacket.h"
#include "core/net/HttpSettings.h"
#include "core/settings/TResManager.h"
#include "server/DocServer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using Failure = HttpResult::Failure;

// The settings store over a fresh configuration folder (so the template's
// values) while the test runs.
class HttpSettingsTest : public ::testing::Test {
  protected:
    HttpSettingsTest() : config_("XDG_CONFIG_HOME", dir_.path().string()) { ResAddRef(); }
    ~HttpSettingsTest() override { ResRelease(); }

    static void set(const char16_t* leaf, const char16_t* value) {
        ASSERT_TRUE(ResSetSetting(leaf, value));
    }

  private:
    test::TempDir dir_;
    test::ScopedEnv config_;
};

void expectSame(const HttpOptions& a, const HttpOptions& b) {
    EXPECT_EQ(a.connectTimeoutSeconds, b.connectTimeoutSeconds);
    EXPECT_EQ(a.transferTimeoutSeconds, b.transferTimeoutSeconds);
    EXPECT_EQ(a.lowSpeedBytesPerSecond, b.lowSpeedBytesPerSecond);
    EXPECT_EQ(a.lowSpeedSeconds, b.lowSpeedSeconds);
    EXPECT_EQ(a.maxResponseBytes, b.maxResponseBytes);
}

TEST(HttpSettingsWithoutStore, AreTheDefaults) {
    expectSame(httpOptionsFromSettings(), HttpOptions{});
}

// The template that new users start from says what the code does without it.
TEST_F(HttpSettingsTest, TheTemplateHoldsTheDefaults) {
    expectSame(httpOptionsFromSettings(), HttpOptions{});
    expectSame(CDBpacket().Http, HttpOptions{});
}

TEST_F(HttpSettingsTest, EachSettingReachesThePacketAndWrongValuesKeepTheDefault) {
    set(u"HttpConnectTimeout", u"3");
    set(u"HttpTransferTimeout", u"40");
    set(u"HttpLowSpeedBytes", u"10");
    set(u"HttpLowSpeedSeconds", u"5");
    set(u"HttpMaxAnswerMB", u"7");
    HttpOptions expected;
    expected.connectTimeoutSeconds = 3;
    expected.transferTimeoutSeconds = 40;
    expected.lowSpeedBytesPerSecond = 10;
    expected.lowSpeedSeconds = 5;
    expected.maxResponseBytes = size_t{7} << 20;
    expectSame(httpOptionsFromSettings(), expected);
    expectSame(CDBpacket().Http, expected);

    // Nothing turns a limit off or makes it nonsense from the settings file.
    for (const char* wrong : {"0", "-5", "soon", ""}) {
        SCOPED_TRACE(wrong);
        const std::u16string value(wrong, wrong + std::char_traits<char>::length(wrong));
        for (const char16_t* leaf :
             {u"HttpConnectTimeout", u"HttpTransferTimeout", u"HttpLowSpeedBytes",
              u"HttpLowSpeedSeconds", u"HttpMaxAnswerMB"})
            set(leaf, value.c_str());
        expectSame(httpOptionsFromSettings(), HttpOptions{});
    }
}

// A post under small limits from the settings: the status number stays the
// exchange's failure, the reason says which limit ended it, and no reply was
// decoded.
TEST_F(HttpSettingsTest, APostThatFailsSaysWhy) {
    set(u"HttpConnectTimeout", u"1");
    set(u"HttpTransferTimeout", u"120");
    set(u"HttpLowSpeedBytes", u"100");
    set(u"HttpLowSpeedSeconds", u"2");
    set(u"HttpMaxAnswerMB", u"1");
    const struct {
        const char* mode;  // nullptr: nothing listens
        Failure failure;
        const char* text;
    } cases[] = {
        {nullptr, Failure::Refused, "refused"},
        {"full-backlog", Failure::ConnectTimeout, "no connection to the server within 1 second"},
        {"trickle", Failure::Stalled, "stalled"},
        {"endless", Failure::TooLarge, "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "closed port");
        const test::HostileEndpoint endpoint(c.mode);
        ASSERT_TRUE(endpoint.ready());
        const std::string url = endpoint.url();
        CDBpacket p;
        p.SetWebUrl(std::u16string(url.begin(), url.end()));
        p.SetMsgByName("OPTION", "LOADFILE");
        EXPECT_FALSE(p.PostPacket());
        EXPECT_EQ(p.StatusTextNumber, kTextServerExchangeFailed);
        EXPECT_EQ(p.TransportFailure, c.failure) << p.TransportError;
        EXPECT_NE(p.TransportError.find(c.text), std::string::npos) << p.TransportError;
        EXPECT_TRUE(p.GetMsgLines().size() == 1 && p.ErrorText.empty());
    }
    // A packet that reached the server forgets the last failure.
    test::DocServer echo;
    ASSERT_TRUE(echo.running());
    const std::string url = echo.url();
    CDBpacket p;
    p.SetWebUrl(std::u16string(url.begin(), url.end()));
    p.TransportError = "left over";
    EXPECT_TRUE(p.PostPacket());
    EXPECT_EQ(p.TransportFailure, Failure::None);
    EXPECT_TRUE(p.TransportError.empty());
}

}  // namespace
}  // namespace quillon
