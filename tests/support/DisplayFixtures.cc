/*
 * Builds text-only test PDFs and reads word boxes back from pdftotext. wordsPdf pushes bodies in
 * one fixed order: catalog, page tree and font, then a page and its contents for each page, then
 * the caller's extras. The Kids and Contents references and firstMoreObject all count on makePdf
 * numbering those bodies from 1 in that order. pdftotextWords runs the tool and scans its output
 * line by line.
 */
#include "support/DisplayFixtures.h"

#include <cstdio>
#include <sstream>

#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon::test {

std::vector<WordsPage> threeWordsPages() {
    return {{{"alpha beta gamma", "delta epsilon"}},
            {{"zeta eta theta", "iota kappa beta"}, 400, 300},
            {{"lambda mu", "nu xi beta omicron"}}};
}

int firstMoreObject(int pageCount) {
    // Three fixed objects and two per page come first, so for 3 pages objects 1 to 9 are taken and
    // the first extra is 10.
    return 4 + 2 * pageCount;
}

std::string wordsPdf(const std::vector<WordsPage>& pages, const std::string& catalogExtra,
                     const std::vector<std::string>& more) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                      std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const WordsPage& p = pages[i];
        std::ostringstream content;
        // A box of its own colour on each page, below the text.
        content << "0." << (2 + i % 7) << " 0.4 0.8 rg 20 20 " << p.width / 3 << " 60 re f\n";
        content << "0 g BT /F1 18 Tf\n";
        for (size_t k = 0; k < p.lines.size(); ++k) {
            // Lines step down 24 points from 40 below the top: on a 400-high page they sit at y
            // 360, 336 and 312.
            content << "1 0 0 1 20 " << p.height - 40 - 24.0 * k << " Tm (" << p.lines[k]
                    << ") Tj\n";
        }
        content << "ET\n";
        const std::string c = content.str();
        std::ostringstream page;
        page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << p.width << " " << p.height
             << "] /Resources << /Font << /F1 3 0 R >> >> /Contents " << 5 + 2 * i << " 0 R";
        // A rotation of 0 writes no key.
        if (p.rotate) page << " /Rotate " << p.rotate;
        page << " " << p.extra << " >>";
        objects.push_back(page.str());
        objects.push_back("<< /Length " + std::to_string(c.size()) + " >>\nstream\n" + c +
                          "endstream");
    }
    objects.insert(objects.end(), more.begin(), more.end());
    return makePdf(objects);
}

std::vector<BoxWord> pdftotextWords(const std::filesystem::path& pdf) {
    std::vector<BoxWord> words;
    // A failing or missing tool gives an empty list.
    const CommandResult r = runCommand({"pdftotext", "-bbox", pdf.string(), "-"});
    if (r.exitCode != 0) return words;
    std::istringstream in(r.out);
    std::string line;
    int pageNo = 0;
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) ++pageNo;
        BoxWord w;
        int textAt = 0;
        // %n stores the offset just past the closing '>' only when the whole pattern matched, so a
        // textAt of 0 marks a line that holds no word. The text is kept as the tool printed it,
        // with no entity decoding.
        if (std::sscanf(line.c_str(),
                        " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%n", &w.xMin,
                        &w.yMin, &w.xMax, &w.yMax, &textAt) != 4 ||
            textAt == 0)
            continue;
        const size_t end = line.find("</word>", static_cast<size_t>(textAt));
        if (end == std::string::npos) continue;
        w.page = pageNo;
        w.text = line.substr(static_cast<size_t>(textAt), end - static_cast<size_t>(textAt));
        words.push_back(w);
    }
    return words;
}

}  // namespace quillon::test
