// `quillon annots` lists what our annotation layer reads; `quillon render`
// draws the annotations as on screen (--annotations, the default) or as a
// print job prints them (--print).

#include <gtest/gtest.h>

#include <string>

#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Page 1 (object 3): a seal with KZP and WM and a link with AP, on screen
// only; page 2 (object 4): a part of the seal, without an appearance.
std::string annotatedPdf() {
    return test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R (x)] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [7 0 R] >>",
        "<< /Subtype /Tarnwell:AddSeal /Rect [200 100 100 200] /F 4 /KZP << /N 8 0 R >> "
        "/WM << /N 8 0 R >> >>",
        "<< /Subtype /Link /Rect [10 10 60.5 40] /AP << /N 8 0 R >> /Border [0 0 0] >>",
        "<< /Subtype /Tarnwell:AddSeal /Rect [0 0 50 50] /F 4 /Parent 5 0 R /P 3 0 R >>",
        test::formXObject("0 1 0 rg 0 0 100 100 re f"),
    });
}

TEST(AnnotsTool, ListsEachAnnotationWithItsAppearanceAndParent) {
    test::TempDir dir;
    const fs::path pdf = dir / "annots.pdf";
    test::writeFile(pdf, annotatedPdf());
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    };
    const std::string page1 =
        "page 1: Tarnwell:AddSeal [100 100 200 200] flags 4 appearance KZP+WM\n"
        "page 1: Link [10 10 60.5 40] flags 0 appearance AP\n";
    const std::string page2 =
        "page 2: Tarnwell:AddSeal [0 0 50 50] flags 4 appearance - parent 5 on page 1\n";
    const Case cases[] = {
        {{"annots", pdf.string()}, 0, page1 + page2},
        {{"annots", pdf.string(), "2"}, 0, page2},
        {{"annots", pdf.string(), "3"}, 1, ""},
        {{"annots", pdf.string(), "0"}, 2, ""},
        {{"annots"}, 2, ""},
        {{"annots", (dir / "missing.pdf").string()}, 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test::toolPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::CommandResult r = test::runCommand(argv);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(AnnotsTool, RenderDrawsAnnotationsAsOnScreenOrAsPrinted) {
    test::TempDir dir;
    const fs::path pdf = dir / "annots.pdf";
    test::writeFile(pdf, annotatedPdf());
    auto render = [&](const std::string& name, const std::vector<std::string>& options) {
        std::vector<std::string> argv = {test::toolPath(),     "render", pdf.string(), "1", "100",
                                         (dir / name).string()};
        argv.insert(argv.end(), options.begin(), options.end());
        const test::CommandResult r = test::runCommand(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return test::readFile(dir / name);
    };
    const std::string byDefault = render("default.png", {});
    const std::string screen = render("screen.png", {"--annotations"});
    const std::string printed = render("printed.png", {"--print"});
    EXPECT_EQ(byDefault, screen);
    // The link has no Print flag: the printed page lacks it.
    EXPECT_NE(screen, printed);

    const test::CommandResult help = test::runCommand({test::toolPath(), "help"});
    EXPECT_NE(help.out.find("annots FILE [PAGE]"), std::string::npos);
    EXPECT_NE(help.out.find("--print"), std::string::npos);
}

}  // namespace
}  // namespace quillon
