/*
 * Appends hand-made incremental updates to a PDF's bytes. previousTrailer reads the file's last
 * cross-reference data to find where it starts, how many numbers are used, and which of Root, Info
 * and ID to copy. Each writer then appends the objects and the cross-reference data for exactly
 * those objects, followed by a trailer whose Prev points back.
 */
#include "support/IncrementalUpdate.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "support/TestPdf.h"

namespace quillon::test {

namespace {

// What the new trailer takes over from the file's last one.
struct Previous {
    int64_t startXRef = -1;
    int size = 0;
    std::string kept;  // "/Root ... /Info ... /ID ..."
};

Previous previousTrailer(const std::string& pdf) {
    Previous p;
    std::unique_ptr<XRef> xref = openXRef(pdf);
    p.startXRef = xref->getStartXRefOffset();
    p.size = xref->getNumEntries();
    Object* trailer = xref->getTrailerDict();
    // The larger of the entry count and the trailer's Size is kept, so nextObjectNumber lands
    // above both.
    if (Object* size = trailer->dictGetNF("Size"); size->isInt())
        p.size = std::max(p.size, size->getInt());
    for (const char* key : {"Root", "Info", "ID"}) {
        Object* value = trailer->dictGetNF(key);
        // Keys that the last trailer lacks or holds as null are left out.
        if (value->isNull() || value->isNone()) continue;
        p.kept += std::string(" /") + key + " " + objectToText(value);
    }
    return p;
}

std::string header(int num, int gen) {
    return std::to_string(num) + " " + std::to_string(gen) + " obj\n";
}

bool isStreamBody(const std::string& body) {
    // Any body containing the text stream anywhere counts as a stream.
    return body.find("stream") != std::string::npos;
}

std::string withLineEnd(std::string pdf) {
    // Without a line end, the first appended header would run on from the old %%EOF line.
    if (!pdf.empty() && pdf.back() != '\n' && pdf.back() != '\r') pdf += '\n';
    return pdf;
}

}  // namespace

int nextObjectNumber(const std::string& pdf) {
    return previousTrailer(pdf).size;
}

std::string appendUpdate(const std::string& pdf, const std::vector<RawObject>& objects) {
    const Previous prev = previousTrailer(pdf);
    std::string out = withLineEnd(pdf);
    // Keyed by object number so that runs can be grouped; a number given twice is written twice
    // but keeps only the later offset.
    std::map<int, std::pair<int64_t, int>> offsets;
    int size = prev.size;
    for (const RawObject& o : objects) {
        offsets[o.num] = {static_cast<int64_t>(out.size()), o.gen};
        out += header(o.num, o.gen) + o.body + "\nendobj\n";
        size = std::max(size, o.num + 1);
    }
    const size_t xrefAt = out.size();
    out += "xref\n";
    // One subsection a run of consecutive numbers.
    for (auto it = offsets.begin(); it != offsets.end();) {
        auto end = it;
        int count = 0;
        while (end != offsets.end() && end->first == it->first + count) ++end, ++count;
        out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
        for (; it != end; ++it) {
            char line[32];
            // Each row is exactly 20 bytes: a ten-digit offset, a five-digit generation, n, a
            // space and a newline.
            std::snprintf(line, sizeof line, "%010lld %05d n \n",
                          static_cast<long long>(it->second.first), it->second.second);
            out += line;
        }
    }
    // Prev names the previous section's startxref so that a reader can follow the chain back.
    out += "trailer\n<< /Size " + std::to_string(size) + prev.kept + " /Prev " +
           std::to_string(prev.startXRef) + " >>\nstartxref\n" + std::to_string(xrefAt) +
           "\n%%EOF\n";
    return out;
}

std::string appendUpdateWithObjectStream(const std::string& pdf,
                                         const std::vector<RawObject>& objects, int objStmNum,
                                         int xrefNum) {
    const Previous prev = previousTrailer(pdf);
    std::string out = withLineEnd(pdf);
    // Entries: type, field 2 (offset or stream number), field 3 (generation
    // or index).
    std::map<int, std::pair<int, std::pair<int64_t, int>>> entries;
    std::string index, members;
    int count = 0;
    for (const RawObject& o : objects) {
        if (isStreamBody(o.body)) continue;
        // Offsets count from the start of members, which /First places just after the index and
        // its newline.
        index += std::to_string(o.num) + " " + std::to_string(members.size()) + " ";
        members += o.body + "\n";
        // Type-2 entries carry the object stream's number and the member's index; the object's own
        // generation is dropped.
        entries[o.num] = {2, {objStmNum, count++}};
    }
    // Size covers both new stream numbers as well as every object number.
    int size = std::max(prev.size, std::max(objStmNum, xrefNum) + 1);
    for (const RawObject& o : objects) {
        size = std::max(size, o.num + 1);
        if (!isStreamBody(o.body)) continue;
        entries[o.num] = {1, {static_cast<int64_t>(out.size()), o.gen}};
        out += header(o.num, o.gen) + o.body + "\nendobj\n";
    }
    // With no non-stream objects, no object stream is written and objStmNum gets no entry.
    if (count > 0) {
        const std::string data = index + "\n" + members;
        entries[objStmNum] = {1, {static_cast<int64_t>(out.size()), 0}};
        out += header(objStmNum, 0) + "<< /Type /ObjStm /N " + std::to_string(count) + " /First " +
               std::to_string(index.size() + 1) + " /Length " + std::to_string(data.size()) +
               " >>\nstream\n" + data + "\nendstream\nendobj\n";
    }
    const size_t xrefAt = out.size();
    entries[xrefNum] = {1, {static_cast<int64_t>(xrefAt), 0}};
    std::string rows, indexArray;
    for (const auto& [num, entry] : entries) {
        // Each entry is its own subsection of length one, so gaps between numbers need no rows.
        indexArray += std::to_string(num) + " 1 ";
        const auto [type, fields] = entry;
        const auto [second, third] = fields;
        // With W [1 4 2], a row holds one type byte, a four-byte big-endian field 2 and a two-byte
        // field 3; an offset of 1000 becomes 00 00 03 E8.
        rows += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += static_cast<char>((static_cast<uint64_t>(second) >> shift) & 0xFF);
        rows += static_cast<char>((third >> 8) & 0xFF);
        rows += static_cast<char>(third & 0xFF);
    }
    out += header(xrefNum, 0) + "<< /Type /XRef /Size " + std::to_string(size) + prev.kept +
           " /Prev " + std::to_string(prev.startXRef) + " /W [1 4 2] /Index [" + indexArray +
           "] /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return out;
}

}  // namespace quillon::test
