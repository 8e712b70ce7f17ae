// `quillon info` on real-world PDF files (fetched by tests/realworld/fetch.sh,
// never committed): page count, media and crop boxes and rotation must equal
// what pdfinfo says, and the outline what qpdf's JSON says. Skipped when the
// folder holds no PDF files (no network when it was to be filled).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The copies fetch.sh encrypts carry the user password "u".
bool isEncrypted(const fs::path& file) {
    return file.filename().string().find(".encrypted") != std::string::npos;
}

struct PageFacts {
    std::string media, crop, rotate;
};

// The same facts from pdfinfo -box, and its page count.
std::map<int, PageFacts> pdfinfoPages(const fs::path& file, int pages, int* count) {
    const test::PdfinfoPages seen =
        test::pdfinfoPages(file, 1, pages, isEncrypted(file) ? "u" : "");
    EXPECT_EQ(seen.run.exitCode, 0) << seen.run.err;
    *count = seen.count;
    std::map<int, PageFacts> facts;
    for (const auto& [n, lines] : seen.pages)
        facts[n] = {seen.line(n, "MediaBox"), seen.line(n, "CropBox"), seen.line(n, "rot")};
    return facts;
}

struct ToolFacts {
    int pages = -1;
    std::map<int, PageFacts> page;
    std::vector<std::string> outline;  // indented titles
    std::vector<int> outlinePages;     // 0 where no page is printed
};

ToolFacts toolInfo(const fs::path& file) {
    std::vector<std::string> argv = {test::toolPath(), "info", file.string()};
    if (isEncrypted(file)) argv.insert(argv.end(), {"--password", "u"});
    auto r = test::runCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ToolFacts t;
    std::istringstream in(r.out);
    std::string line;
    enum { kHead, kOutline, kDests } part = kHead;
    while (std::getline(in, line)) {
        if (line.rfind("outline: ", 0) == 0) {
            part = kOutline;
            continue;
        }
        if (line.rfind("named destinations: ", 0) == 0) {
            part = kDests;
            continue;
        }
        if (part == kOutline) {
            int page = 0;
            const size_t at = line.rfind(" (page ");
            if (at != std::string::npos && line.back() == ')') {
                page = std::atoi(line.c_str() + at + 7);
                line.erase(at);
            }
            t.outline.push_back(line);
            t.outlinePages.push_back(page);
            continue;
        }
        if (part != kHead) continue;
        if (line.rfind("pages: ", 0) == 0) t.pages = std::atoi(line.c_str() + 7);
        int n = 0;
        char what[16] = {};
        int used = 0;
        if (std::sscanf(line.c_str(), "page %d %15[a-z]: %n", &n, what, &used) == 2 && used > 0) {
            const std::string value = line.substr(static_cast<size_t>(used));
            if (std::string(what) == "media") t.page[n].media = value;
            if (std::string(what) == "crop") t.page[n].crop = value;
            if (std::string(what) == "rotate") t.page[n].rotate = value;
        }
    }
    return t;
}

// qpdf's outline as the same indented lines; the page where qpdf names one.
void qpdfOutline(const fs::path& file, std::vector<std::string>* lines, std::vector<int>* pages) {
    const test::QpdfOutline theirs = test::qpdfOutline(file, isEncrypted(file) ? "u" : "");
    ASSERT_TRUE(theirs.run.exitCode == 0 || theirs.run.exitCode == 3) << theirs.run.err;
    for (const test::QpdfOutlineItem& item : theirs.items) {
        pages->push_back(item.page);
        lines->push_back(std::string(2 * static_cast<size_t>(item.depth + 1), ' ') + item.title);
    }
}

// One test per variant, so that CTest can run them side by side.
class RealWorldTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RealWorldTest, InfoAgreesWithPdfinfoAndQpdf) {
    const auto files = test::realWorldFiles(GetParam());
    if (files.empty()) GTEST_SKIP() << "no PDF files in " << test::realWorldDir();
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const ToolFacts ours = toolInfo(file);
        ASSERT_GT(ours.pages, 0);

        int count = -1;
        const auto theirs = pdfinfoPages(file, ours.pages, &count);
        EXPECT_EQ(ours.pages, count);
        int mismatches = 0;
        for (int n = 1; n <= ours.pages && mismatches < 5; ++n) {
            const auto o = ours.page.find(n);
            const auto t = theirs.find(n);
            if (o == ours.page.end() || t == theirs.end()) {
                ADD_FAILURE() << "page " << n << " missing";
                ++mismatches;
                continue;
            }
            if (o->second.media != t->second.media || o->second.crop != t->second.crop ||
                o->second.rotate != t->second.rotate) {
                ADD_FAILURE() << "page " << n << ": media " << o->second.media << " / "
                              << t->second.media << ", crop " << o->second.crop << " / "
                              << t->second.crop << ", rotate " << o->second.rotate << " / "
                              << t->second.rotate;
                ++mismatches;
            }
        }

        std::vector<std::string> outline;
        std::vector<int> pages;
        qpdfOutline(file, &outline, &pages);
        EXPECT_EQ(ours.outline, outline);
        // qpdf names a page only for plain destination arrays; where it does,
        // ours must agree.
        if (ours.outlinePages.size() == pages.size()) {
            for (size_t i = 0; i < pages.size(); ++i) {
                if (pages[i] > 0) {
                    EXPECT_EQ(ours.outlinePages[i], pages[i]) << outline[i];
                }
            }
        }
    }
}

// What qpdf --check says of a file: its exit code and whether it found the
// file's syntax and streams sound.
struct QpdfCheck {
    int exitCode = -1;
    bool sound = false;
};

QpdfCheck qpdfCheck(const fs::path& file) {
    const auto r = test::qpdfCheck(file, isEncrypted(file) ? "u" : "");
    return {r.exitCode,
            r.out.find("No syntax or stream encoding errors found") != std::string::npos};
}

// Page 1 at a low resolution, as pdftoppm draws it.
std::string firstPagePixels(const fs::path& file) {
    std::vector<std::string> options;
    if (isEncrypted(file)) options = {"-upw", "u"};
    const test::PpmImage page = test::pdftoppmPage(file, 1, 12, options);
    return std::to_string(page.width) + "x" + std::to_string(page.height) + " " + page.pixels;
}

// What pdfinfo complains of, with the password of the encrypted copies.
std::string pdfinfoComplaints(const fs::path& file) {
    return test::pdfinfoComplaints(file, isEncrypted(file) ? "u" : "");
}

// Saving must never make a real-world file worse: an incremental update keeps
// every original byte and adds a readable section; a full rewrite checks as
// well as the original did and draws the same first page. Whatever reads
// without errors in qpdf and pdfinfo still does once saved.
TEST_P(RealWorldTest, SavedCopiesCheckAndDrawLikeTheOriginal) {
    const auto files = test::realWorldFiles(GetParam());
    if (files.empty()) GTEST_SKIP() << "no PDF files in " << test::realWorldDir();
    test::TempDir dir;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const QpdfCheck before = qpdfCheck(file);
        const bool pdfinfoClean = pdfinfoComplaints(file).empty();
        const std::string original = test::readFile(file);
        const std::string pixels = firstPagePixels(file);
        auto checksLikeTheOriginal = [&](const fs::path& saved) {
            const QpdfCheck after = qpdfCheck(saved);
            EXPECT_EQ(after.sound, before.sound);
            if (before.exitCode == 0) {
                EXPECT_EQ(after.exitCode, 0);
            }
            if (pdfinfoClean) {
                EXPECT_EQ(pdfinfoComplaints(saved), "");
            }
        };

        if (!isEncrypted(file)) {
            const fs::path updated = dir / "updated.pdf";
            const auto r = test::runCommand({test::toolPath(), "set-info", file.string(),
                                             updated.string(), "Title", "Quillon"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string bytes = test::readFile(updated);
            EXPECT_EQ(bytes.compare(0, original.size(), original), 0) << "original bytes changed";
            checksLikeTheOriginal(updated);
            EXPECT_EQ(test::pdfinfoField(updated, "Title"), "Quillon");
        }

        const fs::path rewritten = dir / (file.stem().string() + ".full.pdf");
        std::vector<std::string> argv = {test::toolPath(), "save", file.string(),
                                         rewritten.string(), "--full"};
        if (isEncrypted(file)) argv.insert(argv.end(), {"--password", "u"});
        const auto r = test::runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // A linearized file is rewritten plain, so its checks are the same.
        checksLikeTheOriginal(rewritten);
        EXPECT_EQ(firstPagePixels(rewritten), pixels) << "first page draws differently";
        fs::remove(rewritten);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, RealWorldTest,
                         ::testing::Values("", "objstm", "linearized", "encrypted",
                                           "encrypted-rc4"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.empty() ? "original" : info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace quillon
