#include "support/ManyPages.h"

#include <algorithm>
#include <vector>

#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon::test {

std::string notesDocument(int pages) {
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        std::string text;
        for (int line = 0; line < 40; ++line)
            text += "BT /F1 10 Tf 72 " + std::to_string(720 - 15 * line) + " Td (Page " +
                    std::to_string(p + 1) + " line " + std::to_string(line) + ") Tj ET\n";
        objs.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text +
                       "\nendstream");
        const int contents = static_cast<int>(objs.size());
        objs.push_back("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note " +
                       std::to_string(p + 1) + ") /M (D:20240102030405) >>");
        const int note = static_cast<int>(objs.size());
        objs.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(contents) +
                       " 0 R /Annots [" + std::to_string(note) + " 0 R] >>");
        kids += std::to_string(objs.size()) + " 0 R ";
    }
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
              " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(objs.size()) +
              " 0 R >> >> >>";
    return makePdf(objs);
}

bool largestManualPages(const std::filesystem::path& out, int pages) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files = realWorldFiles("");
    if (files.empty()) return false;
    const fs::path largest = *std::max_element(
        files.begin(), files.end(),
        [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
    std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
    // Enough copies for 1,000 pages even of a short manual; qpdf keeps the
    // first pages in the second step.
    for (int i = 0; i < 10; ++i) argv.insert(argv.end(), {largest.string(), "1-z"});
    const fs::path many = out.parent_path() / "many.pdf";
    argv.insert(argv.end(), {"--", many.string()});
    CommandResult r = runCommand(argv);
    if (r.exitCode != 0 && r.exitCode != 3) return false;
    r = runCommand({"qpdf", "--empty", "--pages", many.string(), "1-" + std::to_string(pages), "--",
                    out.string()});
    return r.exitCode == 0 || r.exitCode == 3;
}

}  // namespace quillon::test
