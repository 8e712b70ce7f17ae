#include "support/DisplayFixtures.h"

#include <cstdio>
#include <regex>
#include <sstream>

#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon::test {

int firstMoreObject(int pageCount) {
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
            content << "1 0 0 1 20 " << p.height - 40 - 24.0 * k << " Tm (" << p.lines[k]
                    << ") Tj\n";
        }
        content << "ET\n";
        const std::string c = content.str();
        std::ostringstream page;
        page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << p.width << " " << p.height
             << "] /Resources << /Font << /F1 3 0 R >> >> /Contents " << 5 + 2 * i << " 0 R";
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
    const CommandResult r = runCommand({"pdftotext", "-bbox", pdf.string(), "-"});
    if (r.exitCode != 0) return words;
    static const std::regex page(R"(<page )");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::istringstream in(r.out);
    std::string line;
    int pageNo = 0;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, page)) ++pageNo;
        if (std::regex_search(line, m, word))
            words.push_back(
                {pageNo, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}

}  // namespace quillon::test
