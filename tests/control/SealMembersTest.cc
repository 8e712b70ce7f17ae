// The seal and rights members as a host calls them, on a real window with a
// real seal key: the answers without a document, the commands the dialog
// members run, the key's PIN and count, seals placed, moved, signed and
// deleted (checked through the members and, on the saved file, by the
// command-line tool's seal list), the document's permissions, the
// print-screen switch and the seal object's texts.

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "control/ControlFixture.h"
#include "document/Annot.h"
#include "document/WindowInfo.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/TSignature.h"
#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "ui/canvas/uCanvas.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::Arg;

constexpr const char16_t* kPin = u"246810";

class SealMembersTest : public test::ControlFixture {
  protected:
    void SetUp() override {
        ControlFixture::SetUp();
        fs::create_directories(run_);
        fs::permissions(run_, fs::perms::owner_all);
        QWidget* form = impl()->form();
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        pdf_ = dir_.path() / "words.pdf";
        test::writeFile(pdf_, test::wordsPdf(test::threeWordsPages()));
    }
    // A key of two seals with the PIN given, where the control looks for it.
    void useKey(const std::string& pin = "246810") {
        test::makeTestKey(dir_.path() / "key", pin, {"Official", "Contract"});
        ASSERT_EQ(host().put(u"SignatureFileName", Arg(wide(dir_.path() / "key"))), S_OK);
    }
    void open(const fs::path& path) {
        ASSERT_EQ(host().number(u"WebOpenLocalFile", {wide(path)}), 1);
        ASSERT_TRUE(window()->FirstCanvas()->waitRefreshen());
    }
    static std::u16string wide(const fs::path& path) { return ResUtf8ToWide(path.string()); }
    // A VARIANT_BOOL answer, 1 or 0.
    int yesNo(const char16_t* name, const std::vector<Arg>& args = {},
              std::uint16_t flags = DISPATCH_METHOD) {
        Variant r;
        EXPECT_EQ(host().invoke(name, flags, args, &r), S_OK) << test::u8(name);
        EXPECT_EQ(r.vt, VT_BOOL) << test::u8(name);
        return r.boolVal;
    }
    int getBool(const char16_t* name) { return yesNo(name, {}, DISPATCH_PROPERTYGET); }
    // The document's seal list as the command-line tool reads it from the
    // saved file: index, page, kind, name and the rest, one seal a row.
    std::vector<std::vector<std::string>> savedSeals() {
        const fs::path saved = dir_.path() / "saved.pdf";
        EXPECT_EQ(host().number(u"WebSaveLocalFile", {wide(saved)}), 1);
        const auto r = test::runCommand({test::toolPath(), "seal", "list", saved.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(r.out);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
            // Past the count and the heading, a seal a line.
            if (fields.size() >= 4 && !fields[0].empty() &&
                fields[0].find_first_not_of("0123456789") == std::string::npos)
                rows.push_back(fields);
        }
        return rows;
    }
    Annot* seal(size_t index) {
        return window()->GetSignature()->SealListAnnot(window()->GetWindowInfo()->getDoc(), index);
    }

    const fs::path run_ = dir_.path() / "run";
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", run_.string()};
    fs::path pdf_;
};

TEST_F(SealMembersTest, WithoutADocumentTheSealMembersAnswerWithoutWork) {
    useKey();
    struct Case {
        const char16_t* name;
        std::vector<Arg> args;
        std::int32_t expected;
    };
    const Case cases[] = {
        {u"SignatureCount", {}, 0},
        {u"CertificateSign", {0}, 29},
        {u"CertificateSign", {0, kPin}, 29},
        // An empty password answers 0 before the document is looked at.
        {u"DeleteSignature", {u""}, 0},
        {u"DeleteSignature", {kPin}, 29},
        {u"SeriesSignature", {1, 1, 0, kPin, 0, u"beta", u""}, -1},
        {u"CreateSignature", {0, kPin, 1, 0, u"beta", u""}, -1},
        {u"MoveSignature", {1, kPin, 0, u"beta"}, -1},
        // Nothing to write on, and nothing placed to send or to load into.
        {u"HandWriter", {0}, 0},
        {u"HandWriter", {1}, 0},
        {u"SaveSignData", {}, 0},
        {u"LoadSignData", {}, 0},
    };
    for (const Case& c : cases) {
        Variant r;
        VariantSetInt(&r, 7);
        EXPECT_EQ(host().call(c.name, c.args, &r), S_OK) << test::u8(c.name);
        EXPECT_EQ(r.vt, VT_I4);
        EXPECT_EQ(r.lVal, c.expected) << test::u8(c.name);
    }
    for (const char16_t* status : {u"PrintStatus", u"SaveStatus", u"EditStatus", u"CopyStatus"})
        EXPECT_EQ(getBool(status), 0) << test::u8(status);
    EXPECT_EQ(host().text(u"SignatureItem", {-1}),
              u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
}

TEST_F(SealMembersTest, TheDialogMembersRunTheirCommandAndAlwaysAnswerOne) {
    // The commands' own work is the window's: here each action only counts
    // its triggers.
    std::map<std::string, int> triggered;
    for (QAction* action : window()->actions().actions()) {
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered,
                         [&triggered, action] { ++triggered[action->objectName().toStdString()]; });
    }
    struct Case {
        const char16_t* member;
        std::vector<Arg> args;
        const char* action;  // null: none
    };
    const Case cases[] = {
        {u"ShowSignDlg", {}, "actSignStraddle"}, {u"ShowSignDlg", {0}, "actSignStraddle"},
        {u"ShowSignDlg", {1}, "actSignature"},   {u"ShowSignDlg", {2}, "actSignPostil"},
        {u"ShowSignDlg", {3}, "actSignWrite"},   {u"ShowSignDlg", {4}, "actSignLook"},
        {u"ShowSignDlg", {5}, "actSignBarcode"}, {u"ShowSignDlg", {6}, "actSignParam"},
        {u"ShowSignDlg", {7}, nullptr},          {u"ShowSignDlg", {9}, nullptr},
        {u"ShowSignDlg", {-1}, nullptr},         {u"ShowCheckDlg", {}, "actSignLook"},
        {u"ShowParamDlg", {}, "actSignParam"},
    };
    for (const Case& c : cases) {
        for (QAction* action : window()->actions().actions()) action->setEnabled(true);
        triggered.clear();
        EXPECT_EQ(host().number(c.member, c.args), 1) << test::u8(c.member);
        std::map<std::string, int> expected;
        if (c.action) expected[c.action] = 1;
        EXPECT_EQ(triggered, expected) << test::u8(c.member);
    }
}

TEST_F(SealMembersTest, ThePinIsCheckedByTheKeyAndTheKeyIsCounted) {
    useKey();
    EXPECT_EQ(host().number(u"GetKeyCount"), 1);
    EXPECT_EQ(yesNo(u"VerifyPin", {kPin}), 1);
    EXPECT_EQ(yesNo(u"VerifyPin", {u"135790"}), 0);
    EXPECT_EQ(yesNo(u"VerifyPin", {u""}), 0);
    EXPECT_EQ(host().number(u"HaveSignature", {}, DISPATCH_PROPERTYGET), 1);
    // A key folder with no key in it.
    ASSERT_EQ(host().put(u"SignatureFileName", Arg(wide(dir_.path() / "nowhere"))), S_OK);
    EXPECT_EQ(host().number(u"GetKeyCount"), 0);
    EXPECT_EQ(yesNo(u"VerifyPin", {kPin}), 0);
}

TEST_F(SealMembersTest, SeriesAndCreatePlaceSealsThatTheSavedFileHolds) {
    useKey();
    open(pdf_);
    EXPECT_EQ(host().number(u"SignatureCount"), 0);
    // Seal 1 of the key ("Contract") on the first "beta" of pages 1 to 3.
    EXPECT_EQ(host().number(u"SeriesSignature", {1, 3, 1, kPin, 0, u"beta", u""}), 0);
    // Seal 0 ("Official") on the first "beta" from page 2 on.
    EXPECT_EQ(host().number(u"CreateSignature", {0, kPin, 2, 0, u"beta", u""}), 0);
    EXPECT_EQ(host().number(u"SignatureCount"), 2);
    // A wrong password places nothing.
    EXPECT_NE(host().number(u"CreateSignature", {0, u"135790", 1, 0, u"beta", u""}), 0);
    EXPECT_EQ(host().number(u"SignatureCount"), 2);

    const std::u16string all = host().text(u"SignatureItem", {-1});
    EXPECT_NE(all.find(u"<Item-0>"), std::u16string::npos);
    EXPECT_NE(all.find(u"<Item-1>"), std::u16string::npos);
    const std::u16string second = host().text(u"SignatureItem", {1});
    EXPECT_EQ(second.find(u"<Item-0>"), std::u16string::npos);
    EXPECT_NE(second.find(u"<SignatureName>Official</SignatureName>"), std::u16string::npos);

    const auto rows = savedSeals();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "1");
    EXPECT_EQ(rows[0][3], "Contract");
    EXPECT_EQ(rows[1][1], "2");
    EXPECT_EQ(rows[1][3], "Official");

    // The newest goes with the password, one at a time; an empty one
    // removes nothing.
    EXPECT_EQ(host().number(u"DeleteSignature", {u""}), 0);
    EXPECT_EQ(host().number(u"SignatureCount"), 2);
    EXPECT_EQ(host().number(u"DeleteSignature", {kPin}), 0);
    EXPECT_EQ(host().number(u"SignatureCount"), 1);
    const auto left = savedSeals();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0][3], "Contract");
}

TEST_F(SealMembersTest, ASealPlacedAtAPointMovesToAnother) {
    useKey();
    open(pdf_);
    // Mode 1: the point in page space.
    ASSERT_EQ(host().number(u"SeriesSignature", {1, 1, 0, kPin, 1, u"150,200", u""}), 0);
    ASSERT_NE(seal(0), nullptr);
    double x1, y1, x2, y2;
    seal(0)->getRect(&x1, &y1, &x2, &y2);
    EXPECT_NEAR((x1 + x2) / 2, 150, 0.5);
    EXPECT_NEAR((y1 + y2) / 2, 200, 0.5);
    const double width = x2 - x1, height = y2 - y1;

    EXPECT_EQ(host().number(u"MoveSignature", {1, kPin, 1, u"100,120"}), 0);
    seal(0)->getRect(&x1, &y1, &x2, &y2);
    EXPECT_NEAR((x1 + x2) / 2, 100, 0.5);
    EXPECT_NEAR((y1 + y2) / 2, 120, 0.5);
    EXPECT_NEAR(x2 - x1, width, 0.01);
    EXPECT_NEAR(y2 - y1, height, 0.01);
    // Numbers count from 1: there is no seal 2.
    EXPECT_EQ(host().number(u"MoveSignature", {2, kPin, 1, u"100,120"}), 29);
    EXPECT_EQ(host().number(u"SignatureCount"), 1);
}

TEST_F(SealMembersTest, CertificateSignWithTheIndexAloneSignsWithThePinTextNull) {
    useKey();
    open(pdf_);
    ASSERT_EQ(host().number(u"SeriesSignature", {1, 1, 0, kPin, 0, u"beta", u""}), 0);
    EXPECT_EQ(host().number(u"CertificateSign", {5, kPin}), 29);
    // The index alone is the PIN text "NULL", which this key refuses as it
    // refuses that text given outright; the seal stays unsigned.
    const int alone = host().number(u"CertificateSign", {0});
    EXPECT_NE(alone, 0);
    EXPECT_EQ(host().number(u"CertificateSign", {0, u"NULL"}), alone);
    EXPECT_EQ(savedSeals().at(0).at(9), "unsigned");
    // The key's PIN signs it, once.
    EXPECT_EQ(host().number(u"CertificateSign", {0, kPin}), 0);
    EXPECT_EQ(host().number(u"CertificateSign", {0, kPin}), 28);
    const std::u16string item = host().text(u"SignatureItem", {0});
    EXPECT_NE(item.find(u"<SignatureCert>True</SignatureCert>"), std::u16string::npos)
        << test::u8(item);
    EXPECT_NE(savedSeals().at(0).at(9), "unsigned");
}

TEST_F(SealMembersTest, ThePermissionMembersFollowTheDocument) {
    const fs::path locked = dir_.path() / "locked.pdf";
    ASSERT_EQ(
        test::qpdfEncrypt(pdf_, locked,
                          {"", "owner", "128", "--print=none", "--modify=none", "--extract=n"})
            .exitCode,
        0);
    struct Case {
        fs::path file;
        int allowed;
    };
    for (const Case& c : {Case{pdf_, 1}, Case{locked, 0}}) {
        open(c.file);
        for (const char16_t* status : {u"PrintStatus", u"EditStatus", u"CopyStatus"})
            EXPECT_EQ(getBool(status), c.allowed) << test::u8(status) << " " << c.file;
        // The save bit is one of those every writer keeps set: 1 either way.
        EXPECT_EQ(getBool(u"SaveStatus"), 1) << c.file;
    }
}

TEST_F(SealMembersTest, TheHostsSwitchesAndTextsRoundTrip) {
    EXPECT_EQ(host().number(u"PrnScreen", {}, DISPATCH_PROPERTYGET), 1);
    ASSERT_EQ(host().put(u"PrnScreen", Arg(0)), S_OK);
    EXPECT_TRUE(window()->PrintScreenBlocked());
    EXPECT_EQ(host().number(u"PrnScreen", {}, DISPATCH_PROPERTYGET), 0);
    ASSERT_EQ(host().put(u"PrnScreen", Arg(5)), S_OK);
    EXPECT_FALSE(window()->PrintScreenBlocked());
    EXPECT_EQ(host().number(u"PrnScreen", {}, DISPATCH_PROPERTYGET), 1);

    EXPECT_EQ(host().text(u"ThirdTime", {}, DISPATCH_PROPERTYGET), u"");
    ASSERT_EQ(host().put(u"ThirdTime", Arg(u"2024-03-05 10:00:00")), S_OK);
    EXPECT_EQ(host().text(u"ThirdTime", {}, DISPATCH_PROPERTYGET), u"2024-03-05 10:00:00");
    EXPECT_EQ(window()->GetSignature()->options().ThirdTime, u"2024-03-05 10:00:00");

    EXPECT_EQ(host().number(u"EnableHandWriter", {}, DISPATCH_PROPERTYGET), 1);
    ASSERT_EQ(host().put(u"EnableHandWriter", Arg(0)), S_OK);
    EXPECT_FALSE(window()->EnableHandWriter());
    EXPECT_EQ(host().number(u"EnableHandWriter", {}, DISPATCH_PROPERTYGET), 0);
    ASSERT_EQ(host().put(u"EnableHandWriter", Arg(-3)), S_OK);
    EXPECT_EQ(host().number(u"EnableHandWriter", {}, DISPATCH_PROPERTYGET), 1);
    // With nothing being written, cancelling does nothing.
    Variant none;
    EXPECT_EQ(host().call(u"CancelSignature", {}, &none), S_OK);

    const std::u16string folder = u"/media/密钥/key";
    ASSERT_EQ(host().put(u"SignatureFileName", Arg(folder)), S_OK);
    EXPECT_EQ(host().text(u"SignatureFileName", {}, DISPATCH_PROPERTYGET), folder);
    // The value is needed: an empty one changes nothing.
    ASSERT_EQ(host().put(u"SignatureFileName", Arg(u"")), S_OK);
    EXPECT_EQ(host().text(u"SignatureFileName", {}, DISPATCH_PROPERTYGET), folder);
}

}  // namespace
}  // namespace quillon
