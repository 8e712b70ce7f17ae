#include "support/TestPdf.h"

#include <cstdio>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/edit/ObjectText.h"

namespace quillon::test {

std::string makePdf(const std::vector<std::string>& objects, const std::string& trailerExtra,
                    const std::string& header) {
    std::map<int, std::string> numbered;
    for (size_t i = 0; i < objects.size(); ++i) numbered[static_cast<int>(i) + 1] = objects[i];
    return makeNumberedPdf(numbered, trailerExtra, header);
}

std::string makeNumberedPdf(const std::map<int, std::string>& objects,
                            const std::string& trailerExtra, const std::string& header) {
    std::string out = header;
    std::map<int, size_t> offsets;
    for (const auto& [num, body] : objects) {
        offsets[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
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
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R" +
           (trailerExtra.empty() ? "" : " " + trailerExtra) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::unique_ptr<XRef> openXRef(const std::string& bytes, const char* password, TPDFViewer* viewer) {
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    return std::make_unique<XRef>(
        new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr), viewer,
        pw.get());
}

std::unique_ptr<XRef> openXRefFile(const std::filesystem::path& path, const char* password) {
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    return std::make_unique<XRef>(new FileStream(openFileForRead(path.c_str()), nullptr, nullptr),
                                  nullptr, pw.get());
}

std::string readStream(Stream* s, int chunk) {
    std::string out;
    s->reset();
    std::vector<char> buf(static_cast<size_t>(chunk));
    int n;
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

std::string storedStreamBytes(Object* streamObj) {
    const std::string text = objectToText(streamObj);
    const size_t begin = text.find("stream\r\n");
    const size_t end = text.rfind("\r\nendstream");
    if (begin == std::string::npos || end == std::string::npos || end < begin + 8) return "<none>";
    return text.substr(begin + 8, end - begin - 8);
}

}  // namespace quillon::test
