// The main window's exchanges with the document server, against the scripted
// server's store mode on 127.0.0.1: the fields sent, in their order and in
// the system code page; the document that opens and what the host hears of
// it; the whole document saved back (checked with qpdf and pdfinfo); the
// refusals, which send nothing; failures of the server and of the transport;
// and, on every path, a private temporary folder left as it was found.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/net/CDBpacket.h"
#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "platform/Folders.h"
#include "platform/com/Variant.h"
#include "seals/TSignature.h"
#include "server/DocServer.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/RecordingEvents.h"
#include "ui/MainWindowFixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The host's texts as they travel: in the system code page (GBK).
constexpr char16_t kUser[] = u"张三";
const std::string kUserGbk = "\xd5\xc5\xc8\xfd";
constexpr char16_t kFile[] = u"合同.pdf";
const std::string kFileGbk = "\xba\xcf\xcd\xac.pdf";

class TfrmMainServerTest : public test::MainWindowFixture {
  protected:
    TfrmMainServerTest()
        : MainWindowFixture(900, 700), runtime_("XDG_RUNTIME_DIR", run_.path().string()) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        window_.SetEvents(&events_);
    }

    // Starts the store server, with documents "RECORDID=FILE", and sends the
    // window's exchanges there.
    void serve(const std::vector<std::string>& seeds = {}) {
        std::vector<std::string> args = {"--store"};
        for (const std::string& seed : seeds) {
            args.push_back("--seed");
            args.push_back(seed);
        }
        server_.emplace(args);
        ASSERT_TRUE(server_->running());
        window_.GetPacket().SetWebUrl(ResUtf8ToWide(server_->url()));
    }
    std::vector<test::LoggedRequest> requests() const { return test::parseLog(server_->log()); }
    static std::set<std::string> temporaries() {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(privateTempFolder(), ec))
            names.insert(e.path().filename().string());
        return names;
    }
    std::vector<std::string> statuses() const { return events_.callsOf("OnStatus"); }
    static std::string status(int number) { return "OnStatus " + text(number); }
    static std::u16string wide(const fs::path& p) { return ResUtf8ToWide(p.string()); }
    void openLocal(const fs::path& file) { ASSERT_TRUE(window_.OpenFile(wide(file), u"")); }
    // The name the seal object gives the document: the first argument of
    // its print-before event.
    std::u16string sealDocumentName() {
        Variant name, first, second;
        VARIANT args[3];
        for (VARIANT* v : {&args[0], &args[1], &args[2]}) v->vt = VT_BYREF | VT_VARIANT;
        args[0].pvarVal = &name;
        args[1].pvarVal = &first;
        args[2].pvarVal = &second;
        window_.GetSignature()->DocumentPrintBefore(&args[0], &args[1], &args[2]);
        return std::u16string(VariantText(&name));
    }
    // Three pages padded so that the window writes them in exactly `bytes`
    // bytes. The writer adds an update of its own, whose size depends on the
    // file's; a first save shows it, and the padding makes up the difference.
    fs::path writtenAs(long bytes) {
        const fs::path file = dir_ / ("padded-" + std::to_string(bytes) + ".pdf");
        const fs::path probe = dir_ / "probe.pdf";
        long fill = bytes - 2000;
        for (int attempt = 0; attempt < 3 && fill > 0; ++attempt) {
            test::writeFile(file, test::wordsPdf(test::threeWordsPages(),
                                                 "/Filler (" + std::string(fill, 'x') + ")"));
            openLocal(file);
            EXPECT_TRUE(window_.SaveFile(wide(probe), u""));
            const long written = static_cast<long>(fs::file_size(probe));
            if (written == bytes) {
                openLocal(file);
                return file;
            }
            fill += bytes - written;
        }
        ADD_FAILURE() << "no padding writes " << bytes << " bytes";
        return file;
    }

    test::TempDir run_;
    test::ScopedEnv runtime_;
    test::RecordingEvents events_;
    std::optional<test::DocServer> server_;
};

TEST_F(TfrmMainServerTest, WebOpenOpensTheRecordsDocumentUnderTheHostsName) {
    serve({"R1=" + path_.string()});
    window_.host().RecordID = u"R1";
    window_.host().UserName = kUser;
    window_.host().FileName = kFile;
    const std::set<std::string> before = temporaries();
    ASSERT_TRUE(window_.WebOpen());
    EXPECT_EQ(window_.GetPageCount(), std::stoi(test::pdfinfoField(path_, "Pages")));
    EXPECT_EQ(events_.callsOf("OnOpen"), std::vector<std::string>{"OnOpen"});
    ASSERT_FALSE(events_.callsOf("OnPageNoChange").empty());
    EXPECT_EQ(events_.callsOf("OnPageNoChange").front(), "OnPageNoChange 1");
    EXPECT_EQ(window_.GetLocalFileName(), kFile);
    EXPECT_EQ(sealDocumentName(), kFile);
    EXPECT_EQ(window_.GetPacket().GetBodySize(), 0u);
    EXPECT_EQ(temporaries(), before);

    const std::vector<test::LoggedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fields, (Fields{{"VORDEX", "VORDEX"},
                                      {"OPTION", "LOADFILE"},
                                      {"USERNAME", kUserGbk},
                                      {"RECORDID", "R1"},
                                      {"FILENAME", kFileGbk},
                                      {"EXTPARAM", ""}}));
    EXPECT_EQ(sent[0].bodyLength, 0u);
}

TEST_F(TfrmMainServerTest, WhatComesBackDecidesWhetherTheOpenDocumentStays) {
    const fs::path bad = dir_ / "bad.pdf";
    test::writeFile(bad, "%PDF-1.4\nnothing here\n");
    serve({"BAD=" + bad.string()});
    const test::ClosedPort closed;
    struct Case {
        const char* name;
        std::u16string record;
        bool listening;
        bool result;
        std::vector<std::string> statuses;
    } const cases[] = {
        // The server keeps no document for the record: nothing to open.
        {"nothing stored", u"R9", true, true, {}},
        {"no document", u"BAD", true, false, {status(173)}},
        // The server's own refusal, in its words.
        {"refused by the server", u"", true, false, {"OnStatus no record id"}},
        {"nobody listening",
         u"R9",
         false,
         false,
         {status(kTextServerExchangeFailed) + " (the server refused the connection)"}},
    };
    openLocal(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.GetPacket().SetWebUrl(ResUtf8ToWide(c.listening ? server_->url() : closed.url()));
        window_.host().RecordID = c.record;
        events_.calls.clear();
        const std::set<std::string> before = temporaries();
        EXPECT_EQ(window_.WebOpen(), c.result);
        EXPECT_EQ(events_.calls, c.statuses);
        EXPECT_EQ(window_.GetLocalFileName(), wide(path_));
        EXPECT_EQ(window_.GetPacket().GetBodySize(), 0u);
        EXPECT_EQ(temporaries(), before);
    }
}

TEST_F(TfrmMainServerTest, WebSaveSendsTheWholeEditedDocument) {
    serve({"R1=" + path_.string()});
    window_.host().RecordID = u"R1";
    ASSERT_TRUE(window_.WebOpen());
    ASSERT_TRUE(window_.GetWindowInfo()->getDoc()->getDocInfo()->setString("Title", u"Sent back"));
    events_.calls.clear();
    const std::set<std::string> before = temporaries();
    EXPECT_TRUE(window_.WebSave());
    EXPECT_EQ(statuses(), std::vector<std::string>{});
    EXPECT_EQ(temporaries(), before);
    EXPECT_EQ(window_.GetPacket().GetBodySize(), 0u);

    // Saved as every save is: the document as it came, then the update.
    const std::optional<std::string> stored = server_->stored("R1");
    ASSERT_TRUE(stored);
    const std::string original = test::readFile(path_);
    ASSERT_GT(stored->size(), original.size());
    EXPECT_EQ(stored->substr(0, original.size()), original);
    const fs::path copy = dir_ / "stored.pdf";
    test::writeFile(copy, *stored);
    EXPECT_TRUE(test::qpdfChecksClean(copy));
    EXPECT_EQ(test::pdfinfoField(copy, "Title"), "Sent back");
    const std::vector<test::LoggedRequest> sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].bodyLength, stored->size());

    // The temporary file the document was written to is gone: the document
    // has no local file now, and sending or saving it again still writes it
    // whole with its edits.
    EXPECT_EQ(window_.GetLocalFileName(), u"");
    EXPECT_TRUE(window_.WebSave());
    const std::optional<std::string> again = server_->stored("R1");
    ASSERT_TRUE(again);
    test::writeFile(copy, *again);
    EXPECT_TRUE(test::qpdfChecksClean(copy));
    EXPECT_EQ(test::pdfinfoField(copy, "Title"), "Sent back");
    const fs::path local = dir_ / "local.pdf";
    ASSERT_TRUE(window_.SaveFile(wide(local), u""));
    EXPECT_TRUE(test::qpdfChecksClean(local));
    EXPECT_EQ(test::pdfinfoField(local, "Title"), "Sent back");
}

// A document opened from a local file and sent to the server keeps its own
// name: a local save then writes that file, with its edits, and no save as
// is asked for.
TEST_F(TfrmMainServerTest, WebSaveKeepsTheLocalFilesName) {
    serve();
    const fs::path local = dir_ / "mine.pdf";
    fs::copy_file(path_, local);
    openLocal(local);
    window_.host().RecordID = u"R3";
    ASSERT_TRUE(window_.GetWindowInfo()->getDoc()->getDocInfo()->setString("Title", u"Kept"));
    ASSERT_TRUE(window_.WebSave());
    EXPECT_EQ(window_.GetLocalFileName(), wide(local));
    ASSERT_TRUE(window_.SaveLocal());
    EXPECT_TRUE(seam_.questionsOf(ScriptedUiSeam::Kind::SaveFile).empty());
    EXPECT_TRUE(test::qpdfChecksClean(local));
    EXPECT_EQ(test::pdfinfoField(local, "Title"), "Kept");
    EXPECT_EQ(window_.GetLocalFileName(), wide(local));
}

// A reply that is no packet is the server's own page: the person is asked
// whether to see it, and sees its text (never its markup) only after a yes.
TEST_F(TfrmMainServerTest, AServersErrorPageIsOfferedAsText) {
    server_.emplace(std::vector<std::string>{"--reply", "http500"});
    ASSERT_TRUE(server_->running());
    window_.GetPacket().SetWebUrl(ResUtf8ToWide(server_->url()));
    window_.host().RecordID = u"R1";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        seam_.clear();
        seam_.queueMessageBoxAnswer(yes ? UiSeam::kAnswerYes : UiSeam::kAnswerNo);
        EXPECT_FALSE(window_.WebOpen());
        // The question, the page after a yes, and the failure as before.
        const std::vector<std::string> shown = boxes();
        ASSERT_EQ(shown.size(), yes ? 3u : 2u);
        const std::string ask = text(283);
        EXPECT_EQ(shown[0].substr(0, ask.find("%s")), ask.substr(0, ask.find("%s")));
        EXPECT_NE(shown[0].find(server_->url()), std::string::npos);
        EXPECT_EQ(shown.back(), text(kTextServerHttpFailed));
        if (yes) {
            EXPECT_NE(shown[1].find("数据库连接失败 & retry <later>"), std::string::npos);
            EXPECT_EQ(shown[1].find("<html>"), std::string::npos);
            EXPECT_EQ(shown[1].find("internal note"), std::string::npos);
        }
    }
}

TEST_F(TfrmMainServerTest, TheSavedFieldsFollowTheHostsRecord) {
    serve();
    openLocal(path_);
    window_.host().RecordID = u"R7";
    struct Case {
        const char* name;
        std::u16string fileName, userName;
        std::string fileType;
        std::optional<std::string> extParam;  // set by the host first
        Fields sent;
        std::u16string fileNameAfter;
    } const cases[] = {
        {"file name from the record, no type",
         u"",
         u"",
         "",
         std::nullopt,
         {{"VORDEX", "VORDEX"},
          {"OPTION", "SAVEFILE"},
          {"USERNAME", ""},
          {"RECORDID", "R7"},
          {"FILENAME", "R7"},
          {"EXTPARAM", ""}},
         u"R7"},
        // The host's EXTPARAM keeps its place and its value.
        {"everything the host set",
         kFile,
         kUser,
         "pdf",
         "ext",
         {{"EXTPARAM", "ext"},
          {"VORDEX", "VORDEX"},
          {"OPTION", "SAVEFILE"},
          {"FILETYPE", "pdf"},
          {"USERNAME", kUserGbk},
          {"RECORDID", "R7"},
          {"FILENAME", kFileGbk}},
         kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.GetPacket().ClearMsg();
        if (c.extParam) window_.GetPacket().SetMsgByName("EXTPARAM", *c.extParam);
        window_.host().FileName = c.fileName;
        window_.host().UserName = c.userName;
        window_.host().FileType = c.fileType;
        ASSERT_TRUE(window_.WebSave());
        EXPECT_EQ(requests().back().fields, c.sent);
        EXPECT_EQ(window_.host().FileName, c.fileNameAfter);
    }
    // A type sent before stays in the packet when the host empties it.
    window_.host().FileType.clear();
    ASSERT_TRUE(window_.WebSave());
    const Fields last = requests().back().fields;
    EXPECT_NE(
        std::find(last.begin(), last.end(), std::pair<std::string, std::string>("FILETYPE", "pdf")),
        last.end());
}

TEST_F(TfrmMainServerTest, RefusedSavesSendNothingAndLeaveNoFile) {
    serve();
    // Written, the document takes more than 2 KB.
    const fs::path file = dir_ / "large.pdf";
    test::writeFile(
        file, test::wordsPdf(test::threeWordsPages(), "/Filler (" + std::string(4096, 'x') + ")"));
    std::unique_ptr<test::FileSizeLimit> limit;
    struct Case {
        const char* name;
        bool (TfrmMain::*exchange)();
        std::function<void()> arrange;
        std::vector<int> texts;  // shown, in order
    } const cases[] = {
        {"no document",
         &TfrmMain::WebSave,
         [&] { window_.CloseDocument(); },
         {DocumentSession::kTextServerNoDoc}},
        {"no accessory document",
         &TfrmMain::WebSaveAccessory,
         [] {},
         {DocumentSession::kTextServerNoDoc}},
        {"no save right",
         &TfrmMain::WebSave,
         [&] { window_.SetSaveRight(false); },
         {DocumentSession::kTextServerSaveRight}},
        {"no record",
         &TfrmMain::WebSave,
         [&] { window_.host().RecordID.clear(); },
         {DocumentSession::kTextServerNoRecord}},
        // The file cannot grow past 1 KB: the engine's text, then the refusal.
        {"not written",
         &TfrmMain::WebSave,
         [&] {
             limit = std::make_unique<test::FileSizeLimit>(1024);
             ASSERT_TRUE(limit->ok());
         },
         {172, DocumentSession::kTextServerWriteFailed}},
        {"too large",
         &TfrmMain::WebSave,
         [&] { window_.host().MaxFileSize = 1; },
         {DocumentSession::kTextServerTooLarge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openLocal(file);
        window_.SetSaveRight(true);
        window_.host().RecordID = u"R1";
        window_.host().MaxFileSize = 0;
        const std::set<std::string> before = temporaries();
        events_.calls.clear();
        c.arrange();
        const bool result = (window_.*c.exchange)();
        limit.reset();
        EXPECT_FALSE(result);
        std::vector<std::string> expected;
        for (int t : c.texts) expected.push_back(status(t));
        EXPECT_EQ(statuses(), expected);
        EXPECT_EQ(temporaries(), before);
        EXPECT_EQ(window_.GetPacket().GetBodySize(), 0u);
    }
    EXPECT_EQ(requests().size(), 0u);
}

TEST_F(TfrmMainServerTest, TheSizeLimitHoldsAtItsBoundary) {
    serve();
    window_.host().RecordID = u"R1";
    window_.host().MaxFileSize = 100;
    // 102,500 bytes are 100 KB as the limit counts, 103,424 are 101.
    for (const auto& [bytes, taken] : {std::pair{102500L, true}, std::pair{103424L, false}}) {
        SCOPED_TRACE(bytes);
        const fs::path file = writtenAs(bytes);
        const size_t sentBefore = requests().size();
        events_.calls.clear();
        EXPECT_EQ(window_.WebSave(), taken);
        if (taken) {
            EXPECT_EQ(statuses(), std::vector<std::string>{});
            ASSERT_EQ(requests().size(), sentBefore + 1);
            EXPECT_EQ(requests().back().bodyLength, static_cast<size_t>(bytes));
        } else {
            EXPECT_EQ(statuses(),
                      std::vector<std::string>{status(DocumentSession::kTextServerTooLarge)});
            EXPECT_EQ(requests().size(), sentBefore);
        }
    }
}

// The exchange's failure, with the transport's reason: a server that is down
// reads differently from one that stalls (tests/server/hostileserver.py).
TEST_F(TfrmMainServerTest, AFailedSendShowsTheTransportsText) {
    const test::ClosedPort closed;
    test::DocServer trickling("hostileserver.py", {"--mode", "trickle"});
    ASSERT_TRUE(trickling.running());
    const struct {
        std::string url;
        const char* reason;
    } cases[] = {
        {closed.url(), "the server refused the connection"},
        {trickling.url(),
         "the exchange with the server stalled: less than 100 bytes a second "
         "for 2 seconds"},
    };
    openLocal(path_);
    window_.host().RecordID = u"R1";
    HttpOptions& limits = window_.GetPacket().Http;
    limits.lowSpeedBytesPerSecond = 100;
    limits.lowSpeedSeconds = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        window_.GetPacket().SetWebUrl(ResUtf8ToWide(c.url));
        const std::set<std::string> before = temporaries();
        events_.calls.clear();
        seam_.clear();
        EXPECT_FALSE(window_.WebSave());
        const std::string shown = text(kTextServerExchangeFailed) + " (" + c.reason + ")";
        EXPECT_EQ(statuses(), std::vector<std::string>{"OnStatus " + shown});
        EXPECT_EQ(boxes(), std::vector<std::string>{shown});
        EXPECT_EQ(test::u8(window_.Status()), shown);
        EXPECT_EQ(temporaries(), before);
        EXPECT_EQ(window_.GetPacket().GetBodySize(), 0u);
    }
}

TEST_F(TfrmMainServerTest, EveryOpenTakesTheDocumentsExtraParameters) {
    // GBK bytes in the catalog's strings, as the server writes them.
    const fs::path with = dir_ / "with.pdf";
    test::writeFile(
        with, test::wordsPdf(test::threeWordsPages(), "/ExtParam1 <bacfcdac> /ExtParam2 (second)"));
    serve({"W=" + with.string(), "P=" + path_.string()});
    struct Case {
        const char* name;
        std::function<bool()> open;
        std::u16string first, second;
    } const cases[] = {
        {"from a file", [&] { return window_.OpenFile(wide(with), u""); }, u"合同", u"second"},
        {"a document without them", [&] { return window_.OpenFile(wide(path_), u""); }, u"", u""},
        {"from the server",
         [&] {
             window_.host().RecordID = u"W";
             return window_.WebOpen();
         },
         u"合同", u"second"},
        {"from the server, without them",
         [&] {
             window_.host().RecordID = u"P";
             return window_.WebOpen();
         },
         u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.open());
        EXPECT_EQ(window_.GetPacket().ExtParam1, c.first);
        EXPECT_EQ(window_.GetPacket().ExtParam2, c.second);
    }
}

}  // namespace
}  // namespace quillon
