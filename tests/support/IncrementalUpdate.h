#pragma once
// Incremental updates written by hand, for tests that tamper with a saved
// document the way another program could: the given objects appended after
// the file's last "%%EOF", then a cross-reference section for them and a
// trailer that names the section before (Prev) and keeps the document's
// Root, Info and ID.

#include <string>
#include <vector>

namespace quillon::test {

// One object of an update: "num gen obj" body "endobj".
struct RawObject {
    int num = 0;
    std::string body;
    int gen = 0;
};

// The file's bytes with an update appended: the objects, a classic
// cross-reference table and a trailer (Size, Prev, Root, Info, ID).
std::string appendUpdate(const std::string& pdf, const std::vector<RawObject>& objects);

// The same with a cross-reference stream (numbered xrefNum): the objects
// that are no streams go into a new object stream (numbered objStmNum), the
// streams stand on their own. Neither stream is compressed.
std::string appendUpdateWithObjectStream(const std::string& pdf,
                                         const std::vector<RawObject>& objects, int objStmNum,
                                         int xrefNum);

// The number a new object of an update to pdf gets: the trailer's Size.
int nextObjectNumber(const std::string& pdf);

}  // namespace quillon::test
