/*
 * Builds small PDF files as strings for tests, and opens or reads them through the project's
 * cross-reference and stream classes. makePdf numbers a list of bodies from 1 and passes them to
 * makeNumberedPdf, which writes the header, the objects, a classic xref table and a trailer whose
 * /Root is always object 1. annotatedPagePdf, flatPdf and secretsPdf are fixed layouts built on
 * it. findObjectHeaders finds "N G obj" headers in raw bytes, which openXRefScanned uses to build
 * an XRef without reading a table. The readStream helpers drain a Stream in three different ways.
 */
#include "support/TestPdf.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/edit/ObjectText.h"
#include "support/TestSupport.h"

namespace quillon::test {

std::string makePdf(const std::vector<std::string>& objects, const std::string& trailerExtra,
                    const std::string& header) {
    std::map<int, std::string> numbered;
    // Body i becomes object i+1, so the first body must be the catalog that the trailer's /Root
    // names.
    for (size_t i = 0; i < objects.size(); ++i) numbered[static_cast<int>(i) + 1] = objects[i];
    return makeNumberedPdf(numbered, trailerExtra, header);
}

std::string annotatedPagePdf(const std::string& annots, const std::vector<std::string>& more) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] " +
            (annots.empty() ? std::string() : "/Annots " + annots) + " >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return makePdf(objects);
}

std::string formXObject(const std::string& content, const std::string& extra) {
    // /Length counts the content's bytes only; the newline before endstream lies outside it.
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100]" + extra + " /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

std::string flatPdf(const std::vector<int>& widths, const std::vector<std::string>& extra,
                    const std::string& catalogExtra, const std::vector<std::string>& more) {
    // Slot 1 stays empty until the kids are known. Page i is object 3+i and `more` follows the
    // last page, so widths {100, 200} give pages 3 and 4, with `more` from 5.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
                                        ""};
    std::string kids;
    for (size_t i = 0; i < widths.size(); ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                          std::to_string(widths[i]) + " 300] " +
                          (i < extra.size() ? extra[i] : std::string()) + " >>");
    }
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(widths.size()) + " >>";
    objects.insert(objects.end(), more.begin(), more.end());
    return makePdf(objects);
}

std::string makeNumberedPdf(const std::map<int, std::string>& objects,
                            const std::string& trailerExtra, const std::string& header) {
    std::string out = header;
    std::map<int, size_t> offsets;
    // The map visits numbers in ascending order, so offsets grow with the object number.
    for (const auto& [num, body] : objects) {
        offsets[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    // /Size is one past the highest number, and missing numbers become free entries: objects 1 and
    // 3 give size 4, with object 2 listed free. An empty map gives size 1.
    const int size = objects.empty() ? 1 : objects.rbegin()->first + 1;
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    char line[32];
    for (int n = 1; n < size; ++n) {
        const auto at = offsets.find(n);
        if (at != offsets.end())
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", at->second);
        else
            std::snprintf(line, sizeof line, "0000000000 00000 f \n");
        out += line;
    }
    // trailerExtra is placed inside the trailer dictionary after /Root; startxref gives the offset
    // of the "xref" keyword.
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R" +
           (trailerExtra.empty() ? "" : " " + trailerExtra) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The same text-bearing places every time: page content (object 4), XMP metadata (object 6) and an
// Info dictionary (object 7) with literal, hex and array values. With withNote there is also a
// text annotation (object 8) whose contents hold escaped parentheses.
std::string secretsPdf(bool withNote, const std::string& trailerExtra) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (Secret text here) Tj ET";
    const std::string meta =
        "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
        "xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta><?xpacket end=\"w\"?>";
    std::string page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >>";
    if (withNote) page += " /Annots [8 0 R]";
    page += " >>";
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page,
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(meta.size()) +
            " >>\nstream\n" + meta + "\nendstream",
        "<< /Title (Plain title) /Author <FEFF00410042> /Keywords [(one) (two) <0001FF>] >>"};
    if (withNote)
        objs.push_back(
            "<< /Type /Annot /Subtype /Text /Rect [10 10 50 50] /Contents (A note \\(with\\) "
            "parens) /NM (n1) >>");
    std::string trailer = "/Info 7 0 R";
    if (!trailerExtra.empty()) {
        trailer += ' ';
        trailer += trailerExtra;
    }
    return makePdf(objs, trailer, "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
}

std::unique_ptr<XRef> openXRef(const std::string& bytes, const char* password, TPDFViewer* viewer) {
    // pw is released when this function returns, after the XRef has been built.
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    return std::make_unique<XRef>(
        new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr), viewer,
        pw.get());
}

std::unique_ptr<XRef> openXRefFile(const std::filesystem::path& path, const char* password,
                                   TPDFViewer* viewer) {
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    return std::make_unique<XRef>(new FileStream(openFileForRead(path.c_str()), nullptr, nullptr),
                                  viewer, pw.get());
}

std::vector<ObjectHeader> findObjectHeaders(const std::string& bytes) {
    // Returns the index just past the run of digits that starts at `at`, or `at` itself when there
    // is none.
    auto digitsAt = [&](size_t at) {
        size_t end = at;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
        return end;
    };
    std::vector<ObjectHeader> headers;
    size_t at = 0;
    while (at < bytes.size()) {
        // A header may begin only where a run of digits begins, so the "2" inside "12 0 obj" is
        // not taken for another header.
        const bool runStart = bytes[at] >= '0' && bytes[at] <= '9' &&
                              (at == 0 || bytes[at - 1] < '0' || bytes[at - 1] > '9');
        if (!runStart) {
            ++at;
            continue;
        }
        const size_t numEnd = digitsAt(at);
        // The generation is read only after exactly one space, and genEnd > numEnd + 1 requires at
        // least one digit there, followed at once by " obj". For "12 0 obj" at offset 0, numEnd is
        // 2 and genEnd is 4, giving {12, 0, 0}; scanning resumes at 8.
        const size_t genEnd =
            numEnd < bytes.size() && bytes[numEnd] == ' ' ? digitsAt(numEnd + 1) : numEnd;
        if (genEnd > numEnd + 1 && bytes.compare(genEnd, 4, " obj") == 0) {
            headers.push_back(
                {static_cast<int>(std::strtol(bytes.c_str() + at, nullptr, 10)),
                 static_cast<int>(std::strtol(bytes.c_str() + numEnd + 1, nullptr, 10)), at});
            at = genEnd + 4;
        } else {
            // Without a match the whole digit run is skipped, so "12 0 R" moves on past "12".
            at = numEnd;
        }
    }
    return headers;
}

std::vector<int> objectNumbersAtLineStarts(const std::string& bytes) {
    std::vector<int> nums;
    // Only headers at the start of the bytes or right after a line break count; a header with
    // other text before it on its line is dropped.
    for (const ObjectHeader& h : findObjectHeaders(bytes))
        if (h.offset == 0 || bytes[h.offset - 1] == '\n' || bytes[h.offset - 1] == '\r')
            nums.push_back(h.num);
    return nums;
}

std::unique_ptr<XRef> openXRefScanned(const std::filesystem::path& path,
                                      std::vector<int>* numbers) {
    // The XRef starts with no table read. Each header found is entered with its byte offset and
    // generation, and numbers receives every header's number in file order, duplicates included.
    auto xref = std::make_unique<XRef>(
        nullptr, new FileStream(openFileForRead(path.c_str()), nullptr, nullptr), 0);
    for (const ObjectHeader& h : findObjectHeaders(readFile(path))) {
        xref->setSectionEntry(h.num, 1, static_cast<int64_t>(h.offset), h.gen);
        if (numbers) numbers->push_back(h.num);
    }
    return xref;
}

std::string readStream(Stream* s, int chunk) {
    std::string out;
    // Reset first, so earlier reads of the same stream do not change the result.
    s->reset();
    std::vector<char> buf(static_cast<size_t>(chunk));
    int n;
    // Reading stops at the first block that returns zero or less.
    while ((n = s->readBlock(buf.data(), chunk)) > 0)
        out.append(buf.data(), static_cast<size_t>(n));
    return out;
}

std::string readStreamChars(Stream* s) {
    std::string out;
    s->reset();
    int c;
    while ((c = s->getChar()) != -1) out += static_cast<char>(c);
    return out;
}

std::string readStreamLookedChars(Stream* s) {
    s->reset();
    std::string out;
    size_t lookedAmiss = 0;
    for (;;) {
        // Each byte is peeked with lookChar before getChar consumes it. The end test comes after
        // the comparison, so a lookChar that disagrees at the end of the stream is counted too.
        const int look = s->lookChar();
        const int c = s->getChar();
        if (look != c) ++lookedAmiss;
        if (c < 0) break;
        out.push_back(static_cast<char>(c));
    }
    // A non-fatal check: the bytes read are returned even when a look differed.
    EXPECT_EQ(lookedAmiss, 0u) << "bytes whose look differed from their reading";
    return out;
}

std::string streamObject(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

std::string storedStreamBytes(Object* streamObj) {
    const std::string text = objectToText(streamObj);
    const size_t begin = text.find("stream\r\n");
    const size_t end = text.rfind("\r\nendstream");
    if (begin == std::string::npos || end == std::string::npos || end < begin + 8) return "<none>";
    return text.substr(begin + 8, end - begin - 8);
}

}  // namespace quillon::test
