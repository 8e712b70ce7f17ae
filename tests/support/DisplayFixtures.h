#pragma once
// Documents for the display model, printing and their tool commands: pages
// of words in Helvetica at known places, with a coloured box each, so that
// positions can be checked against pdftotext -bbox and pixels against
// pdftoppm.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quillon::test {

struct WordsPage {
    WordsPage(std::vector<std::string> pageLines, double w = 300, double h = 400)
        : lines(std::move(pageLines)), width(w), height(h) {}
    // One line of text each, 24 points apart from the top, at 18 points.
    std::vector<std::string> lines;
    double width = 300, height = 400;
    int rotate = 0;
    // Extra entries of the page dictionary ("/Annots [...]").
    std::string extra;
};

// Object 1 catalog (with catalogExtra), 2 pages, 3 the font, then for page i
// (from 0) the page as object 4 + 2i and its contents as 5 + 2i; `more`
// objects follow, numbered on from there.
std::string wordsPdf(const std::vector<WordsPage>& pages, const std::string& catalogExtra = "",
                     const std::vector<std::string>& more = {});
// Three pages of words (each line at least once "beta"); page 2 is wider
// than high.
std::vector<WordsPage> threeWordsPages();
// The object number the first of `more` gets for a document of n pages.
int firstMoreObject(int pageCount);

// Every word pdftotext -bbox finds: page (from 1), box in points from the
// page's top left corner, text.
struct BoxWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};
std::vector<BoxWord> pdftotextWords(const std::filesystem::path& pdf);

}  // namespace quillon::test
