#pragma once
// Small PDF files written by the tests and benchmarks themselves, opening
// bytes or files with the engine's cross-reference reader, and reading
// streams back.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"

namespace quillon::test {

// A classic PDF file: `header`, then object i + 1 with body objects[i]
// (object 1 is the catalog), a table of their offsets and a trailer with
// /Size, /Root 1 0 R and `trailerExtra`.
std::string makePdf(const std::vector<std::string>& objects, const std::string& trailerExtra = {},
                    const std::string& header = "%PDF-1.4\n");

// The same from numbered bodies; numbers below the highest without a body are
// free entries of the table.
std::string makeNumberedPdf(const std::map<int, std::string>& objects,
                            const std::string& trailerExtra = {},
                            const std::string& header = "%PDF-1.4\n");

// A document of `widths.size()` pages under one root (object 2); page i is
// object 3 + i, `widths[i]` points wide and 300 high, with `extra[i]` in its
// dictionary; `more` objects follow the pages.
std::string flatPdf(const std::vector<int>& widths, const std::vector<std::string>& extra = {},
                    const std::string& catalogExtra = "",
                    const std::vector<std::string>& more = {});

// A document of one 400 x 400 page (object 3) whose "Annots" entry is
// `annots` (empty: none), with the objects `more` from 4 on.
std::string annotatedPagePdf(const std::string& annots, const std::vector<std::string>& more);
// A form XObject over [0 0 100 100] drawing `content`; `extra` goes into its
// dictionary.
std::string formXObject(const std::string& content, const std::string& extra = "");

// A small document with something to hide wherever encryption reaches:
// strings in the information dictionary (object 7: literal, UTF-16 and in an
// array), a content stream (4) and a metadata stream (6). With `withNote`
// the page also has a text annotation (8) whose contents hold escaped
// parentheses. `trailerExtra` follows "/Info 7 0 R".
std::string secretsPdf(bool withNote, const std::string& trailerExtra = {});

// The cross-reference data of a document in memory (the bytes are copied)
// or in a file, opened with `password` (none when null).
std::unique_ptr<XRef> openXRef(const std::string& bytes, const char* password = nullptr,
                               TPDFViewer* viewer = nullptr);
std::unique_ptr<XRef> openXRefFile(const std::filesystem::path& path,
                                   const char* password = nullptr, TPDFViewer* viewer = nullptr);

// One "NUM GEN obj" header in a file's bytes.
struct ObjectHeader {
    int num = 0;
    int gen = 0;
    size_t offset = 0;  // of its first digit
};
// Every header in the bytes, in order, wherever it stands: a scan for the
// text, not a parse.
std::vector<ObjectHeader> findObjectHeaders(const std::string& bytes);
// The object numbers of the headers that begin a line.
std::vector<int> objectNumbersAtLineStarts(const std::string& bytes);
// A table over a file made from scanning it for headers instead of reading
// its cross-reference data; `numbers` gets the object numbers found, in file
// order.
std::unique_ptr<XRef> openXRefScanned(const std::filesystem::path& path,
                                      std::vector<int>* numbers = nullptr);

// Everything the stream gives from its start, read `chunk` bytes at a time.
std::string readStream(Stream* s, int chunk = 4096);
// The same, one getChar at a time (the path a parser reads).
std::string readStreamChars(Stream* s);
// The same, each byte looked at first (lookChar) and expected to be the byte
// read next.
std::string readStreamLookedChars(Stream* s);

// The bytes between "stream\r\n" and "\r\nendstream" in our serialiser's text
// of a stream object; "<none>" without them.
std::string storedStreamBytes(Object* streamObj);

// A stream object's text: its dictionary of `entries` and the length of
// `data`, then the data as stored.
std::string streamObject(const std::string& entries, const std::string& data);

}  // namespace quillon::test
