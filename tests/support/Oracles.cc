/*
 * Runs the outside PDF tools (qpdf, pdfinfo, pdftotext, pdftoppm, pdfimages) and the fixture
 * script through runCommand, and turns what they print into strings, maps and structs. Each helper
 * builds an argv, runs it, then parses standard output line by line with istringstream or sscanf.
 * The structs keep the CommandResult, so a test can show the raw run. Most parsers skip lines that
 * do not fit the expected shape rather than failing. The image helpers write into a TempDir that
 * lives only for the call, so the PPM is read before they return.
 */
#include "support/Oracles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace quillon::test {

namespace {

// The words of a text with single blanks between them.
std::string singleBlanks(const std::string& text) {
    // Reading with >> splits on any run of whitespace, tabs included, so "  0.00\t 612.00 "
    // becomes "0.00 612.00"; a text of only blanks yields "".
    std::istringstream words(text);
    std::string w, joined;
    while (words >> w) {
        if (!joined.empty()) joined += ' ';
        joined += w;
    }
    return joined;
}

}  // namespace

CommandResult qpdfCheck(const std::filesystem::path& file, const std::string& password) {
    std::vector<std::string> argv = {"qpdf", "--check"};
    // An empty password means none: qpdf then gets no --password option at all.
    if (!password.empty()) argv.push_back("--password=" + password);
    argv.push_back(file.string());
    return runCommand(argv);
}

::testing::AssertionResult qpdfChecksClean(const std::filesystem::path& file,
                                           const std::string& password) {
    const CommandResult r = qpdfCheck(file, password);
    // Only exit code 0 passes; qpdf's warnings exit (3) fails too, with its output attached to the
    // message.
    if (r.exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "qpdf --check " << file << " exited with " << r.exitCode << "\n"
           << r.out << r.err;
}

CommandResult qpdfShowObject(const std::filesystem::path& file, int num,
                             const std::vector<std::string>& options) {
    std::string which = "--show-object=";
    which += std::to_string(num);
    std::vector<std::string> argv = {"qpdf", which};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file.string());
    return runCommand(argv);
}

std::vector<int> qpdfObjectsFrom(const std::filesystem::path& file, int64_t offset) {
    // A failing run is recorded by EXPECT_EQ, but whatever qpdf printed is still parsed.
    const CommandResult r = runCommand({"qpdf", "--show-xref", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> nums;
    std::vector<std::pair<int, int>> packed;  // object, its object stream
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        int num = 0, gen = 0, stream = 0;
        long long at = 0;
        // Uncompressed entries carry a byte offset: with offset 5000, an object at 5200 is kept
        // and one at 4800 is dropped.
        if (std::sscanf(line.c_str(), "%d/%d: uncompressed; offset = %lld", &num, &gen, &at) == 3) {
            if (at >= offset) nums.push_back(num);
        } else if (std::sscanf(line.c_str(), "%d/%d: compressed; stream = %d", &num, &gen,
                               &stream) == 3) {
            // Compressed entries have no offset of their own, so they wait until every
            // uncompressed entry is known.
            packed.emplace_back(num, stream);
        }
    }
    // An object in a stream counts only when its stream is already in nums: object 30 in stream 12
    // is added only if 12 was placed at or after offset.
    for (const auto& [num, stream] : packed)
        if (std::find(nums.begin(), nums.end(), stream) != nums.end()) nums.push_back(num);
    std::sort(nums.begin(), nums.end());
    return nums;
}

CommandResult qpdfEncrypt(const std::filesystem::path& in, const std::filesystem::path& out,
                          const std::vector<std::string>& encryptArgs,
                          const std::vector<std::string>& writeArgs) {
    // --allow-weak-crypto lets qpdf write the older RC4-based handlers; "--" closes the encryption
    // options, so writeArgs are read as general write options.
    std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt"};
    argv.insert(argv.end(), encryptArgs.begin(), encryptArgs.end());
    argv.push_back("--");
    argv.insert(argv.end(), writeArgs.begin(), writeArgs.end());
    argv.push_back(in.string());
    argv.push_back(out.string());
    return runCommand(argv);
}

std::string pdfinfoComplaints(const std::filesystem::path& file, const std::string& userPassword) {
    std::vector<std::string> argv = {"pdfinfo"};
    if (!userPassword.empty()) argv.insert(argv.end(), {"-upw", userPassword});
    argv.push_back(file.string());
    const CommandResult r = runCommand(argv);
    std::string complaints;
    // A failing exit is reported even when standard error holds no matching line.
    if (r.exitCode != 0) complaints = "pdfinfo exited with " + std::to_string(r.exitCode) + "\n";
    std::istringstream in(r.err);
    std::string line;
    while (std::getline(in, line))
        if (line.find("Error") != std::string::npos || line.find("Failed") != std::string::npos)
            complaints += line + "\n";
    return complaints;
}

::testing::AssertionResult readsWithoutErrors(const std::filesystem::path& file,
                                              const std::string& password) {
    // qpdf runs first; when it fails, its result is returned as is and pdfinfo is not run.
    const ::testing::AssertionResult qpdf = qpdfChecksClean(file, password);
    if (!qpdf) return qpdf;
    const std::string complaints = pdfinfoComplaints(file, password);
    if (complaints.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pdfinfo " << file << ":\n" << complaints;
}

std::string pdfinfoField(const std::filesystem::path& file, const std::string& field,
                         const std::string& userPassword) {
    std::vector<std::string> argv = {"pdfinfo"};
    if (!userPassword.empty()) argv.insert(argv.end(), {"-upw", userPassword});
    argv.push_back(file.string());
    const CommandResult r = runCommand(argv);
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        // The field must be followed directly by a colon at the line's start, so "Title" matches
        // "Title:" but not a longer field that begins with it.
        if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
        // "Title:          Report" gives "Report"; nothing after the colon gives "". The first
        // matching line wins.
        const size_t v = line.find_first_not_of(' ', field.size() + 1);
        return v == std::string::npos ? std::string() : line.substr(v);
    }
    return {};
}

std::string PdfinfoPages::line(int page, const std::string& what) const {
    // A missing page and a missing key both give "".
    const auto p = pages.find(page);
    if (p == pages.end()) return {};
    const auto l = p->second.find(what);
    return l == p->second.end() ? std::string() : l->second;
}

PdfinfoPages pdfinfoPages(const std::filesystem::path& file, int first, int last,
                          const std::string& userPassword) {
    std::vector<std::string> argv = {"pdfinfo",           "-box", "-f", std::to_string(first), "-l",
                                     std::to_string(last)};
    if (!userPassword.empty()) argv.insert(argv.end(), {"-upw", userPassword});
    argv.push_back(file.string());
    PdfinfoPages seen;
    seen.run = runCommand(argv);
    std::istringstream in(seen.run.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, what;
        // count stays -1 when pdfinfo printed no "Pages:" line, as when it could not open the
        // file.
        if (line.rfind("Pages:", 0) == 0) {
            words >> first >> seen.count;
            continue;
        }
        int n = 0;
        // Keeps lines such as "Page    1 MediaBox:     0.00     0.00   612.00   792.00": the word
        // Page, a number, then a key ending in a colon.
        if (!(words >> first >> n >> what) || first != "Page" || what.back() != ':') continue;
        std::string rest;
        std::getline(words, rest);
        // That example stores pages[1]["MediaBox"] = "0.00 0.00 612.00 792.00".
        seen.pages[n][what.substr(0, what.size() - 1)] = singleBlanks(rest);
    }
    return seen;
}

QpdfOutline qpdfOutline(const std::filesystem::path& file, const std::string& password) {
    // qpdf does not stop on an outline whose Next chain loops: bounded.
    std::vector<std::string> argv = {"timeout", "60", "qpdf", "--json", "--json-key=outlines"};
    if (!password.empty()) argv.push_back("--password=" + password);
    argv.push_back(file.string());
    QpdfOutline outline;
    outline.run = runCommand(argv);
    // Exit 3 is qpdf's code for warnings, and the JSON is still printed; any other failure, a run
    // killed by timeout included, returns with no items.
    if (outline.run.exitCode != 0 && outline.run.exitCode != 3) return outline;
    // Flattens the nested outline depth-first into one tab-separated line per item; control
    // characters in titles, tab and newline among them, become blanks so they cannot split a line.
    static const char* const kFlatten = R"(
import json, sys
def clean(t):
    return "".join(" " if ord(c) < 0x20 or c == "\x7f" else c for c in t)
def walk(items, depth):
    for it in items:
        d = it.get("dest")
        first = d[0] if isinstance(d, list) and d and isinstance(d[0], str) else "-"
        page = it.get("destpageposfrom1") or 0
        print(depth, it["object"].split()[0], first, page, clean(it.get("title", "")), sep="\t")
        walk(it.get("kids", []), depth + 1)
walk(json.load(sys.stdin).get("outlines", []), 0)
)";
    const CommandResult flat = runCommand({"python3", "-c", kFlatten}, outline.run.out);
    EXPECT_EQ(flat.exitCode, 0) << flat.err;
    std::istringstream in(flat.out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        size_t at = 0;
        // Only the first four tabs are split on; the rest of the line is the title.
        for (int i = 0; i < 4; ++i) {
            const size_t tab = line.find('\t', at);
            if (tab == std::string::npos) break;
            fields.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        if (fields.size() != 4) continue;
        // "1\t15\t-\t3\tIntro" gives depth 1, object 15, dest "-", page 3, title "Intro"; atoi
        // makes a non-number 0.
        outline.items.push_back({std::atoi(fields[0].c_str()), std::atoi(fields[1].c_str()),
                                 fields[2], std::atoi(fields[3].c_str()), line.substr(at)});
    }
    return outline;
}

std::string objectSummaryLines(const std::string& lines) {
    std::istringstream in(lines);
    std::string line, out;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Any line holding " null" is dropped, not only those whose kind is null.
        if (line.empty() || line.find(" null") != std::string::npos) continue;
        out += line + "\n";
    }
    return out;
}

std::string qpdfObjectSummary(const std::filesystem::path& file) {
    const CommandResult r =
        runCommand({"python3", (sourceDir() / "tests/fixtures/make_fixtures.py").string(),
                    "--summary", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return objectSummaryLines(r.out);
}

std::map<int, std::string> qpdfDecodedStreams(const std::filesystem::path& file) {
    const CommandResult r =
        runCommand({"python3", (sourceDir() / "tests/fixtures/make_fixtures.py").string(),
                    "--decoded", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<int, std::string> streams;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // Each line is "NUM HEX"; a line without a blank is skipped.
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        std::string bytes;
        // Hex pairs become bytes, so "7 4142" gives streams[7] = "AB"; an odd final digit is
        // ignored.
        for (size_t i = blank + 1; i + 1 < line.size(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16)));
        streams[std::stoi(line.substr(0, blank))] = std::move(bytes);
    }
    return streams;
}

CommandResult pdftotext(const std::filesystem::path& file,
                        const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"pdftotext"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file.string());
    // "-" sends the text to standard output, where the CommandResult captures it.
    argv.push_back("-");
    return runCommand(argv);
}

namespace {

// The pixels of a binary PPM file into image: "P6\n<width> <height>\n<maxval>\n",
// then the pixels. Nothing is set when the file is no such PPM.
void readPpm(const std::filesystem::path& file, PpmImage* image) {
    const std::string ppm = readFile(file);
    int consumed = 0;
    // Blanks in the format match any whitespace, the header's newlines included; %n records where
    // the header ended.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &image->width, &image->height, &image->maxval,
                    &consumed) != 3)
        return;
    // The +1 skips the single whitespace byte after maxval; the rest of the file is taken as
    // pixels.
    image->pixels = ppm.substr(static_cast<size_t>(consumed) + 1);
}

}  // namespace

std::string firstColouredPixel(const PpmImage& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Three bytes per pixel, rows from the top: pixel x=2, y=1 of a 10-wide image starts
            // at 3*(1*10+2) = 36.
            const size_t at = 3 * (static_cast<size_t>(y) * img.width + x);
            const auto r = static_cast<unsigned char>(img.pixels[at]);
            const auto g = static_cast<unsigned char>(img.pixels[at + 1]);
            const auto b = static_cast<unsigned char>(img.pixels[at + 2]);
            // A pixel is gray when its three samples are equal; the first other one in row order
            // is returned, as "4,0: 255 0 0".
            if (r != g || g != b)
                return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(r) +
                       " " + std::to_string(g) + " " + std::to_string(b);
        }
    return {};
}

PpmImage pdfimagesFirst(const std::filesystem::path& pdf) {
    const TempDir dir;
    PpmImage image;
    image.run = runCommand({"pdfimages", pdf.string(), (dir / "image").string()});
    // Only a first image that pdfimages saved as image-000.ppm is read; pixels are read only on
    // exit 0.
    if (image.run.exitCode == 0) readPpm(dir / "image-000.ppm", &image);
    return image;
}

PdftotextWords pdftotextWords(const std::filesystem::path& file, int page,
                              const std::vector<std::string>& options) {
    // -f and -l both set to page limit the output to that page; the caller's options follow.
    std::vector<std::string> argv = {"-bbox", "-f", std::to_string(page), "-l",
                                     std::to_string(page)};
    argv.insert(argv.end(), options.begin(), options.end());
    PdftotextWords out;
    out.run = pdftotext(file, argv);
    const std::string& html = out.run.out;
    // Reads the number after key, searching from a word's start; a key found nowhere further on
    // gives 0.
    auto number = [&html](size_t from, const char* key) {
        const size_t at = html.find(key, from);
        return at == std::string::npos ? 0.0
                                       : std::strtod(html.c_str() + at + std::strlen(key), nullptr);
    };
    for (size_t at = html.find("<word "); at != std::string::npos;
         at = html.find("<word ", at + 1)) {
        BoxedWord w;
        w.xMin = number(at, "xMin=\"");
        w.yMin = number(at, "yMin=\"");
        w.xMax = number(at, "xMax=\"");
        w.yMax = number(at, "yMax=\"");
        const size_t open = html.find('>', at);
        const size_t close = html.find("</word>", at);
        // A word with no '>' or no closing tag ends the scan; the words found so far are kept.
        if (open == std::string::npos || close == std::string::npos || close < open) break;
        // The text is taken raw between '>' and "</word>", so an entity such as &amp; stays as
        // written.
        w.text = html.substr(open + 1, close - open - 1);
        out.words.push_back(std::move(w));
    }
    return out;
}

PpmImage pdftoppmPage(const std::filesystem::path& pdf, int page, int dpi,
                      const std::vector<std::string>& options) {
    const TempDir dir;
    const std::string p = std::to_string(page);
    std::vector<std::string> argv = {"pdftoppm", "-r", std::to_string(dpi), "-f", p,
                                     "-l",       p,    "-singlefile"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(pdf.string());
    argv.push_back((dir / "page").string());
    PpmImage image;
    image.run = runCommand(argv);
    if (image.run.exitCode == 0) readPpm(dir / "page.ppm", &image);
    return image;
}

}  // namespace quillon::test

namespace quillon::test {

std::vector<int> pdfinfoPageWidths(const std::filesystem::path& file,
                                   const std::string& userPassword) {
    // 100000 as the last page lets pdfinfo list every page of any test document.
    const PdfinfoPages seen = pdfinfoPages(file, 1, 100000, userPassword);
    std::vector<int> widths;
    // When pdfinfo failed, count is -1 and the result is empty.
    for (int n = 1; n <= seen.count; ++n) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // A page with no MediaBox line leaves all four at 0 and yields width 0.
        std::sscanf(seen.line(n, "MediaBox").c_str(), "%lf %lf %lf %lf", &x1, &y1, &x2, &y2);
        // The width is truncated toward zero: "0.00 0.00 612.50 792.00" gives 612.
        widths.push_back(static_cast<int>(x2 - x1));
    }
    return widths;
}

}  // namespace quillon::test
