// `quillon info` and `quillon show` on the cross-reference layouts, checked
// against pdfinfo and qpdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/FormFixtures.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::fixtures;

// Runs `info` on the file and turns every output line that holds ": " into a map entry, split at
// the first ": " so a value may itself hold colons. For example, "trailer keys: Size Root" gives
// the key "trailer keys" with the value "Size Root". Lines without ": ", such as the indented
// outline entries, are dropped, and a repeated key keeps its last value. The exit code is passed
// out only when a pointer is given.
std::map<std::string, std::string> info(const fs::path& file, int* exitCode = nullptr) {
    auto r = test::runCommand({test::toolPath(), "info", file.string()});
    if (exitCode) *exitCode = r.exitCode;
    std::map<std::string, std::string> fields;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return fields;
}

// Objects qpdf finds in the file (freed numbers excepted).
int qpdfObjectCount(const fs::path& file) {
    // The summary has one line per object, so the number of newline characters is the count that
    // `info` must print under "objects".
    const std::string lines = test::qpdfObjectSummary(file);
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

std::string withoutSpace(std::string s) {
    // Removes every white-space character so that `show` and qpdf may lay out the same object
    // differently. The cast to unsigned char keeps std::isspace defined for bytes above 127.
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }),
            s.end());
    return s;
}

TEST(InfoToolTest, DescribesEveryLayoutAsTheOraclesDo) {
    struct Case {
        fs::path file;
        std::string revisions;
        std::string trailerKeys;  // empty: not checked
    };
    // Opening a form that asks for its appearances makes new objects, and a
    // file may carry bytes before its header: neither changes what the data
    // on disk says.
    test::TempDir dir;
    const fs::path form = dir / "form-needs-appearances.pdf";
    test::writeFile(form, test::formPdf(true, {"(eighteen)"}));
    const fs::path junk = dir / "bytes-before-header.pdf";
    // The prefix "bytes before the header\n" is 24 characters long, so every object of the sample
    // sits 24 bytes later than the offsets stored in it say. The expected fields are still exactly
    // what pdfinfo and qpdf report for the shifted file.
    test::writeFile(junk, "bytes before the header\n" + test::readFile(test::samplePdf()));
    // Only the linearized and the updated fixture expect one revision; all the others expect zero.
    const std::vector<Case> cases = {
        {form, "0", "Size Root"},
        {junk, "0", "Size Root"},
        {test::samplePdf(), "0", "Size Root"},
        {fixtures() / "xref-objstm-flate.pdf", "0", ""},
        {fixtures() / "xref-linearized-objstm.pdf", "1", ""},
        {fixtures() / "xref-qdf.pdf", "0", ""},
        {fixtures() / "xref-hybrid.pdf", "0", "Size Root Info XRefStm"},
        {fixtures() / "xref-update.pdf", "1", "Size Root Prev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        int code = -1;
        // The fields are read with operator[], so a field the tool did not print reads as an empty
        // string and fails its comparison instead of throwing.
        auto fields = info(c.file, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(fields["version"], test::pdfinfoField(c.file, "PDF version"));
        EXPECT_EQ(fields["objects"], std::to_string(qpdfObjectCount(c.file)));
        EXPECT_EQ(fields["revisions"], c.revisions);
        EXPECT_EQ(fields["encrypted"], "no");
        if (!c.trailerKeys.empty()) {
            EXPECT_EQ(fields["trailer keys"], c.trailerKeys);
        }
        // Root must be among the trailer keys in every case, including those whose full key list
        // is left unchecked.
        EXPECT_NE(fields["trailer keys"].find("Root"), std::string::npos);
    }
}

TEST(InfoToolTest, EncryptionIsReportedAndDamageRefused) {
    test::TempDir dir;
    const fs::path enc = dir / "encrypted.pdf";
    // qpdf encrypts the sample with user password "user", owner password "owner" and 256-bit keys;
    // no password is passed to `info` below.
    auto made = test::qpdfEncrypt(test::samplePdf(), enc, {"user", "owner", "256"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    int code = -1;
    auto fields = info(enc, &code);
    // Described as far as the cross-reference data goes, then refused for
    // the missing password.
    EXPECT_EQ(code, 1);
    // Even with exit code 1, the lines printed before the refusal are parsed, so the encryption
    // state and trailer keys can still be checked.
    EXPECT_EQ(fields["encrypted"], "yes");
    EXPECT_NE(fields["trailer keys"].find("Encrypt"), std::string::npos);

    // No cross-reference data at all: nothing to describe.
    auto none =
        test::runCommand({test::toolPath(), "info", (fixtures() / "xref-no-xref.pdf").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no cross-reference data"), std::string::npos);
    // A damaged older section fails the whole table.
    const fs::path broken = dir / "broken.pdf";
    std::string bytes = test::readFile(fixtures() / "xref-update.pdf");
    // Each entry of a classic cross-reference table ends in a type letter, n or f. Writing x over
    // the first " 00000 n \n" found in the file (exactly 10 characters) leaves an entry of no
    // known type in the section written first.
    bytes.replace(bytes.find(" 00000 n \n"), 10, " 00000 x \n");
    test::writeFile(broken, bytes);
    auto damaged = test::runCommand({test::toolPath(), "info", broken.string()});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("damaged"), std::string::npos);

    // A missing file argument is a usage error and exits with 2. A file that does not exist is
    // kept apart from that and exits with 1.
    EXPECT_EQ(test::runCommand({test::toolPath(), "info"}).exitCode, 2);
    EXPECT_EQ(test::runCommand({test::toolPath(), "info", (dir / "missing.pdf").string()}).exitCode,
              1);
}

TEST(InfoToolTest, ShowFindsObjectsThroughTheTableAndFallsBackToScanning) {
    // Members of a compressed object stream are found only through the table.
    const fs::path packed = fixtures() / "xref-objstm-flate.pdf";
    int checked = 0;
    // Objects 1 to 6 are tried. Any object that qpdf cannot show, or whose text contains "stream",
    // is skipped, so only objects without stream data are compared.
    for (int num = 1; num <= 6; ++num) {
        auto expected = test::qpdfShowObject(packed, num);
        if (expected.exitCode != 0 || expected.out.find("stream") != std::string::npos) continue;
        auto shown =
            test::runCommand({test::toolPath(), "show", packed.string(), std::to_string(num)});
        EXPECT_EQ(shown.exitCode, 0) << num << shown.err;
        // Because white space is removed on both sides, "<< /Type /Pages >>" and "<</Type/Pages>>"
        // compare as equal.
        EXPECT_EQ(withoutSpace(shown.out), withoutSpace(expected.out)) << num;
        ++checked;
    }
    // At least three objects must really have been compared, so the loop cannot pass by skipping
    // every number.
    EXPECT_GE(checked, 3);
    // The newest version of an updated object.
    auto updated = test::runCommand(
        {test::toolPath(), "show", (fixtures() / "xref-update.pdf").string(), "3"});
    // Object 3 exists in more than one section of this fixture; only the box of the newest version
    // is accepted.
    EXPECT_NE(updated.out.find("[0 0 300 300]"), std::string::npos);
    // Without cross-reference data the headers are scanned.
    auto scanned = test::runCommand(
        {test::toolPath(), "show", (fixtures() / "xref-no-xref.pdf").string(), "2"});
    EXPECT_EQ(scanned.exitCode, 0);
    EXPECT_NE(scanned.out.find("/Pages"), std::string::npos);
}

// The lines after the first one that starts with `from`, up to the next line
// without leading blanks.
std::vector<std::string> block(const std::string& out, const std::string& from) {
    // Example: given "outline: 2\n  Chapter 1 (page 1)\n    Section 1.1 (page 2)\nnamed
    // destinations: 2\n" and from "outline: ", the header line turns collecting on without being
    // kept. The two indented lines are gathered, and "named destinations: 2" ends the block. An
    // empty line also ends it. If no line starts with from, the result is empty.
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (inside && (line.empty() || line[0] != ' ')) break;
        if (inside) lines.push_back(line);
        // rfind(from, 0) == 0 tests whether the line starts with from. It runs after the push, so
        // the header line itself is never collected.
        if (line.rfind(from, 0) == 0) inside = true;
    }
    return lines;
}

TEST(InfoToolTest, DescribesPagesOutlineAndNamedDestinations) {
    // Outline items 5 and 6 under root 8, item 7 under 5; the looping variant
    // sends 6's Next back to 5 and 7's Next to itself.
    auto objects = [](bool loop) {
        // The strings are numbered 1 to 8 in order, which is what the references assume. The first
        // named destination, intro, comes from the catalog's /Dests dictionary and the second from
        // the /Names tree.
        return std::vector<std::string>{
            "<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R /Dests << /intro [3 0 R /Fit] >> "
            "/Names << /Dests << /Names [(second) [4 0 R /XYZ 0 0 null]] >> >> >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 400] >>",
            "<< /Type /Page /Parent 2 0 R /Rotate 90 /CropBox [10 20 200 300] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /ID (fixed-page-id) >>",
            "<< /Title (Chapter 1) /Parent 8 0 R /First 7 0 R /Last 7 0 R /Next 6 0 R "
            "/Dest [3 0 R /Fit] >>",
            std::string("<< /Title <FEFF4E2D6587> /Parent 8 0 R /Prev 5 0 R /Dest (second)") +
                (loop ? " /Next 5 0 R" : "") + " >>",
            std::string("<< /Title (Section 1.1) /Parent 5 0 R /A << /S /GoTo /D [4 0 R /Fit] >>") +
                (loop ? " /Next 7 0 R" : "") + " >>",
            "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 3 >>",
        };
    };
    test::TempDir dir;
    const fs::path plain = dir / "outline.pdf";
    const fs::path looping = dir / "outline-loop.pdf";
    test::writeFile(plain, test::makePdf(objects(false)));
    test::writeFile(looping, test::makePdf(objects(true)));
    // Each outline level is indented two more spaces, so item 7, under item 5, sits deeper. Item 6
    // reaches page 2 through the named destination (second), and item 7 through its GoTo action.
    // The third title is written as a hex string and expected back as UTF-8 text.
    const std::vector<std::string> outline = {"  Chapter 1 (page 1)", "    Section 1.1 (page 2)",
                                              "  \u4e2d\u6587 (page 2)"};

    // Both files must give identical descriptions, so on the looping file the walk must stop at
    // items it has already met instead of listing them again or never ending.
    for (const fs::path& file : {plain, looping}) {
        SCOPED_TRACE(file.filename().string());
        int code = -1;
        auto fields = info(file, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(fields["pages"], "2");
        // Page 1 has no MediaBox of its own and takes 0 0 300 400 from the page tree. Page 2 has
        // no CropBox, so its crop box equals its own media box.
        EXPECT_EQ(fields["page 1 media"], "0.00 0.00 300.00 400.00");
        EXPECT_EQ(fields["page 1 crop"], "10.00 20.00 200.00 300.00");
        EXPECT_EQ(fields["page 1 rotate"], "90");
        // A page without an ID is shown without one: looking gives it none.
        EXPECT_EQ(fields["page 1 id"], "none");
        EXPECT_EQ(fields["page 2 media"], "0.00 0.00 595.00 842.00");
        EXPECT_EQ(fields["page 2 crop"], "0.00 0.00 595.00 842.00");
        EXPECT_EQ(fields["page 2 rotate"], "0");
        EXPECT_EQ(fields["page 2 id"], "fixed-page-id");
        // Only the two top-level items, 5 and 6, are counted here, not the /Count 3 in the outline
        // root.
        EXPECT_EQ(fields["outline"], "2");
        EXPECT_EQ(fields["named destinations"], "2");
        auto r = test::runCommand({test::toolPath(), "info", file.string()});
        EXPECT_EQ(block(r.out, "outline: "), outline);
        EXPECT_EQ(block(r.out, "named destinations: "),
                  (std::vector<std::string>{"  intro (page 1)", "  second (page 2)"}));
    }

    // The oracles on the well-formed one: pdfinfo's boxes, qpdf's titles.
    const test::PdfinfoPages boxes = test::pdfinfoPages(plain, 1, 2);
    EXPECT_EQ(boxes.line(1, "CropBox"), "10.00 20.00 200.00 300.00") << boxes.run.out;
    EXPECT_EQ(boxes.line(1, "rot"), "90") << boxes.run.out;
    EXPECT_EQ(boxes.line(2, "MediaBox"), "0.00 0.00 595.00 842.00") << boxes.run.out;
    const test::QpdfOutline theirs = test::qpdfOutline(plain);
    std::vector<std::string> titles;
    for (const test::QpdfOutlineItem& item : theirs.items) titles.push_back(item.title);
    for (const char* title : {"Chapter 1", "Section 1.1", "\u4e2d\u6587"}) {
        EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title << "\n"
                                                                                << theirs.run.out;
    }
}

// The words of a text, white space of any kind between them.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Media boxes and text positions written with signs and points where plain
// integers usually stand give the page size and the text pdfinfo and
// pdftotext find. The letter-sized box is the one met in a real file; a
// box read wrong falls back to letter size, so the other size shows it.
TEST(InfoToolTest, SignedNumbersInThePageReadAsTheOraclesReadThem) {
    struct Case {
        std::string box;
        std::string media;
    } const cases[] = {
        {"[+0 .0 +612. 792]", "0.00 0.00 612.00 792.00"},
        {"[+.0 0. +300 400.]", "0.00 0.00 300.00 400.00"},
    };
    // The content stream uses signed and point-ended numbers too, "+24." for the font size and
    // "+36 +300." for the position, so text extraction meets them as well.
    const std::string content = "BT /F1 +24. Tf +36 +300. Td (Signed numbers read) Tj ET";
    test::TempDir dir;
    const fs::path file = dir / "signed-media-box.pdf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The same path is rewritten for each case, so each pass reads only its own box.
        test::writeFile(file, test::makePdf({
                                  "<< /Type /Catalog /Pages 2 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox " + c.box +
                                      " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
                                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                                      content + "\nendstream",
                                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                              }));
        int code = -1;
        auto fields = info(file, &code);
        EXPECT_EQ(code, 0);
        const test::PdfinfoPages boxes = test::pdfinfoPages(file, 1, 1);
        EXPECT_EQ(boxes.line(1, "MediaBox"), c.media) << boxes.run.out;
        EXPECT_EQ(fields["page 1 media"], c.media);

        const test::CommandResult ours =
            test::runCommand({test::toolPath(), "text", file.string()});
        EXPECT_EQ(ours.exitCode, 0) << ours.err;
        const test::CommandResult theirs = test::pdftotext(file);
        ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
        // Comparing word lists ignores the line breaks and spacing that the two extractors may lay
        // out differently.
        EXPECT_EQ(words(ours.out), words(theirs.out));
        EXPECT_EQ(words(ours.out), (std::vector<std::string>{"Signed", "numbers", "read"}));
    }
}

TEST(InfoToolTest, PasswordsOpenEncryptedDocuments) {
    test::TempDir dir;
    const fs::path enc = dir / "encrypted.pdf";
    // The arguments ask qpdf for user password "user", owner password "owner" and 128-bit AES.
    auto made = test::qpdfEncrypt(test::samplePdf(), enc, {"user", "owner", "128", "--use-aes=y"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    struct Case {
        std::vector<std::string> password;
        int exitCode;
        std::string pages;  // empty: no page lines
    };
    // The first case passes no --password at all. Either the user or the owner password opens the
    // one-page sample.
    const std::vector<Case> cases = {
        {{}, 1, ""},
        {{"--password", "user"}, 0, "1"},
        {{"--password", "owner"}, 0, "1"},
        {{"--password", "wrong"}, 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test::toolPath(), "info", enc.string()};
        argv.insert(argv.end(), c.password.begin(), c.password.end());
        auto r = test::runCommand(argv);
        SCOPED_TRACE(r.out + r.err);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // "encrypted: yes" is expected in every case, whether or not the password opens the file.
        EXPECT_NE(r.out.find("encrypted: yes"), std::string::npos);
        if (c.pages.empty()) {
            EXPECT_EQ(r.out.find("pages:"), std::string::npos);
            EXPECT_NE(r.err.find("wrong or missing password"), std::string::npos);
        } else {
            // The trailing newline keeps "pages: 1" from matching a longer count such as "pages:
            // 12".
            EXPECT_NE(r.out.find("pages: " + c.pages + "\n"), std::string::npos);
        }
    }
    // --password with no value after it is a usage error and exits with 2.
    EXPECT_EQ(test::runCommand({test::toolPath(), "info", enc.string(), "--password"}).exitCode, 2);
}

}  // namespace
}  // namespace quillon
