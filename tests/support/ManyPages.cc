/*
 * Generates large test documents. notesDocument writes plain objects through makePdf.
 * objectStreamDocument lays out the bytes itself, packing the dictionaries into compressed object
 * streams with a compressed cross-reference stream. largestManualPages has qpdf build a long
 * document from the biggest real-world file.
 */
#include "support/ManyPages.h"

#include <algorithm>
#include <map>
#include <vector>

#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon::test {

std::string notesDocument(int pages) {
    // The empty second body reserves number 2 for the page tree, which is filled in once the kids
    // are known.
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        std::string text;
        // Forty lines run from y 720 down by 15 to 135.
        for (int line = 0; line < 40; ++line)
            text += "BT /F1 10 Tf 72 " + std::to_string(720 - 15 * line) + " Td (Page " +
                    std::to_string(p + 1) + " line " + std::to_string(line) + ") Tj ET\n";
        objs.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text +
                       "\nendstream");
        // Bodies are numbered from 1, so the size right after a push is the new object's number:
        // page p gets contents 3 + 3p, its note 4 + 3p and the page itself 5 + 3p.
        const int contents = static_cast<int>(objs.size());
        objs.push_back("<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note " +
                       std::to_string(p + 1) + ") /M (D:20240102030405) >>");
        const int note = static_cast<int>(objs.size());
        objs.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(contents) +
                       " 0 R /Annots [" + std::to_string(note) + " 0 R] >>");
        kids += std::to_string(objs.size()) + " 0 R ";
    }
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The font is the last body, so its number is the final size. MediaBox and the font resources
    // sit on the page tree for every page to inherit.
    objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
              " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(objs.size()) +
              " 0 R >> >> >>";
    return makePdf(objs);
}

// Content streams stand as plain objects, since a stream cannot sit inside an object stream. Every
// dictionary goes into object streams of up to 100 members each, and one cross-reference stream
// covers every number.
std::string objectStreamDocument(int pages) {
    // 1 the catalog, 2 the page tree, 3 the font; page p's content stream is
    // 4 + 2p and its dictionary 5 + 2p.
    std::map<int, std::string> dicts = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
    std::map<int, std::string> streams;
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        const std::string text =
            "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(p + 1) + " of the manual) Tj ET";
        streams[4 + 2 * p] =
            "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
        dicts[5 + 2 * p] =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
            "/Font << /F1 3 0 R >> >> /Contents " +
            std::to_string(4 + 2 * p) + " 0 R >>";
        kids += std::to_string(5 + 2 * p) + " 0 R ";
    }
    dicts[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";

    // Each entry as the cross-reference stream gives it: type, field 2, field 3.
    struct Row {
        int type, f2, f3;
    };
    std::map<int, Row> rows;
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    for (const auto& [num, text] : streams) {
        // The row is recorded before the object is appended, so the offset is where the object's
        // header starts.
        rows[num] = {1, static_cast<int>(out.size()), 0};
        out += std::to_string(num) + " 0 obj\n" + text + "\nendobj\n";
    }
    // Object streams take numbers above the highest dictionary: with 2 pages the dictionaries end
    // at 7, so the first object stream is 8.
    int next = dicts.rbegin()->first + 1;
    std::vector<int> members;
    for (const auto& entry : dicts) members.push_back(entry.first);
    for (size_t at = 0; at < members.size(); at += 100) {
        std::string head, body;
        const size_t end = std::min(members.size(), at + 100);
        for (size_t i = at; i < end; ++i) {
            head += std::to_string(members[i]) + " " + std::to_string(body.size()) + " ";
            body += dicts[members[i]] + "\n";
            // Each member gets a type-2 row naming its object stream and its index within this
            // batch.
            rows[members[i]] = {2, next, static_cast<int>(i - at)};
        }
        const std::string data = zlibDeflated(head + body);
        rows[next] = {1, static_cast<int>(out.size()), 0};
        // head ends in a space, so /First is head's size and the first member starts right after
        // it.
        out += std::to_string(next) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(end - at) +
               " /First " + std::to_string(head.size()) + " /Filter /FlateDecode /Length " +
               std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
        ++next;
    }
    const int xrefNum = next;
    rows[xrefNum] = {1, static_cast<int>(out.size()), 0};
    std::string table;
    // Rows run from 0 to the cross-reference stream's own number; any number without a row is
    // written as free, with 0 taking generation 65535.
    for (int num = 0; num <= xrefNum; ++num) {
        const auto found = rows.find(num);
        const Row r = found != rows.end() ? found->second : Row{0, 0, num == 0 ? 65535 : 0};
        const unsigned char bytes[7] = {
            static_cast<unsigned char>(r.type),     static_cast<unsigned char>(r.f2 >> 24),
            static_cast<unsigned char>(r.f2 >> 16), static_cast<unsigned char>(r.f2 >> 8),
            static_cast<unsigned char>(r.f2),       static_cast<unsigned char>(r.f3 >> 8),
            static_cast<unsigned char>(r.f3)};
        // Each row is seven bytes, matching W [1 4 2], with its fields big-endian.
        table.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    const std::string data = zlibDeflated(table);
    const size_t startxref = out.size();
    // Without /Index the rows cover 0 to Size - 1, and since there is a single section there is no
    // Prev.
    out += std::to_string(xrefNum) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xrefNum + 1) +
           " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" + std::to_string(startxref) +
           "\n%%EOF\n";
    return out;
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
    // qpdf exits with 3 when it succeeded with warnings, so both 0 and 3 count as success.
    if (r.exitCode != 0 && r.exitCode != 3) return false;
    // The second run keeps pages 1 to `pages` of the joined file.
    r = runCommand({"qpdf", "--empty", "--pages", many.string(), "1-" + std::to_string(pages), "--",
                    out.string()});
    return r.exitCode == 0 || r.exitCode == 3;
}

}  // namespace quillon::test
