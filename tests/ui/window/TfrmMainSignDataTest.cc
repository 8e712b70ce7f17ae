// The main window's seal data exchange against the scripted server's store
// mode, which decodes what it is sent with code of its own and logs each
// seal it read: the seals placed (under AP and under KZP) reach the server
// as they are in the document, go only once, and come back into a fresh
// copy of the document as the same seals, numbered after the seals the copy
// has; a reply with any unusable piece writes nothing at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/crypto/Base64.h"
#include "core/crypto/Rc4.h"
#include "core/net/CDBpacket.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "platform/HttpClient.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealKeyFixture.h"
#include "seals/TSignature.h"
#include "seals/fingerprint/Fingerprint.h"
#include "seals/record/SealInfo.h"
#include "server/DocServer.h"
#include "support/Oracles.h"
#include "ui/MainWindowFixture.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::kSealPin;
using test::makeTestKey;

constexpr char kSealDataAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@*-";

// What the server read of one seal ("sealdata name=value ...").
using Logged = std::map<std::string, std::string>;

std::vector<Logged> loggedSeals(const std::string& log) {
    std::vector<Logged> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("sealdata ", 0) != 0) continue;
        Logged seal;
        std::istringstream words(line.substr(9));
        for (std::string word; words >> word;) {
            const size_t eq = word.find('=');
            seal[word.substr(0, eq)] = word.substr(eq + 1);
        }
        out.push_back(seal);
    }
    return out;
}

std::string general(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// A seal data text taken apart and put together again with another key,
// for the replies the tests spoil.
std::string rc4(std::string text, const std::string& key) {
    Rc4State s;
    rc4Init(&s, reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
    for (char& c : text) c = static_cast<char>(rc4CryptByte(&s, static_cast<unsigned char>(c)));
    return text;
}
std::string openText(const std::string& text, const std::string& key = "Quillon-SealData") {
    return rc4(DecodeBase64(text, kSealDataAlphabet), key);
}
std::string sealText(const std::string& xml, const std::string& key = "Quillon-SealData") {
    return EncodeBase64(rc4(xml, key), kSealDataAlphabet);
}
// The xml with the text of the first element `name` replaced.
std::string withElement(const std::string& xml, const std::string& name, const std::string& text) {
    const size_t from = xml.find("<" + name + ">") + name.size() + 2;
    const size_t to = xml.find("</" + name + ">", from);
    return xml.substr(0, from) + text + xml.substr(to);
}
std::string insertedAfter(const std::string& xml, const std::string& mark,
                          const std::string& text) {
    const size_t at = xml.find(mark) + mark.size();
    return xml.substr(0, at) + text + xml.substr(at);
}
std::string withoutElement(const std::string& xml, const std::string& name) {
    const size_t from = xml.find("<" + name + ">");
    const size_t to = xml.find("</" + name + ">", from) + name.size() + 3;
    return xml.substr(0, from) + xml.substr(to);
}

class TfrmMainSignDataTest : public test::MainWindowFixture {
  protected:
    TfrmMainSignDataTest()
        : MainWindowFixture(900, 700), runtime_("XDG_RUNTIME_DIR", run_.path().string()) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        makeTestKey(fs::path(dataFolder()) / "SealKey", kSealPin, {"Official", "Contract"});
        for (TfrmMain* w : {&window_, &copy_}) {
            std::vector<KeySealEntry> list;
            ASSERT_EQ(w->GetSignature()->ListKeySeals(list, 0), 0);
            ASSERT_EQ(list.size(), 2u);
        }
        ASSERT_TRUE(window_.OpenFile(wide(path_), u""));
    }

    static std::u16string wide(const fs::path& p) { return ResUtf8ToWide(p.string()); }
    // Starts the store server with more options and sends the windows'
    // exchanges for record R1 there.
    void serve(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "--store");
        server_.emplace(args);
        ASSERT_TRUE(server_->running());
        for (TfrmMain* w : {&window_, &copy_}) {
            w->GetPacket().SetWebUrl(ResUtf8ToWide(server_->url()));
            w->host().RecordID = u"R1";
        }
    }
    size_t requestCount() const { return test::parseLog(server_->log()).size(); }
    // The seal data texts the server keeps for the record, joined by ";".
    std::string keptTexts(const std::string& record) const {
        std::string path = "/signatures/";
        static const char digits[] = "0123456789abcdef";
        for (unsigned char c : record) path = path + digits[c >> 4] + digits[c & 15];
        const HttpResult r =
            HttpClient().get("http://127.0.0.1:" + std::to_string(server_->port()) + path);
        return r.outcome == HttpResult::Outcome::Answered && r.status == 200 ? r.body : "";
    }

    static PDFDoc* docOf(TfrmMain& w) { return w.GetWindowInfo()->getDoc(); }
    // Seal `choice` of the key placed on page `page` of window w at (x, y),
    // with the white-background option as given; its annotation.
    static Annot* place(TfrmMain& w, int choice, int page, double x, double y, bool white) {
        TSignature* s = w.GetSignature();
        TSignature::Options options = s->options();
        options.WhiteBackgroup = white ? 1 : 0;
        s->SetOptions(options);
        PDFDoc* doc = docOf(w);
        EXPECT_EQ(s->PrepareSeal(doc, choice, 0, {}, 0, Utf8ToWide(kSealPin)), 0);
        EXPECT_EQ(s->PlaceSeal(doc, page, 0, 0, x, y), 0);
        Annots* list = doc->getPage(page)->getAnnots();
        return list->getAnnot(list->getNumAnnots() - 1);
    }
    static int annotCount(TfrmMain& w) {
        int n = 0;
        for (int p = 1; p <= docOf(w)->getNumPages(); ++p)
            n += docOf(w)->getPage(p)->getAnnots()->getNumAnnots();
        return n;
    }
    // Each seal of the window's seal list: its list text, page, rectangle
    // and record as the document holds it.
    static std::vector<std::string> sealsOf(TfrmMain& w) {
        TSignature* s = w.GetSignature();
        PDFDoc* doc = docOf(w);
        s->RefreshSealList(doc, true);
        std::vector<std::string> out;
        for (size_t i = 0; i < s->sealList().size(); ++i) {
            Annot* a = s->SealListAnnot(doc, i);
            if (!a || !s->ReadSealInfo(doc, a, false)) {
                out.push_back("unreadable");
                continue;
            }
            double x1, y1, x2, y2;
            a->getRect(&x1, &y1, &x2, &y2);
            std::ostringstream seal;
            seal.precision(12);
            seal << test::u8(s->sealList()[i].text) << " page " << a->getPageNum() << " rect " << x1
                 << " " << y1 << " " << x2 << " " << y2 << " record "
                 << s->record().ComposeBaseInfo();
            out.push_back(seal.str());
        }
        return out;
    }

    test::TempDir run_;
    test::ScopedEnv runtime_;
    std::optional<test::DocServer> server_;
    // The window the seal data comes back into.
    TfrmMain copy_;
};

TEST_F(TfrmMainSignDataTest, PlacedSealsGoToTheServerOnceAndComeBackIntoAFreshCopy) {
    serve();
    // A seal protects pages by their IDs, which placing the first seal gives
    // a document that has none: the copy kept elsewhere is the document as
    // it was before sealing, IDs and all.
    NamePages(docOf(window_));
    const fs::path base = dir_ / "base.pdf";
    ASSERT_TRUE(window_.SaveFile(wide(base), u""));
    ASSERT_TRUE(window_.OpenFile(wide(base), u""));
    // The record id travels in the system code page, as in every exchange.
    window_.host().RecordID = copy_.host().RecordID = u"合同";
    Annot* plain = place(window_, 0, 1, 200, 300, false);
    const int plainWidth = window_.GetSignature()->record().actWidth;
    const int plainHeight = window_.GetSignature()->record().actHeight;
    Annot* white = place(window_, 1, 3, 150.5, 400.25, true);
    ASSERT_TRUE(white->getDict()->dictHasKey("KZP"));
    ASSERT_FALSE(white->getDict()->dictHasKey("AP"));

    ASSERT_TRUE(window_.SaveSignData());
    EXPECT_TRUE(window_.GetSignature()->placedSeals().empty());
    EXPECT_EQ(window_.GetPacket().GetBodySize(), 0u);
    const std::vector<test::LoggedRequest> sent = test::parseLog(server_->log());
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].fields.size(), 4u);
    EXPECT_EQ(sent[0].fields[0], (std::pair<std::string, std::string>{"VORDEX", "VORDEX"}));
    EXPECT_EQ(sent[0].fields[1], (std::pair<std::string, std::string>{"OPTION", "SAVESIGNATURE"}));
    EXPECT_EQ(sent[0].fields[2],
              (std::pair<std::string, std::string>{"RecordID", "\xba\xcf\xcd\xac"}));
    EXPECT_EQ(sent[0].fields[3].first, "Signature");

    // What the server read, with its own decoder, is the two seals as the
    // document holds them, in the order they were placed.
    const std::vector<Logged> logged = loggedSeals(server_->log());
    ASSERT_EQ(logged.size(), 2u);
    const Annot* placed[] = {plain, white};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        double x1, y1, x2, y2;
        placed[i]->getRect(&x1, &y1, &x2, &y2);
        EXPECT_EQ(logged[i].at("page"), i == 0 ? "1" : "3");
        // Numbers travel in C's general format with 15 significant digits.
        EXPECT_EQ(logged[i].at("left"), general(x1));
        EXPECT_EQ(logged[i].at("top"), general(y1));
        EXPECT_EQ(logged[i].at("right"), general(x2));
        EXPECT_EQ(logged[i].at("bottom"), general(y2));
        const int w = std::stoi(logged[i].at("width")), h = std::stoi(logged[i].at("height"));
        EXPECT_GT(w, 0);
        EXPECT_EQ(std::stoi(logged[i].at("icon-inflated")), w * h * 3);
        EXPECT_EQ(logged[i].at("proversion"), "10");
        EXPECT_GT(std::stoi(logged[i].at("basinfo-len")), 0);
        EXPECT_EQ(logged[i].at("certsignmsg-len"), "0");
    }
    EXPECT_EQ(std::stoi(logged[0].at("width")), plainWidth);
    EXPECT_EQ(std::stoi(logged[0].at("height")), plainHeight);

    // Sent once: a second save has nothing to send and sends nothing.
    EXPECT_FALSE(window_.SaveSignData());
    EXPECT_EQ(requestCount(), 1u);

    // A fresh copy of the document, in another window, takes the seals back.
    const fs::path fresh = dir_ / "fresh.pdf";
    fs::copy_file(base, fresh);
    ASSERT_TRUE(copy_.OpenFile(wide(fresh), u""));
    ASSERT_TRUE(copy_.LoadSignData());
    EXPECT_EQ(requestCount(), 2u);
    EXPECT_EQ(copy_.GetPacket().GetBodySize(), 0u);
    const std::vector<std::string> original = sealsOf(window_);
    ASSERT_EQ(original.size(), 2u);
    EXPECT_EQ(sealsOf(copy_), original);
    // Loaded seals are not placed ones: nothing of them goes back.
    EXPECT_FALSE(copy_.SaveSignData());
    EXPECT_EQ(requestCount(), 2u);

    const fs::path saved = dir_ / "loaded.pdf";
    ASSERT_TRUE(copy_.SaveFile(wide(saved), u""));
    EXPECT_TRUE(test::qpdfChecksClean(saved));
    EXPECT_EQ(test::pdfinfoField(saved, "Pages"), "3");
}

TEST_F(TfrmMainSignDataTest, EachSavedPieceComesBackNumberedAfterTheCopysOwnSeals) {
    serve();
    place(window_, 0, 1, 200, 300, false);
    ASSERT_TRUE(window_.SaveSignData());
    place(window_, 1, 2, 250, 350, false);
    ASSERT_TRUE(window_.SaveSignData());
    const std::string kept = keptTexts("R1");
    ASSERT_EQ(std::count(kept.begin(), kept.end(), ';'), 1);

    const fs::path fresh = dir_ / "fresh.pdf";
    fs::copy_file(path_, fresh);
    ASSERT_TRUE(copy_.OpenFile(wide(fresh), u""));
    place(copy_, 1, 3, 100, 100, false);
    ASSERT_TRUE(copy_.LoadSignData());
    TSignature* s = copy_.GetSignature();
    EXPECT_EQ(s->docCounters().sealNum, 3);
    const std::vector<std::string> seals = sealsOf(copy_);
    ASSERT_EQ(seals.size(), 3u);
    // The copy's own seal keeps 0; the loaded ones take 1 and 2, in the
    // order they were saved, whatever number their records held.
    EXPECT_EQ(seals[0].rfind("#0 ", 0), 0u) << seals[0];
    EXPECT_NE(seals[0].find(" page 3 "), std::string::npos) << seals[0];
    EXPECT_EQ(seals[1].rfind("#1 ", 0), 0u) << seals[1];
    EXPECT_NE(seals[1].find(" page 1 "), std::string::npos) << seals[1];
    EXPECT_EQ(seals[2].rfind("#2 ", 0), 0u) << seals[2];
    EXPECT_NE(seals[2].find(" page 2 "), std::string::npos) << seals[2];
    for (size_t i = 0; i < seals.size(); ++i) {
        s->ReadSealInfo(docOf(copy_), s->SealListAnnot(docOf(copy_), i), false);
        EXPECT_EQ(s->record().sealIndex, static_cast<int>(i));
    }
}

TEST_F(TfrmMainSignDataTest, AReplyWithAnyUnusablePieceWritesNothing) {
    // A good piece, as the window saves it.
    {
        serve();
        place(window_, 0, 1, 200, 300, false);
        ASSERT_TRUE(window_.SaveSignData());
    }
    const std::string good = keptTexts("R1");
    ASSERT_FALSE(good.empty());
    const std::string xml = openText(good);
    ASSERT_NE(xml.find("<Item>"), std::string::npos);
    const int width = std::stoi(xml.substr(xml.find("<width>") + 7));

    const struct Case {
        const char* name;
        std::string reply;
        bool result;
        int seals;
    } cases[] = {
        {"the good piece alone", good, true, 1},
        {"two good pieces", good + ";" + good, true, 2},
        {"no seal data kept", "", true, 0},
        // An item without an element it needs is left out; the rest loads.
        {"an item without its icon", good + ";" + sealText(withoutElement(xml, "icon")), true, 1},
        {"not the alphabet", good + ";" + good.substr(0, good.size() - 4) + "+/==", false, 0},
        {"cut short", good + ";" + good.substr(0, good.size() - 3), false, 0},
        {"another key", good + ";" + sealText(xml, "Another-SealKey"), false, 0},
        {"no XML", good + ";" + sealText("<Signature><Item>"), false, 0},
        {"icon of another size",
         good + ";" + sealText(withElement(xml, "width", std::to_string(width + 1))), false, 0},
        {"icon not deflated",
         good + ";" + sealText(withElement(xml, "icon", EncodeBase64("plain bytes"))), false, 0},
        {"picture too wide", good + ";" + sealText(withElement(xml, "width", "5000")), false, 0},
        {"page beyond the document", good + ";" + sealText(withElement(xml, "page", "4")), false,
         0},
        {"page 0", good + ";" + sealText(withElement(xml, "page", "0")), false, 0},
        {"a number that is none", sealText(withElement(xml, "left", "12abc")) + ";" + good, false,
         0},
        {"a number not finite", good + ";" + sealText(withElement(xml, "top", "inf")), false, 0},
        {"no record", good + ";" + sealText(withElement(xml, "BaseInfo", "x")), false, 0},
        {"certificate not Base64",
         good + ";" + sealText(insertedAfter(xml, "</icon>", "<certContext>@@@@</certContext>")),
         false, 0},
    };
    std::vector<std::string> args;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const fs::path file = dir_ / ("reply-" + std::to_string(i) + ".txt");
        test::writeFile(file, cases[i].reply);
        if (!cases[i].reply.empty())
            args.push_back("--seed-seal"),
                args.push_back("C" + std::to_string(i) + "=" + file.string());
    }
    serve(args);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path fresh = dir_ / ("fresh-" + std::to_string(i) + ".pdf");
        fs::copy_file(path_, fresh);
        ASSERT_TRUE(copy_.OpenFile(wide(fresh), u""));
        const int annots = annotCount(copy_);
        copy_.host().RecordID = u"C" + Utf8ToWide(std::to_string(i));
        EXPECT_EQ(copy_.LoadSignData(), c.result);
        EXPECT_EQ(copy_.GetSignatureCount(), c.seals);
        EXPECT_EQ(annotCount(copy_), annots + c.seals);
        EXPECT_EQ(copy_.HasUnsavedEdits(), c.seals > 0);
        EXPECT_EQ(copy_.GetSignature()->docCounters().sealNum, c.seals);
    }
}

TEST_F(TfrmMainSignDataTest, NothingToSendOrNoKeyContactsNoServer) {
    serve();
    // No placed seal.
    EXPECT_FALSE(window_.SaveSignData());
    // No document.
    EXPECT_FALSE(copy_.SaveSignData());
    EXPECT_FALSE(copy_.LoadSignData());
    // An empty key would obscure nothing.
    place(window_, 0, 1, 200, 300, false);
    ASSERT_TRUE(ResSetSetting(TfrmMain::kSignDataKeySetting, u""));
    EXPECT_FALSE(window_.SaveSignData());
    EXPECT_FALSE(window_.LoadSignData());
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_EQ(window_.GetSignature()->placedSeals().size(), 1u);
}

TEST_F(TfrmMainSignDataTest, TheKeyIsTheSettingsAndARefusedSaveKeepsTheSeals) {
    // The server deciphers with another key than the window's: it cannot
    // read the text and refuses it, and the seal stays to be sent.
    serve({"--seal-key", "Shared-Key-2026-of-the-office"});
    place(window_, 0, 1, 200, 300, false);
    EXPECT_FALSE(window_.SaveSignData());
    EXPECT_EQ(window_.GetSignature()->placedSeals().size(), 1u);
    ASSERT_EQ(loggedSeals(server_->log()).size(), 0u);
    EXPECT_NE(server_->log().find("sealdata-bad"), std::string::npos);

    // With the key in the setting, both read it alike, every byte of it
    // (the key is longer than the default).
    ASSERT_TRUE(ResSetSetting(TfrmMain::kSignDataKeySetting, u"Shared-Key-2026-of-the-office"));
    ASSERT_TRUE(window_.SaveSignData());
    ASSERT_EQ(loggedSeals(server_->log()).size(), 1u);
    EXPECT_NE(
        openText(keptTexts("R1"), "Shared-Key-2026-of-the-office").find("<Item><page>1</page>"),
        std::string::npos);
}

}  // namespace
}  // namespace quillon
