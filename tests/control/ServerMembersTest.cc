// The members of the message packet: fields set and read in the system
// code page, cleared, and sent in the order the server reads them; the
// extra texts and EXTPARAM.

#include <gtest/gtest.h>

#include "control/ControlFixture.h"
#include "core/net/CDBpacket.h"
#include "server/DocServer.h"

namespace quillon {
namespace {

using test::Arg;

class ServerMembersTest : public test::ControlFixture {
  protected:
    CDBpacket& packet() { return window()->GetPacket(); }
    // The field names of the packet, in order.
    std::vector<std::string> fieldNames() {
        std::vector<std::string> names;
        for (const std::string& line : packet().GetMsgLines())
            names.push_back(line.substr(0, line.find('=')));
        return names;
    }
    std::int32_t answer(const char16_t* name, const std::vector<Arg>& args) {
        Variant r;
        VariantSetInt(&r, 7);
        EXPECT_EQ(host().call(name, args, &r), S_OK);
        return r.vt == VT_I4 ? r.lVal : -100;
    }
};

TEST_F(ServerMembersTest, FieldsAreSetAndReadInTheCodePage) {
    struct Case {
        std::u16string name, value;
        std::int32_t result;
        std::string storedName, storedValue;
    } const cases[] = {
        {u"DOCTYPE", u"合同", 1, "DOCTYPE", "\xBA\xCF\xCD\xAC"},
        // A field the packet refuses (its name cannot travel) answers 0.
        {u"A=B", u"x", 0, "", ""},
        {u"LINE\r\nBREAK", u"x", 0, "", ""},
        // Set again under another letter case: the one field is replaced.
        {u"doctype", u"v2", 1, "DOCTYPE", "v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        EXPECT_EQ(answer(u"WebSetMsgByName", {c.name, c.value}), c.result);
        if (c.result) {
            EXPECT_EQ(packet().GetMsgByName(c.storedName), c.storedValue);
        }
    }
    EXPECT_EQ(fieldNames(), std::vector<std::string>{"doctype"});
    EXPECT_EQ(host().text(u"WebGetMsgByName", {u"DocType"}), u"v2");
    EXPECT_EQ(host().text(u"WebGetMsgByName", {u"NOSUCH"}), u"");

    ASSERT_EQ(host().put(u"ExtParam", Arg(u"中")), S_OK);
    EXPECT_EQ(packet().GetMsgByName("EXTPARAM"), "\xD6\xD0");
    EXPECT_EQ(host().text(u"WebGetMsgByName", {u"EXTPARAM"}), u"中");

    // Clearing leaves the host's result as it was.
    EXPECT_EQ(answer(u"WebClearMessage", {}), 7);
    EXPECT_TRUE(packet().GetMsgLines().empty());
}

TEST_F(ServerMembersTest, TheExtraTextsAreTheHostsAndNoFields) {
    ASSERT_EQ(host().put(u"ExtParam1", Arg(u"第一")), S_OK);
    ASSERT_EQ(host().put(u"ExtParam2", Arg(u"\u0915")), S_OK);
    EXPECT_EQ(packet().ExtParam1, u"第一");
    // Wide texts: nothing is lost.
    EXPECT_EQ(host().text(u"ExtParam2", {}, DISPATCH_PROPERTYGET), u"\u0915");
    EXPECT_TRUE(packet().GetMsgLines().empty());
}

TEST_F(ServerMembersTest, WebSendMessageSetsItsFieldsInTheServersOrder) {
    struct Case {
        std::u16string fileType;
        std::vector<std::string> fields;
    } const cases[] = {
        {u"pdf", {"VORDEX", "OPTION", "FILETYPE", "USERNAME", "RECORDID"}},
        // Without a file type there is no such field.
        {u"", {"VORDEX", "OPTION", "USERNAME", "RECORDID"}},
    };
    for (const Case& c : cases) {
        answer(u"WebClearMessage", {});
        ASSERT_EQ(host().put(u"FileType", Arg(c.fileType)), S_OK);
        ASSERT_EQ(host().put(u"UserName", Arg(u"张三")), S_OK);
        ASSERT_EQ(host().put(u"RecordID", Arg(u"R-1")), S_OK);
        answer(u"WebSendMessage", {});
        EXPECT_EQ(fieldNames(), c.fields);
        EXPECT_EQ(packet().GetMsgByName("OPTION"), "SENDMESSAGE");
        EXPECT_EQ(packet().GetMsgByName("USERNAME"), "\xD5\xC5\xC8\xFD");
    }
}

TEST_F(ServerMembersTest, WebSendMessagePostsItsFieldsInTheServersOrder) {
    test::DocServer server;
    ASSERT_TRUE(server.running());
    ASSERT_EQ(host().put(u"WebUrl", Arg(ResUtf8ToWide(server.url()))), S_OK);
    ASSERT_EQ(host().put(u"FileType", Arg(u"pdf")), S_OK);
    ASSERT_EQ(host().put(u"UserName", Arg(u"张三")), S_OK);
    ASSERT_EQ(host().put(u"RecordID", Arg(u"R-1")), S_OK);
    ASSERT_EQ(answer(u"WebSetMsgByName", {u"NOTE", u"first"}), 1);
    const std::int32_t sent = answer(u"WebSendMessage", {});
    const auto requests = test::parseLog(server.log());
    EXPECT_EQ(sent, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].problems.empty());
    std::vector<std::pair<std::string, std::string>> want = {{"NOTE", "first"},
                                                             {"VORDEX", "VORDEX"},
                                                             {"OPTION", "SENDMESSAGE"},
                                                             {"FILETYPE", "pdf"},
                                                             {"USERNAME", "\xD5\xC5\xC8\xFD"},
                                                             {"RECORDID", "R-1"}};
    EXPECT_EQ(requests[0].fields, want);
    // The reply stays in the packet.
    EXPECT_EQ(host().text(u"WebGetMsgByName", {u"NOTE"}), u"first");
}

}  // namespace
}  // namespace quillon
