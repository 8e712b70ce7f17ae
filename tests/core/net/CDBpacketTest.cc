// The message packet: its fields, its wire format in both directions, and the
// exchange with a real HTTP server on 127.0.0.1 (tests/server/docserver.py,
// which decodes and checks the bytes independently of this code).

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "core/net/CDBpacket.h"
#include "server/DocServer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::DocServer;

// "中文" and "文档不存在" in GBK, written out so that the test does not depend
// on the converter it checks.
const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";
const std::string kGbkNoDocument = "\xCE\xC4\xB5\xB5\xB2\xBB\xB4\xE6\xD4\xDA";

// Lower-case hex SHA-256 of the bytes, 64 digits, in the same form as the server's bodySha256.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        // The high nibble selects the first digit and the low nibble the second.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::u16string wide(const std::string& ascii) {
    // Widens each char to one char16_t, which is right only for ASCII; every URL used here is
    // ASCII.
    return std::u16string(ascii.begin(), ascii.end());
}

// ---- Fields ---------------------------------------------------------------------

TEST(CDBpacketFields, SetReplacesWithoutRegardToCaseAndKeepsOrder) {
    CDBpacket p;
    EXPECT_TRUE(p.SetMsgByName("OPTION", "LOADFILE"));
    EXPECT_TRUE(p.SetMsgByName("RecordID", "42"));
    EXPECT_TRUE(p.SetMsgByName("option", "SAVEFILE"));
    // Lines hold name=encoded value. Replacing "OPTION" through "option" keeps the first position
    // but takes the new spelling of the name.
    EXPECT_EQ(p.GetMsgLines(), (std::vector<std::string>{"option=U0FWRUZJTEU=", "RecordID=NDI="}));
    // Lookup ignores case and returns the raw value, not its encoded form.
    EXPECT_EQ(p.GetMsgByName("OpTiOn"), "SAVEFILE");
    EXPECT_EQ(p.GetMsgByName("missing"), "");
    p.ClearMsg();
    EXPECT_TRUE(p.GetMsgLines().empty());
    EXPECT_EQ(p.GetMsgByName("OPTION"), "");
}

TEST(CDBpacketFields, NamesThatCannotTravelAreRefused) {
    // A name is refused if it contains CR, LF or '=' anywhere, including a line end at its close.
    // The loop copies each literal into a std::string.
    for (const std::string name : {"A\rB", "A\nB", "A=B", "=", "TRAILING\r\n"}) {
        CDBpacket p;
        ASSERT_TRUE(p.SetMsgByName("KEEP", "1"));
        EXPECT_FALSE(p.SetMsgByName(name, "value")) << name;
        // A refused name leaves the lines exactly as they were.
        EXPECT_EQ(p.GetMsgLines(), std::vector<std::string>{"KEEP=MQ=="}) << name;
    }
}

TEST(CDBpacketFields, ValuesAreAnyBytesIncludingGbkAndNul) {
    CDBpacket p;
    // The explicit length 7 keeps the embedded NUL, which the C-string constructor would stop at.
    const std::string binary("a\0b\r\n=\xFF", 7);
    p.SetMsgByName("CN", kGbkChinese);
    p.SetMsgByName("BIN", binary);
    p.SetMsgByName("EMPTY", "");
    EXPECT_EQ(p.GetMsgByName("CN"), kGbkChinese);
    EXPECT_EQ(p.GetMsgByName("BIN"), binary);
    // An empty value gives a line with nothing after the '='.
    EXPECT_EQ(p.GetMsgLines()[2], "EMPTY=");
}

TEST(CDBpacketFields, BodyFromFile) {
    test::TempDir dir;
    test::writeFile(dir / "doc.pdf", std::string("%PDF-1.4\0\x01\x02", 11));
    CDBpacket p;
    // The return value is the number of bytes read; 11 counts the NUL and the bytes after it.
    EXPECT_EQ(p.LoadBodyFromFile((dir / "doc.pdf").string()), 11u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.GetBodyMemory()), p.GetBodySize()),
              std::string("%PDF-1.4\0\x01\x02", 11));
    EXPECT_EQ(p.LoadBodyFromFile((dir / "missing.pdf").string()), 0u);
    // A failed load returns 0 and also empties the body the previous load filled.
    EXPECT_EQ(p.GetBodySize(), 0u);
}

TEST(CDBpacketFields, Defaults) {
    CDBpacket p;
    EXPECT_EQ(p.GetVersionSend(), "VORDEX V3.0");
    EXPECT_EQ(p.GetVersionReceived(), "VORDEX V3.0");
    EXPECT_EQ(p.GetWebUrl(), u"http://127.0.0.1:8089/RavelockServer/OfficeServer.jsp");
    EXPECT_EQ(std::string(CDBpacket::kContentType),
              "multipart/form-data; boundary=---------------------------1971102512e");
}

// ---- Wire format ------------------------------------------------------------------

TEST(CDBpacketWire, EncodeWritesHeaderFieldsErrorAndBody) {
    test::TempDir dir;
    test::writeFile(dir / "body", "bd");
    CDBpacket p;
    p.SetMsgByName("A", "x");
    p.SetMsgByName("B", "");
    p.ErrorText = "e";
    p.LoadBodyFromFile((dir / "body").string());
    ASSERT_TRUE(p.EncodePacket());
    // The header is four 16-character fields padded with blanks: version, field-block length,
    // error length and body length. Each field line ends in CRLF, the last one too, so
    // "A=eA==\r\n" (8) plus "B=\r\n" (4) gives 12. The error text and body follow raw.
    EXPECT_EQ(p.WireStream(),
              "VORDEX V3.0     12              1               2               "
              "A=eA==\r\nB=\r\ne"
              "bd");

    CDBpacket empty;
    ASSERT_TRUE(empty.EncodePacket());
    // A packet with no fields, error or body still sends the full 64-byte header with three zeros.
    EXPECT_EQ(empty.WireStream(),
              "VORDEX V3.0     0               0               0               ");
}

struct DecodeCase {
    const char* label;
    std::string wire;
    bool ok;
    // The fields, error, body and version are checked only when ok is true.
    std::vector<std::string> fields = {};  // after a successful decoding
    std::string error = {};
    std::string body = {};
    std::string version = {};
};

std::string header(const std::string& f, const std::string& e, const std::string& b,
                   const std::string& version = "VORDEX V3.0") {
    // Every part takes exactly 16 characters: resize pads with blanks or cuts anything longer.
    auto pad = [](std::string s) {
        s.resize(16, ' ');
        return s;
    };
    return pad(version) + pad(f) + pad(e) + pad(b);
}

TEST(CDBpacketWire, DecodeTable) {
    // The received version keeps its trailing blanks, all 16 characters.
    const std::string v16 = "VORDEX V3.0     ";
    // A byte-order mark and leading CR, LF, blank and tab are skipped before the protocol word,
    // and "VorDeX" is found while "vordex" is not. With no word found, the header is read from
    // byte 0. In "A=\nB=\n\nC=" (2+1+2+1+1+2 = 9) the empty line is kept as an empty entry, and
    // the unterminated last line still counts. In "sum of lengths", 2+2+2 = 6 exceeds the 4 bytes
    // present.
    const std::vector<DecodeCase> cases = {
        {"plain",
         header("12", "2", "3") + "S=T0s=\r\nX=\r\n" + "er" + "bod",
         true,
         {"S=T0s=", "X="},
         "er",
         "bod",
         v16},
        {"byte-order mark first",
         "\xEF\xBB\xBF" + header("8", "0", "0") + "S=T0s=\r\n",
         true,
         {"S=T0s="},
         "",
         "",
         v16},
        {"blanks first, other case",
         "\r\n \t" + header("4", "0", "0", "VorDeX V3.0") + "S=\r\n",
         true,
         {"S="},
         "",
         "",
         "VorDeX V3.0     "},
        {"LF-only lines and a last line without end",
         header("9", "0", "0") + "A=\nB=\n\nC=",
         true,
         {"A=", "B=", "", "C="},
         "",
         "",
         v16},
        {"trailing bytes ignored", header("0", "0", "1") + "xyz", true, {}, "", "x", v16},
        {"blank lengths count as 0", header("", "", "") + "rest", true, {}, "", "", v16},
        {"no protocol word: from byte 0",
         header("0", "0", "3", "OTHER V1") + "abc",
         true,
         {},
         "",
         "abc",
         "OTHER V1        "},
        {"lower-case word is not a start: from byte 0",
         "xx" + header("0", "0", "0", "vordex V3.0"),
         true,
         {},
         "",
         "",
         "xxvordex V3.0   "},
        {"fewer than 64 bytes", header("0", "0", "0").substr(0, 63), false},
        {"header cut short after the word", std::string(70, 'x') + "VORDEX V3.0     0", false},
        {"body longer than the reply", header("0", "0", "11") + "0123456789", false},
        {"fields longer than the reply", header("4096", "0", "0") + "A=\r\n", false},
        {"error longer than the reply", header("0", "5", "0") + "oops", false},
        {"negative length", header("-5", "0", "0") + "A=\r\n", false},
        {"word for a length", header("many", "0", "0"), false},
        {"length beyond 64 bits", header("99999999999999999999", "0", "0"), false},
        {"sum of lengths beyond the reply", header("2", "2", "2") + "A=\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CDBpacket p;
        // A field and an error text are set first so that a refused reply can be shown to leave
        // them alone.
        p.SetMsgByName("BEFORE", "1");
        p.ErrorText = "old";
        // WireStream returns a reference, so the test fills it in place of a received reply.
        p.WireStream() = c.wire;
        EXPECT_EQ(p.DecodePacket(), c.ok);
        if (c.ok) {
            EXPECT_EQ(p.GetMsgLines(), c.fields);
            EXPECT_EQ(p.ErrorText, c.error);
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(p.GetBodyMemory()), p.GetBodySize()),
                c.body);
            EXPECT_EQ(p.GetVersionReceived(), c.version);
            // A successful decoding consumes the wire stream.
            EXPECT_TRUE(p.WireStream().empty());
        } else {
            // A refused reply leaves the packet as it was.
            EXPECT_EQ(p.GetMsgLines(), std::vector<std::string>{"BEFORE=MQ=="});
            EXPECT_EQ(p.ErrorText, "old");
            EXPECT_EQ(p.GetVersionReceived(), "VORDEX V3.0");
        }
    }
}

TEST(CDBpacketWire, EncodeThenDecodeRoundTrip) {
    CDBpacket p;
    p.SetMsgByName("CN", kGbkChinese);
    p.SetMsgByName("OPTION", "SAVEFILE");
    p.ErrorText = kGbkNoDocument;
    ASSERT_TRUE(p.EncodePacket());
    CDBpacket q;
    q.WireStream() = p.WireStream();
    // The GBK bytes and the case-insensitive lookup survive the trip through the wire format.
    ASSERT_TRUE(q.DecodePacket());
    EXPECT_EQ(q.GetMsgLines(), p.GetMsgLines());
    EXPECT_EQ(q.GetMsgByName("cn"), kGbkChinese);
    EXPECT_EQ(q.ErrorText, kGbkNoDocument);
}

// ---- Exchange with the test server --------------------------------------------------

TEST(CDBpacketServer, ServerCodeSelfCheck) {
    // Runs the server's own Python checks; on failure its output and errors are printed.
    const auto r = test::runCommand(
        {"python3", (test::sourceDir() / "tests" / "server" / "test_docserver.py").string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(CDBpacketServer, RequestDecodesOnTheServerToTheFieldsSentInOrder) {
    DocServer server({"--status", "\xE5\xB7\xB2\xE4\xBF\x9D\xE5\xAD\x98"});  // "已保存" (UTF-8)
    ASSERT_TRUE(server.running());
    test::TempDir dir;
    std::string body;
    // 70000 bytes, more than 65535, in a pattern that shifts every 256 bytes rather than
    // repeating.
    for (int i = 0; i < 70000; ++i) body.push_back(static_cast<char>(i * 7 + i / 256));
    test::writeFile(dir / "doc.bin", body);

    CDBpacket p;
    p.SetWebUrl(wide(server.url()));
    const std::vector<std::pair<std::string, std::string>> sent = {
        {"VORDEX", "VORDEX"},
        {"OPTION", "SAVEFILE"},
        {"RecordID", "2024-001"},
        {"FileName", kGbkChinese + ".pdf"},
        {"Empty", ""},
        {"Bin", std::string("\0\xFF=\r\n", 5)},
    };
    for (const auto& [name, value] : sent) ASSERT_TRUE(p.SetMsgByName(name, value));
    // Replaces the second field in place and changes its name's spelling, which is why expected[1]
    // is renamed below.
    p.SetMsgByName("option", "SAVEFILE");  // same line, not a new one
    ASSERT_EQ(p.LoadBodyFromFile((dir / "doc.bin").string()), body.size());

    // On failure, prints how many requests the server logged.
    ASSERT_TRUE(p.PostPacket()) << test::parseLog(server.log()).size();

    const auto requests = test::parseLog(server.log());
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/RavelockServer/OfficeServer.jsp");
    EXPECT_EQ(r.contentType, CDBpacket::kContentType);
    // gtest evaluates the streamed problems[0] only when the expectation fails, so it is never
    // read from an empty vector.
    EXPECT_TRUE(r.problems.empty()) << r.problems[0];
    std::vector<std::pair<std::string, std::string>> expected = sent;
    expected[1].first = "option";
    EXPECT_EQ(r.fields, expected);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.bodyLength, body.size());
    EXPECT_EQ(r.bodySha256, sha256Hex(body));

    // The reply (STATUS, then the echoed fields and body) replaced the packet.
    EXPECT_EQ(p.StatusTextNumber, 0);
    EXPECT_EQ(p.StatusText, u"已保存");
    EXPECT_EQ(p.GetMsgByName("FileName"), kGbkChinese + ".pdf");
    EXPECT_EQ(p.GetMsgLines().size(), sent.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.GetBodyMemory()), p.GetBodySize()), body);
    // As in the decoding table, the received version keeps its trailing blanks.
    EXPECT_EQ(p.GetVersionReceived(), "VORDEX V3.0     ");
}

struct ReplyCase {
    const char* reply;
    bool ok;
    int statusNumber;  // 0: the status text came from the server
    std::u16string status;
    // Whether PostPacket offers the server's error page through AskShowErrorPage.
    bool offersPage;
};

TEST(CDBpacketServer, EachReplyMapsToItsOutcome) {
    const std::vector<ReplyCase> cases = {
        {"echo", true, 0, u"OK", false},
        {"bom", true, 0, u"OK", false},
        {"blanks", true, 0, u"OK", false},
        {"no-status", true, 0, u"", false},
        {"error-text", false, 0, u"OK", false},
        {"short", false, 0, u"", true},
        {"http500", false, kTextServerHttpFailed, u"", true},
        {"short-body", false, kTextServerExchangeFailed, u"", false},
        {"long-fields", false, kTextServerExchangeFailed, u"", false},
        {"long-error", false, kTextServerExchangeFailed, u"", false},
        {"negative-length", false, kTextServerExchangeFailed, u"", false},
        {"word-length", false, kTextServerExchangeFailed, u"", false},
        {"cut-header", false, kTextServerExchangeFailed, u"", false},
        {"garbage", false, kTextServerExchangeFailed, u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        DocServer server({"--reply", c.reply});
        ASSERT_TRUE(server.running());
        CDBpacket p;
        p.SetWebUrl(wide(server.url()));
        p.SetMsgByName("OPTION", "LOADFILE");
        int asked = 0;
        // The callback answers no, so ShowErrorPage must not run; the handler below fails the test
        // if it does.
        p.AskShowErrorPage = [&](const ServerErrorPage& page) {
            ++asked;
            EXPECT_EQ(page.captionText, 287);
            EXPECT_EQ(page.messageText, 283);
            EXPECT_EQ(page.url, wide(server.url()));
            return false;
        };
        p.ShowErrorPage = [](const ServerErrorPage&) { ADD_FAILURE() << "shown after a no"; };
        EXPECT_EQ(p.PostPacket(), c.ok);
        EXPECT_EQ(p.StatusTextNumber, c.statusNumber);
        EXPECT_EQ(p.StatusText, c.status);
        EXPECT_EQ(asked, c.offersPage ? 1 : 0);
        if (std::string(c.reply) == "error-text") {
            EXPECT_EQ(p.ErrorText, kGbkNoDocument);
        }
        // Each post makes exactly one request, whatever the outcome.
        EXPECT_EQ(test::parseLog(server.log()).size(), 1u);
    }
}

TEST(CDBpacketServer, ErrorPageIsShownAsTextNeverAsMarkup) {
    DocServer server({"--reply", "http500"});
    ASSERT_TRUE(server.running());
    CDBpacket p;
    p.SetWebUrl(wide(server.url()));
    // Maps each text number to "text N", so StatusText shows which number was looked up.
    p.TextLookup = [](int n) { return u"text " + wide(std::to_string(n)); };
    std::vector<ServerErrorPage> shown;
    p.AskShowErrorPage = [](const ServerErrorPage&) { return true; };
    p.ShowErrorPage = [&](const ServerErrorPage& page) { shown.push_back(page); };

    EXPECT_FALSE(p.PostPacket());
    EXPECT_EQ(p.StatusTextNumber, 284);
    EXPECT_EQ(p.StatusText, u"text 284");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].httpStatus, 500);
    // Markup characters such as '&' and "<later>" reach the page text literally.
    EXPECT_EQ(shown[0].pageText, u"Server Error\nHTTP Status 500\n数据库连接失败 & retry <later>");
}

TEST(CDBpacketServer, DefaultAnswerIsNoAndNothingIsShown) {
    DocServer server({"--reply", "http500"});
    ASSERT_TRUE(server.running());
    CDBpacket p;
    p.SetWebUrl(wide(server.url()));
    EXPECT_FALSE(p.PostPacket());
    EXPECT_EQ(p.StatusTextNumber, 284);
    // With no AskShowErrorPage set, the answer is no; with no TextLookup, StatusText stays empty
    // while the number is still set.
    EXPECT_EQ(p.StatusText, u"");  // no text lookup wired
}

TEST(CDBpacketServer, NoAnswerGivesTheExchangeFailure) {
    // A local port on which nothing listens.
    test::ClosedPort closed;
    ASSERT_GT(closed.port(), 0);
    DocServer hanging({"--reply", "hang"});
    DocServer echo;
    ASSERT_TRUE(hanging.running());
    ASSERT_TRUE(echo.running());

    struct Case {
        const char* label;
        std::string url;
        HttpOptions options;
    };
    HttpOptions quick;
    // The hanging server never answers, so the one-second transfer limit ends the exchange.
    quick.transferTimeoutSeconds = 1;
    HttpOptions tiny;
    // The echo reply exceeds 80 bytes, so the size limit ends the exchange after the request was
    // sent.
    tiny.maxResponseBytes = 80;
    // The ftp, file, schemeless and empty URLs are refused without reaching any server, as the
    // echo log's single entry confirms below.
    const std::vector<Case> cases = {
        {"closed port", closed.url(), {}},
        {"transfer time-out", hanging.url(), quick},
        {"answer larger than allowed", echo.url(), tiny},
        {"ftp", "ftp://127.0.0.1:" + std::to_string(echo.port()) + "/", {}},
        {"file", "file:///etc/passwd", {}},
        {"no scheme", "127.0.0.1:" + std::to_string(echo.port()) + "/", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CDBpacket p;
        p.SetWebUrl(wide(c.url));
        p.Http = c.options;
        p.SetMsgByName("OPTION", "LOADFILE");
        int asked = 0;
        // The comma operator counts the call and then answers yes; none of these failures should
        // offer a page.
        p.AskShowErrorPage = [&](const ServerErrorPage&) { return ++asked, true; };
        EXPECT_FALSE(p.PostPacket());
        EXPECT_EQ(p.StatusTextNumber, kTextServerExchangeFailed);
        EXPECT_EQ(asked, 0);
    }
    // Only the size-limited post reached the echo server.
    EXPECT_EQ(test::parseLog(echo.log()).size(), 1u);
}

TEST(CDBpacketServer, UntrustedCertificateIsRefused) {
    test::TempDir dir;
    const auto cert = (dir / "cert.pem").string();
    const auto key = (dir / "key.pem").string();
    const auto made = test::runCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                                        "-out", cert, "-subj", "/CN=127.0.0.1", "-addext",
                                        "subjectAltName=IP:127.0.0.1", "-days", "1"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    DocServer server({"--tls", cert, key});
    ASSERT_TRUE(server.running());
    CDBpacket p;
    p.SetWebUrl(wide(server.url("https")));
    p.SetMsgByName("OPTION", "LOADFILE");
    EXPECT_FALSE(p.PostPacket());
    EXPECT_EQ(p.StatusTextNumber, kTextServerExchangeFailed);
    // The handshake fails before any request reaches the server's log.
    EXPECT_TRUE(test::parseLog(server.log()).empty());
}

}  // namespace
}  // namespace quillon
