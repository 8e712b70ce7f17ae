// The shipped example scripts run as a newcomer runs them: the sample host
// loads the real control, opens a document from the document server (the
// test server in its store mode), shows it and saves it back; and it seals a
// local document with a key the tool makes and saves the sealed copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "server/DocServer.h"
#include "support/DisplayFixtures.h"
#include "support/FormFixtures.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"
#include "platform/sealkit/KeyFixture.h"

namespace quillon {
namespace {

// Lines of standard output; a line repeated right after itself counts once,
// since how often the view reports the same page while it lays the
// document out is not the host's business.
std::vector<std::string> distinctLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
}

// A user of the sample host: folders of their own and the control
// registered.
class HostExample : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto reg =
            test::runCommand({QUILLON_HOST_PATH, "--register", "--module", QUILLON_MODULE_PATH});
        ASSERT_EQ(reg.exitCode, 0) << reg.err;
    }

    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().string()};
    test::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
};

TEST_F(HostExample, OpensADocumentFromTheServerShowsItAndSavesItBack) {
    const std::string original = test::readFile(test::samplePdf());
    test::DocServer server({"--store", "--seed", "sample=" + test::samplePdf().string()});
    ASSERT_TRUE(server.running());
    const auto r =
        test::runCommand({QUILLON_HOST_PATH, "--offscreen",
                          (test::sourceDir() / "tools/quillon-host/examples/open-save.js").string(),
                          server.url(), "sample"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = {
        "event OnPageNoChange 1",
        "event OnStatus 文档打开成功！",
        "event OnOpen",
        "opened: 1",
        "pages: 1",
        "saved: 1",
        "event OnDestroy",
    };
    EXPECT_EQ(distinctLines(r.out), expected) << r.out;

    // What the server keeps now is the sample with an update behind it, and
    // a whole PDF file.
    const auto stored = server.stored("sample");
    ASSERT_TRUE(stored.has_value());
    ASSERT_GT(stored->size(), original.size());
    EXPECT_EQ(stored->substr(0, original.size()), original);
    test::writeFile(dir / "stored.pdf", *stored);
    const auto check = test::qpdfCheck(dir / "stored.pdf");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

TEST_F(HostExample, RelativeServerAddressesResolveAgainstThePageTheHostNames) {
    test::writeFile(dir / "url.js", R"(
for (const v of ["y.jsp", "//x/y.jsp", "https://other/z"]) {
    control.WebUrl = v;
    print(control.WebUrl);
}
)");
    const auto r = test::runCommand({QUILLON_HOST_PATH, "--offscreen", "--page",
                                     "http://host:8089/a/b.htm", (dir / "url.js").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(distinctLines(r.out),
              (std::vector<std::string>{"http://host:8089/a/y.jsp", "http://host:8089/x/y.jsp",
                                        "https://other/z", "event OnDestroy"}));
}

// A user of the sample host with a seal key: a key of one seal ("Official", PIN 246810) in
// dir/key.
class HostExampleWithKey : public HostExample {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        HostExample::SetUp();
        if (HasFatalFailure()) return;
        const std::string picture =
            (test::sourceDir() / "resources/pictures/FORMHEADBMP.jpg").string();
        ASSERT_EQ(test::makeToolKey(key, "246810", "Example Unit", "Example User",
                                    {{"Official", picture}}),
                  "");
    }

    test::ScopedEnv runtime{"XDG_RUNTIME_DIR", (dir / "run").string()};
    const std::string key = (dir / "key").string();
};

TEST_F(HostExampleWithKey, SealsALocalDocumentWithTheKeyItIsGivenAndSavesTheCopy) {
    // Through SeriesSignature, and as a person does it: the seal dialog
    // answered and a click on the page.
    const struct {
        const char* route;
        std::vector<std::string> lines;
    } routes[] = {
        {"series", {"placed: 0"}},
        {"dialog", {"dialog: frmSignature", "clicked: true"}},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.route);
        const std::string out = (dir / (std::string(route.route) + ".pdf")).string();
        std::vector<std::string> argv = {
            QUILLON_HOST_PATH,
            "--offscreen",
            (test::sourceDir() / "tools/quillon-host/examples/seal.js").string(),
            test::samplePdf().string(),
            out,
            key,
            "246810",
            "sample"};
        if (std::string(route.route) == "dialog") argv.push_back("dialog");
        const auto r = test::runCommand(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> lines = distinctLines(r.out);
        const auto has = [&lines](const std::string& line) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        std::vector<std::string> expected = {
            "opened: 1", "keys: 1", "pin: true", "seals: 1", "event OnAddSignature 0", "saved: 1"};
        expected.insert(expected.end(), route.lines.begin(), route.lines.end());
        for (const std::string& line : expected) EXPECT_TRUE(has(line)) << line << "\n" << r.out;
        EXPECT_NE(r.out.find("<SignatureName>Official</SignatureName>"), std::string::npos)
            << r.out;

        // The tool reads the one seal from the saved copy, intact.
        const auto list = test::runCommand({test::toolPath(), "seal", "list", out});
        ASSERT_EQ(list.exitCode, 0) << list.err;
        EXPECT_NE(list.out.find("\tOfficial\tExample Unit\tExample User\t"), std::string::npos)
            << list.out;
        EXPECT_NE(list.out.find("\tintact\t"), std::string::npos) << list.out;
    }
}

TEST_F(HostExampleWithKey, SignsByHandAndCarriesTheSealDataIntoAFreshCopy) {
    // The server keeps the document as a sealed document leaves it: its
    // pages carry the IDs seals protect them by (a seal placed and taken off
    // again gives them), so the seal data fits every copy of it.
    const std::string placed = (dir / "placed.pdf").string();
    const std::string base = (dir / "base.pdf").string();
    const auto place = test::runCommand(
        {test::toolPath(), "seal", "place", test::samplePdf().string(), placed, "--key", key,
         "--pin", "246810", "--item", "0", "--page", "1", "--at", "100", "100"});
    ASSERT_EQ(place.exitCode, 0) << place.err;
    const auto del = test::runCommand(
        {test::toolPath(), "seal", "delete", placed, base, "--key", key, "--pin", "246810"});
    ASSERT_EQ(del.exitCode, 0) << del.err;

    test::DocServer server({"--store", "--seed", "letter=" + base});
    ASSERT_TRUE(server.running());
    const auto r = test::runCommand(
        {QUILLON_HOST_PATH, "--offscreen",
         (test::sourceDir() / "tools/quillon-host/examples/handwriting.js").string(), server.url(),
         "letter", key});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> lines = distinctLines(r.out);
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    for (const char* line :
         {"opened: 1", "pen window: frmHandWrite", "clicked: true", "event OnAddSignature 0",
          "seal data saved: 1", "saved again: 0", "reopened: 1", "seals in the copy: 0",
          "seal data loaded: 1", "seals: 1"})
        EXPECT_TRUE(has(line)) << line << "\n" << r.out;
    // The server's own reading of what it was sent: one handwritten seal on
    // page 1.
    EXPECT_NE(server.log().find("sealdata page=1"), std::string::npos) << server.log();
}

TEST_F(HostExample, EditsThePagesAndSavesTheDocumentAndItsAccessory) {
    // A one-page form on the server, three pages of words to append.
    test::writeFile(dir / "form.pdf", test::formPdf());
    test::writeFile(dir / "words.pdf", test::wordsPdf(test::threeWordsPages()));
    test::DocServer server({"--store", "--seed", "form=" + (dir / "form.pdf").string()});
    ASSERT_TRUE(server.running());
    const std::string picture = (test::sourceDir() / "resources/pictures/FORMHEADBMP.jpg").string();
    const auto r = test::runCommand(
        {QUILLON_HOST_PATH, "--offscreen",
         (test::sourceDir() / "tools/quillon-host/examples/pages.js").string(), server.url(),
         "form", (dir / "words.pdf").string(), picture, "Name", "Filled by the host"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> lines = distinctLines(r.out);
    for (const char* line : {"pages: 1", "imported: 3", "pages now: 3", "view: 150 3 2 90",
                             "view again: 150 3 2 90", "saved: 1", "accessory saved: 1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                            << r.out;

    // The stored document: whole, three pages, the texts on them.
    const auto stored = server.stored("form");
    ASSERT_TRUE(stored.has_value());
    test::writeFile(dir / "stored.pdf", *stored);
    const auto check = test::qpdfCheck(dir / "stored.pdf");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(test::pdfinfoField(dir / "stored.pdf", "Pages"), "3");
    const auto text = test::runCommand({test::toolPath(), "text", (dir / "stored.pdf").string()});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    for (const char* words : {"Quillon", "Approved by the host", "Filled by the host", "zeta"})
        EXPECT_NE(text.out.find(words), std::string::npos) << words << "\n" << text.out;
    // The accessory: the picture on a page of its own.
    const auto accessory = server.stored("form", true);
    ASSERT_TRUE(accessory.has_value());
    test::writeFile(dir / "accessory.pdf", *accessory);
    EXPECT_EQ(test::qpdfCheck(dir / "accessory.pdf").exitCode, 0);
    EXPECT_EQ(test::pdfinfoField(dir / "accessory.pdf", "Pages"), "1");
}

TEST_F(HostExample, BuildsAContractFromTemplatesAndSavesIt) {
    const std::filesystem::path served = dir / "served";
    const auto made = test::runCommand(
        {"python3", (test::sourceDir() / "tests/fixtures/make_template_fixtures.py").string(),
         served.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    test::DocServer server({"--store", "--files", served.string()});
    ASSERT_TRUE(server.running());
    const std::string templates =
        "http://127.0.0.1:" + std::to_string(server.port()) + "/templates/";
    auto run = [&] {
        return test::runCommand(
            {QUILLON_HOST_PATH, "--offscreen",
             (test::sourceDir() / "tools/quillon-host/examples/templates.js").string(),
             server.url(), "contract-42", templates});
    };
    auto fetches = [&] {
        const std::string log = server.log();
        int n = 0;
        for (size_t at = log.find("get /templates/"); at != std::string::npos;
             at = log.find("get /templates/", at + 1))
            ++n;
        return n;
    };
    const auto first = run();
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(fetches(), 2);
    // The templates are current now: a second contract fetches nothing.
    const auto second = run();
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(fetches(), 2);
    const std::vector<std::string> lines = distinctLines(second.out);
    for (const char* line : {"built: 1", "saved: 1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                            << second.out;

    const auto stored = server.stored("contract-42");
    ASSERT_TRUE(stored.has_value());
    test::writeFile(dir / "contract.pdf", *stored);
    const auto check = test::qpdfCheck(dir / "contract.pdf");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    // The text needs Content0, a continuation page and the content page;
    // the terms add two.
    EXPECT_EQ(test::pdfinfoField(dir / "contract.pdf", "Pages"), "5");
    const auto text = test::pdftotext(dir / "contract.pdf");
    for (const char* words : {"HT-2026-0042", "Han Meimei", "Terms of delivery",
                              "Clause 30:", "Signed in two copies.", "Clerk 7", "Terms page 4"})
        EXPECT_NE(text.out.find(words), std::string::npos) << words << "\n" << text.out;
}

TEST_F(HostExample, ScriptsAnswerTheControlsDialogsAndClickItsWidgets) {
    // The about box is modal: the answer is queued before the call.
    test::writeFile(dir / "dialogs.js", R"(
dialogs.onNext(function (d) {
    print("shown:", d.text("") !== null, d.children().length > 0, dialogs.active() !== null);
    print("closed:", d.close());
});
print("pending:", dialogs.pending());
control.AboutBox();
print("pending:", dialogs.pending(), dialogs.active());
print(dialogs.click("ViewCanvas", 10, 10), dialogs.click("ViewCanvas", 10, 10, "right", "ctrl"),
      dialogs.click("NoSuchWidget", 1, 1), dialogs.click("ViewCanvas", 1, 1, "middle"),
      dialogs.click("ViewCanvas", 1, 1, "left", "hyper"));
)");
    const auto r =
        test::runCommand({QUILLON_HOST_PATH, "--offscreen", (dir / "dialogs.js").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(distinctLines(r.out),
              (std::vector<std::string>{"pending: 1", "shown: true true true", "closed: true",
                                        "pending: 0 null", "true true false false false",
                                        "event OnDestroy"}));

    // A dialog function that throws fails the run, with its line.
    test::writeFile(dir / "throws.js", R"(
dialogs.onNext(function (d) {
    d.close();
    throw new Error("no answer");
});
control.AboutBox();
)");
    const auto t =
        test::runCommand({QUILLON_HOST_PATH, "--offscreen", (dir / "throws.js").string()});
    EXPECT_EQ(t.exitCode, 1);
    EXPECT_NE(t.err.find("throws.js:4: Error: no answer"), std::string::npos) << t.err;
}

TEST_F(HostExample, AddsAMenuAndAToolOfItsOwnAndHearsTheirClicks) {
    const auto r =
        test::runCommand({QUILLON_HOST_PATH, "--offscreen",
                          (test::sourceDir() / "tools/quillon-host/examples/menus.js").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = {
        "menu opened: true",
        "event OnMenuClick 102 Second",
        "item clicked: true",
        "event OnMenuClick 201 Inside",
        "mirrored item clicked: true",
        "event OnToolsClick 7 Host tool",
        "tool clicked: true",
        "event OnMenuClick -1 全屏_BEGIN",
        "event OnMenuClick -1 返回",
        "event OnMenuClick -1 返回_BEGIN",
        "event OnMenuClick -1 全屏",
        "heard: menu 102 Second; menu 201 Inside; tool 7 Host tool; menu -1 全屏_BEGIN; "
        "menu -1 返回; menu -1 返回_BEGIN; menu -1 全屏",
        "event OnDestroy",
    };
    EXPECT_EQ(distinctLines(r.out), expected) << r.out;
}

}  // namespace
}  // namespace quillon
