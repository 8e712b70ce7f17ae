// The shipped example script run as a newcomer runs it: the sample host
// loads the real control, opens a document from the document server (the
// test server in its store mode), shows it and saves it back.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "server/DocServer.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"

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

TEST(HostExample, OpensADocumentFromTheServerShowsItAndSavesItBack) {
    test::TempDir dir;
    test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    const auto reg =
        test::runCommand({QUILLON_HOST_PATH, "--register", "--module", QUILLON_MODULE_PATH});
    ASSERT_EQ(reg.exitCode, 0) << reg.err;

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

TEST(HostExample, RelativeServerAddressesResolveAgainstThePageTheHostNames) {
    test::TempDir dir;
    test::ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    test::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    ASSERT_EQ(test::runCommand({QUILLON_HOST_PATH, "--register", "--module", QUILLON_MODULE_PATH})
                  .exitCode,
              0);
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

}  // namespace
}  // namespace quillon
