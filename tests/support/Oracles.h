#pragma once
// The outside programs the suites check our output against (qpdf, pdfinfo,
// pdftoppm, and the fixture script's qpdf summary), each run and read in one
// place. Where a helper parses what a program printed it also hands back the
// run itself, so a test can say how it failed.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace quillon::test {

// `qpdf --check` of a file, opened with `password` when one is given.
CommandResult qpdfCheck(const std::filesystem::path& file, const std::string& password = {});
// The same as an assertion: qpdf exits with 0 (nothing wrong found).
::testing::AssertionResult qpdfChecksClean(const std::filesystem::path& file,
                                           const std::string& password = {});

// `qpdf --show-object=NUM [options] FILE`: one object in qpdf's text form
// (options such as "--password=user" or "--raw-stream-data").
CommandResult qpdfShowObject(const std::filesystem::path& file, int num,
                             const std::vector<std::string>& options = {});

// qpdf's encryption of `in` into `out`: `encryptArgs` are the passwords, key
// length and their options, `writeArgs` the write options after "--".
CommandResult qpdfEncrypt(const std::filesystem::path& in, const std::filesystem::path& out,
                          const std::vector<std::string>& encryptArgs,
                          const std::vector<std::string>& writeArgs = {});

// What plain `pdfinfo` complains of while reading a file: each line on its
// standard error that holds "Error" or "Failed" (as when it must rebuild a
// damaged table), and its exit code when that is not 0. Empty when it read
// the file without complaint.
std::string pdfinfoComplaints(const std::filesystem::path& file,
                              const std::string& userPassword = {});
// Both outside readers at once: qpdf --check finds nothing (exit code 0) and
// pdfinfo complains of nothing.
::testing::AssertionResult readsWithoutErrors(const std::filesystem::path& file,
                                              const std::string& password = {});

// The value of one line of plain `pdfinfo` ("Title", "PDF version"), its
// leading blanks taken off; empty when pdfinfo has no such line.
std::string pdfinfoField(const std::filesystem::path& file, const std::string& field,
                         const std::string& userPassword = {});

// What `pdfinfo -box` says about pages first..last: the page count ("Pages:")
// and, for each page, each "Page N WHAT: values" line as WHAT without its
// colon ("MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox", "rot",
// "size") and the values with single blanks between them.
struct PdfinfoPages {
    CommandResult run;
    int count = -1;
    std::map<int, std::map<std::string, std::string>> pages;

    // The values of one line about a page; "" when pdfinfo had no such line.
    std::string line(int page, const std::string& what) const;
};
PdfinfoPages pdfinfoPages(const std::filesystem::path& file, int first, int last,
                          const std::string& userPassword = {});
// The width of every page's MediaBox as pdfinfo reports it, in page order.
std::vector<int> pdfinfoPageWidths(const std::filesystem::path& file,
                                   const std::string& userPassword = {});

// The outline as `qpdf --json` reads it, one item per entry in document
// order: depth from 0, the item's object number, the first element of a
// destination array ("-" for anything else), the page qpdf names for it (0
// for none) and the title, with control characters made blanks.
struct QpdfOutlineItem {
    int depth = 0;
    int object = 0;
    std::string dest;
    int page = 0;
    std::string title;
};
struct QpdfOutline {
    CommandResult run;  // qpdf's own run
    std::vector<QpdfOutlineItem> items;
};
QpdfOutline qpdfOutline(const std::filesystem::path& file, const std::string& password = {});

// The numbers of the objects that the cross-reference data qpdf reads
// (`--show-xref`) places at or after offset, sorted: what an incremental
// update wrote when offset is the original file's size. Objects inside an
// object stream count when the stream does.
std::vector<int> qpdfObjectsFrom(const std::filesystem::path& file, int64_t offset);

// One line per object as "NUM KIND KEYS" (keys sorted), from lines in that
// form: trailing blanks dropped, empty lines and null objects (qpdf lists
// freed numbers as null) left out.
std::string objectSummaryLines(const std::string& lines);
// The same lines for every object qpdf finds in a file (the fixture script's
// --summary).
std::string qpdfObjectSummary(const std::filesystem::path& file);

// Every stream of a file that qpdf decodes whole (each of its filters a
// general-purpose one), by object number: the decoded bytes. Streams qpdf
// leaves encoded are not listed.
std::map<int, std::string> qpdfDecodedStreams(const std::filesystem::path& file);

// The text pdftotext finds (`options` go before the file, such as "-f 2" or
// "-upw PASSWORD"), written to standard output.
CommandResult pdftotext(const std::filesystem::path& file,
                        const std::vector<std::string>& options = {});

// The words `pdftotext -bbox` finds on one page, in its order, each with its
// box in points from the top left corner (of the crop box with the option
// "-cropbox", else of the media box). The text is as pdftotext writes it
// into its HTML, entities unresolved.
struct BoxedWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
struct PdftotextWords {
    CommandResult run;
    std::vector<BoxedWord> words;
};
PdftotextWords pdftotextWords(const std::filesystem::path& file, int page,
                              const std::vector<std::string>& options = {});

// One page as pdftoppm draws it (binary PPM, red, green and blue bytes per
// pixel, rows from the top); `options` go before the file (such as
// "-hide-annotations"). Empty pixels when pdftoppm failed.
struct PpmImage {
    CommandResult run;
    int width = 0;
    int height = 0;
    int maxval = 0;
    std::string pixels;
};
PpmImage pdftoppmPage(const std::filesystem::path& pdf, int page, int dpi,
                      const std::vector<std::string>& options = {});
// The first image of a document as `pdfimages` writes it when it is a colour
// image (a PPM); empty pixels otherwise.
PpmImage pdfimagesFirst(const std::filesystem::path& pdf);
// The first pixel whose red, green and blue differ, as "x,y: r g b"; empty
// when the image is all gray.
std::string firstColouredPixel(const PpmImage& img);

}  // namespace quillon::test
