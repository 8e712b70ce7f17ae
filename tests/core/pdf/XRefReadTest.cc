// Reading cross-reference data: classic tables, cross-reference streams,
// hybrid files, updates, linearized files, object streams, the tolerated
// damage and hostile input. What we read is checked against qpdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "support/Oracles.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::fixtures;

std::string kindOf(Object* o) {
    switch (o->getType()) {
        case objBool:
            return "bool";
        case objInt:
        case objReal:
            return "number";
        case objString:
            return "string";
        case objName:
            return "name";
        case objArray:
            return "array";
        case objDict:
            return "dict";
        case objStream:
            return "stream";
        case objRef:
            return "ref";
        default:
            return "null";
    }
}

// One line per object: number, kind, sorted keys; null objects left out
// (qpdf lists freed numbers as null, we as free entries).
std::string ourSummary(XRef& xref) {
    std::ostringstream s;
    for (int num = 1; num < xref.getNumEntries(); ++num) {
        const XRefEntry* e = xref.findEntry(num);
        if (!e || (e->type != 1 && e->type != 2)) continue;
        Object* o = xref.fetch(num);
        Object* d = o->isStream() ? o->streamGetDict() : o;
        std::vector<std::string> keys;
        if (d->isDict())
            for (int i = 0; i < d->dictLength(); ++i) keys.emplace_back(d->dictGetKey(i));
        std::sort(keys.begin(), keys.end());
        s << num << ' ' << kindOf(o) << ' ';
        for (size_t i = 0; i < keys.size(); ++i) s << (i ? " " : "") << keys[i];
        s << '\n';
    }
    return test::objectSummaryLines(s.str());
}

TEST(XRefReadTest, EveryObjectReadsAsQpdfReadsIt) {
    struct Case {
        std::string file;
        bool xrefStream;
        int revisions;
    };
    const std::vector<Case> cases = {
        {"sample", false, 0},
        {"xref-objstm.pdf", true, 0},
        // Compressed object streams and cross-reference streams (with the PNG
        // predictor qpdf writes them with), decoded by the file layer alone.
        {"xref-objstm-flate.pdf", true, 0},
        {"xref-linearized-objstm.pdf", true, 1},
        {"xref-linearized.pdf", false, 1},
        {"xref-qdf.pdf", false, 0},
        {"xref-hybrid.pdf", true, 0},
        {"xref-update.pdf", false, 1},
        {"xref-bad-startxref.pdf", false, 0},
        {"xref-offsets-before.pdf", false, 0},
        {"xref-stream-w8-offsets.pdf", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = c.file == "sample" ? test::samplePdf() : fixtures() / c.file;
        ASSERT_TRUE(fs::exists(path));
        auto xref = test::openXRefFile(path);
        EXPECT_TRUE(xref->isOk());
        EXPECT_EQ(xref->getErrorCode(), 0);
        EXPECT_EQ(xref->getState(), 2);
        EXPECT_EQ(xref->hadXRefStream(), c.xrefStream);
        EXPECT_EQ(xref->getNumRevisions(), c.revisions);
        Object* catalog = xref->fetch(xref->getTrailerDict()->dictGetNF("Root")->getRefNum());
        EXPECT_TRUE(catalog->isDictOfType("Catalog"));
        const std::string ours = ourSummary(*xref);
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, test::qpdfObjectSummary(path));
    }
}

TEST(XRefReadTest, TheNewestSectionWinsAndRevisionsCountUpdates) {
    const fs::path path = fixtures() / "xref-update.pdf";
    const std::string bytes = test::readFile(path);
    auto xref = test::openXRefFile(path);
    ASSERT_TRUE(xref->isOk());
    // The update freed 5: the older line for 5 is hidden.
    EXPECT_EQ(xref->findEntry(5)->type, 0);
    EXPECT_TRUE(xref->fetch(5)->isNull());
    Object* page = xref->fetch(3);
    EXPECT_EQ(objectToText(page->dictGet("MediaBox")), "[0 0 300 300]");
    EXPECT_TRUE(xref->fetch(6)->isDictOfType("Annot"));
    EXPECT_EQ(xref->findEntry(6)->kind, xrefKindAnnot);
    // The trailer is the newest one.
    EXPECT_TRUE(xref->getTrailerDict()->dictGetNF("Prev")->isInt());
    ASSERT_EQ(xref->getSectionOffsets().size(), 2u);
    EXPECT_LT(xref->getSectionOffsets()[0], xref->getSectionOffsets()[1]);
    // The first version and the first update are revision 0; past the last
    // section comes revision 1.
    EXPECT_EQ(xref->getRevision(xref->findEntry(1)->offset), 0);
    EXPECT_EQ(xref->getRevision(xref->findEntry(6)->offset), 0);
    EXPECT_EQ(xref->getRevision(static_cast<int64_t>(bytes.size())), 1);
}

TEST(XRefReadTest, AFetchFromAnObjectStreamLoadsOnlyTheMemberAskedFor) {
    auto xref = test::openXRefFile(fixtures() / "xref-objstm.pdf");
    ASSERT_TRUE(xref->isOk());
    std::vector<int> members;
    for (int num = 1; num < xref->getNumEntries(); ++num)
        if (xref->findEntry(num) && xref->findEntry(num)->type == 2) members.push_back(num);
    ASSERT_GE(members.size(), 2u);
    for (int num : members) EXPECT_EQ(xref->findEntry(num)->obj, nullptr);
    xref->fetch(members.back());
    ASSERT_NE(xref->findEntry(members.back())->obj, nullptr);
    EXPECT_EQ(xref->findEntry(members.back())->obj->getObjNum(), members.back());
    for (size_t i = 0; i + 1 < members.size(); ++i)
        EXPECT_EQ(xref->findEntry(members[i])->obj, nullptr) << members[i];
    // The others come from the same stream when asked for.
    for (int num : members) {
        ASSERT_FALSE(xref->fetch(num)->isNull()) << num;
        EXPECT_EQ(xref->findEntry(num)->obj->getObjNum(), num);
    }
    EXPECT_EQ(xref->findEntry(xref->findEntry(members[0])->offset)->kind, xrefKindObjStm);
}

TEST(XRefReadTest, ToleratedDamageIsRepairedInPlace) {
    {
        // startxref a few bytes off: the last "xref" keyword of the file.
        const fs::path path = fixtures() / "xref-bad-startxref.pdf";
        const std::string bytes = test::readFile(path);
        auto xref = test::openXRefFile(path);
        EXPECT_TRUE(xref->isOk());
        EXPECT_EQ(xref->getStartXRefOffset(), static_cast<int64_t>(bytes.rfind("\nxref") + 1));
    }
    {
        // A wrong Prev: the nearest "xref" before the section is used.
        std::string bytes = test::readFile(fixtures() / "xref-update.pdf");
        const size_t prev = bytes.find("/Prev ");
        bytes.replace(prev, bytes.find(">>", prev) - prev, "/Prev 99999999");
        auto xref = test::openXRef(bytes);
        EXPECT_TRUE(xref->isOk());
        EXPECT_EQ(xref->getSectionOffsets().size(), 2u);
        EXPECT_TRUE(xref->fetch(1)->isDictOfType("Catalog"));
    }
    {
        // Offsets a few bytes before their objects are corrected on loading.
        const fs::path path = fixtures() / "xref-offsets-before.pdf";
        const std::string bytes = test::readFile(path);
        auto xref = test::openXRefFile(path);
        for (int num = 1; num <= 5; ++num) {
            EXPECT_FALSE(xref->fetch(num)->isNull()) << num;
            std::string header = "\n";
            header += std::to_string(num);
            header += " 0 obj";
            EXPECT_EQ(xref->findEntry(num)->offset, static_cast<int64_t>(bytes.find(header) + 1));
        }
    }
    {
        // The linearized file: its first-page section leads to the main one.
        auto xref = test::openXRefFile(fixtures() / "xref-linearized.pdf");
        EXPECT_TRUE(xref->isOk());
        for (int num = 1; num < xref->getNumEntries(); ++num) xref->fetch(num);
        EXPECT_TRUE(xref->getLinearizationDict()->isDict());
    }
    {
        // Without any cross-reference data the table stays empty; it is not
        // rebuilt from the objects.
        auto xref = test::openXRefFile(fixtures() / "xref-no-xref.pdf");
        EXPECT_TRUE(xref->isOk());
        EXPECT_TRUE(xref->getTrailerDict()->isNone());
        EXPECT_LE(xref->getNumEntries(), 1);
        EXPECT_EQ(xref->getStartXRefOffset(), -1);
    }
}

// ---- Hand-built files --------------------------------------------------------

struct Obj {
    int num;
    std::string body;
};

// Objects after a header; offsets by number.
std::string body(const std::vector<Obj>& objs, std::map<int, int64_t>& offsets) {
    std::string out = "%PDF-1.5\n";
    for (const Obj& o : objs) {
        offsets[o.num] = static_cast<int64_t>(out.size());
        out += std::to_string(o.num) + " 0 obj\n" + o.body + "\nendobj\n";
    }
    return out;
}

std::string line(int64_t offset, int gen, char type) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010lld %05d %c \n", static_cast<long long>(offset), gen, type);
    return buf;
}

// A classic table of every object; the trailer gets `extra`.
std::string classicFile(const std::vector<Obj>& objs, const std::string& extra) {
    std::map<int, int64_t> off;
    std::string out = body(objs, off);
    const int size = off.rbegin()->first + 1;
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n" + line(0, 65535, 'f');
    for (int n = 1; n < size; ++n) out += off.count(n) ? line(off[n], 0, 'n') : line(0, 1, 'f');
    out += "trailer\n<</Size " + std::to_string(size) + " /Root 1 0 R" + extra + ">>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A cross-reference stream of the given rows {num, type, f1, f2}, each field
// big-endian in the bytes `widths` gives it; the stream dictionary gets
// `extra`.
struct Row {
    int num, type;
    int64_t f1;  // -1: the object's offset
    uint64_t f2;
};
std::string streamFile(const std::vector<Obj>& objs, const std::vector<Row>& rows,
                       const std::string& extra, std::array<int, 3> widths = {1, 4, 2}) {
    std::map<int, int64_t> off;
    std::string out = body(objs, off);
    std::string data, index;
    auto field = [&](uint64_t v, int width) {
        for (int k = width - 1; k >= 0; --k) data += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    for (const Row& r : rows) {
        field(static_cast<uint64_t>(r.type), widths[0]);
        field(static_cast<uint64_t>(r.f1 == -1 ? off[r.num] : r.f1), widths[1]);
        field(r.f2, widths[2]);
        index += std::to_string(r.num) + " 1 ";
    }
    const size_t at = out.size();
    out += "99 0 obj\n<</Type /XRef /Size 100 /W [" + std::to_string(widths[0]) + " " +
           std::to_string(widths[1]) + " " + std::to_string(widths[2]) + "] /Index [" + index +
           "] /Root 1 0 R" + extra + " /Length " + std::to_string(data.size()) + ">>\nstream\n" +
           data + "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return out;
}

std::string objStm(const std::vector<Obj>& members, const std::string& extra = "") {
    std::string head, data;
    for (const Obj& m : members) {
        head += std::to_string(m.num) + " " + std::to_string(data.size()) + " ";
        data += m.body + "\n";
    }
    return "<</Type /ObjStm /N " + std::to_string(members.size()) + " /First " +
           std::to_string(head.size()) + extra + " /Length " +
           std::to_string(head.size() + data.size()) + ">>stream\n" + head + data + "\nendstream";
}

TEST(XRefReadTest, ObjectStreamsHoldPlainObjectsAndNestedObjectStreams) {
    const std::string bytes =
        streamFile({{1, "<</Type /Catalog>>"},
                    {2, objStm({{3, "(member)"},
                                {4, "<</Length 2>>stream\nab\nendstream"},
                                {6, "[6]"},
                                {9, objStm({{10, "(nested)"}, {11, objStm({{12, "(deeper)"}})}})},
                                {13, objStm({{14, "(in a loop)"}})}})},
                    {5, objStm({{7, "(inner)"}})}},
                   {{1, 1, -1, 0},
                    {2, 1, -1, 0},
                    {3, 2, 2, 0},
                    {4, 2, 2, 1},
                    // 5 claims to be an object stream inside object stream 2, which
                    // holds another object there.
                    {5, 2, 2, 2},
                    {7, 2, 5, 0},
                    // 8 names an index its stream does not have.
                    {8, 2, 2, 7},
                    // Object streams inside object streams, two levels down.
                    {9, 2, 2, 3},
                    {10, 2, 9, 0},
                    {11, 2, 9, 1},
                    {12, 2, 11, 0},
                    // 13 says it lives in itself.
                    {13, 2, 13, 0},
                    {14, 2, 13, 0},
                    {99, 1, -1, 0}},
                   "");
    auto xref = test::openXRef(bytes);
    ASSERT_TRUE(xref->isOk());
    EXPECT_EQ(objectToText(xref->fetch(3)), "(member)");
    EXPECT_TRUE(xref->fetch(4)->isNull());  // a stream inside an object stream
    EXPECT_TRUE(xref->fetch(7)->isNull());  // its object stream is not where it says
    EXPECT_TRUE(xref->fetch(8)->isNull());
    EXPECT_EQ(objectToText(xref->fetch(12)), "(deeper)");
    EXPECT_EQ(objectToText(xref->fetch(10)), "(nested)");
    EXPECT_TRUE(xref->fetch(9)->isStream());
    EXPECT_TRUE(xref->fetch(14)->isNull());
    EXPECT_TRUE(xref->fetch(13)->isNull());
    EXPECT_TRUE(xref->fetch(1)->isDictOfType("Catalog"));
    // The trailer is the stream's dictionary without its own keys.
    Object* trailer = xref->getTrailerDict();
    EXPECT_TRUE(trailer->dictGetNF("W")->isNull());
    EXPECT_TRUE(trailer->dictGetNF("Index")->isNull());
    EXPECT_TRUE(trailer->dictGetNF("Length")->isNull());
    EXPECT_TRUE(trailer->dictGetNF("Root")->isRef());
    EXPECT_EQ(xref->getModCount(), 0);
}

// An object stream with the given "N", "First" and raw offset table.
std::string rawObjStm(const std::string& n, const std::string& first, const std::string& head,
                      const std::string& data) {
    return "<</Type /ObjStm /N " + n + " /First " + first + " /Length " +
           std::to_string(head.size() + data.size()) + ">>stream\n" + head + data + "\nendstream";
}

// An update appended to base (a file of streamFile): the objects and a
// classic table of them, continuing at the base's section.
std::string withUpdate(const std::string& base, const std::vector<Obj>& objs) {
    std::string out = base;
    std::map<int, int64_t> off;
    for (const Obj& o : objs) {
        off[o.num] = static_cast<int64_t>(out.size());
        out += std::to_string(o.num) + " 0 obj\n" + o.body + "\nendobj\n";
    }
    const size_t at = base.rfind("startxref\n") + 10;
    const std::string prev = base.substr(at, base.find('\n', at) - at);
    const size_t xref = out.size();
    out += "xref\n";
    for (const auto& [num, offset] : off)
        out += std::to_string(num) + " 1\n" + line(offset, 0, 'n');
    out += "trailer\n<</Size 100 /Root 1 0 R /Prev " + prev + ">>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// A file whose object stream 2 (the text `stream`) holds members 3, 4 and 5
// at indexes 0 to 2; 6 claims an index the stream does not have.
std::string objStmFile(const std::string& stream) {
    return streamFile({{1, "<</Type /Catalog>>"}, {2, stream}},
                      {{1, 1, -1, 0},
                       {2, 1, -1, 0},
                       {3, 2, 2, 0},
                       {4, 2, 2, 1},
                       {5, 2, 2, 2},
                       {6, 2, 2, 7},
                       {99, 1, -1, 0}},
                      "");
}

TEST(XRefReadTest, DamagedObjectStreamsLoadWhatTheirOffsetTablesAllow) {
    // Object stream 2 with members 3, 4 and 5 at indexes 0 to 2; 6 claims an
    // index the stream does not have. "null" is what a member reads as when
    // it cannot be loaded.
    const std::string data = "(a)\n(b)\n(c)\n";
    const struct {
        const char* what;
        std::string stream;
        std::array<const char*, 3> expected;
    } cases[] = {
        {"sound", rawObjStm("3", "12", "3 0 4 4 5 8 ", data), {"(a)", "(b)", "(c)"}},
        {"a pair that is no integer",
         rawObjStm("3", "12", "3 0 4 x 5 8 ", data),
         {"(a)", "null", "null"}},
        {"a negative number", rawObjStm("3", "13", "3 0 -4 4 5 8 ", data), {"(a)", "null", "null"}},
        {"offsets going back", rawObjStm("3", "12", "3 0 4 8 5 4 ", data), {"(a)", "(c)", "null"}},
        {"an offset past the data",
         rawObjStm("3", "14", "3 0 4 4 5 999 ", data),
         {"(a)", "(b)", "null"}},
        {"fewer pairs than N", rawObjStm("9", "12", "3 0 4 4 5 8 ", data), {"(a)", "(b)", "(c)"}},
        {"a pair naming another object",
         rawObjStm("3", "12", "3 0 7 4 5 8 ", data),
         {"(a)", "null", "(c)"}},
        {"N of 0", rawObjStm("0", "12", "3 0 4 4 5 8 ", data), {"null", "null", "null"}},
        {"First past the data",
         rawObjStm("3", "999", "3 0 4 4 5 8 ", data),
         {"null", "null", "null"}},
        {"not a stream", "[3 0 4 4 5 8]", {"null", "null", "null"}},
        // A member cut short ends with its own bytes, whatever was read
        // before or after it.
        {"a member cut short",
         rawObjStm("3", "13", "3 0 4 4 5 12 ", "(a)\n<</K [1\n(c)\n"),
         {"(a)", "<</K[1]>>", "(c)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto xref = test::openXRef(objStmFile(c.stream));
        ASSERT_TRUE(xref->isOk());
        // Asked for last to first, then again: the answers do not depend on
        // the order or on what was loaded before.
        for (int round = 0; round < 2; ++round) {
            for (int num = 5; num >= 3; --num)
                EXPECT_EQ(objectToText(xref->fetch(num)), c.expected[static_cast<size_t>(num - 3)])
                    << num;
            EXPECT_TRUE(xref->fetch(6)->isNull());
        }
    }
    {
        // An object stream that says it lives inside itself.
        auto xref = test::openXRef(
            streamFile({{1, "<</Type /Catalog>>"}, {2, objStm({{3, "(a)"}})}},
                       {{1, 1, -1, 0}, {2, 2, 2, 0}, {3, 2, 2, 0}, {99, 1, -1, 0}}, ""));
        ASSERT_TRUE(xref->isOk());
        EXPECT_TRUE(xref->fetch(3)->isNull());
        EXPECT_TRUE(xref->fetch(2)->isNull());
    }
}

TEST(XRefReadTest, OffsetTablesReadAsTheLexerReadsThem) {
    // Each offset table is read once as written and once behind a comment,
    // which leaves it to the lexer: members 3, 4 and 5 (indexes 0 to 2) must
    // load alike, and as expected.
    const std::string data = "(a)\n(b)\n(c)\n";
    const struct {
        const char* what;
        std::string head;
        std::array<const char*, 3> expected;
    } cases[] = {
        {"single blanks", "3 0 4 4 5 8 ", {"(a)", "(b)", "(c)"}},
        {"line ends, tabs and leading zeros",
         "\r\n3\t0\n0004 004\r5   08\n",
         {"(a)", "(b)", "(c)"}},
        {"no white space before the data", "3 0 4 4 5 8", {"(a)", "(b)", "(c)"}},
        {"a comment", "3 0 4 4 % note\n5 8 ", {"(a)", "(b)", "(c)"}},
        {"a pair cut short", "3 0 4 4 5 ", {"(a)", "(b)", "null"}},
        {"a signed offset", "3 0 4 +4 5 8 ", {"(a)", "(b)", "(c)"}},
        {"a real offset", "3 0 4 4.0 5 8 ", {"(a)", "null", "null"}},
        {"a real offset in the last pair", "3 0 4 4 5 8.0 ", {"(a)", "(b)", "null"}},
        {"an offset past INT_MAX", "3 0 4 2147483648 5 8 ", {"(a)", "null", "null"}},
        {"a number glued to a delimiter", "3 0 4 4[5 8] ", {"(a)", "(b)", "null"}},
        {"offsets going back", "3 0 4 8 5 4 ", {"(a)", "(c)", "null"}},
    };
    for (const auto& c : cases) {
        for (const std::string prefix : {"", "%lexer\n"}) {
            SCOPED_TRACE(std::string(c.what) + (prefix.empty() ? "" : ", behind a comment"));
            const std::string head = prefix + c.head;
            auto xref =
                test::openXRef(objStmFile(rawObjStm("3", std::to_string(head.size()), head, data)));
            ASSERT_TRUE(xref->isOk());
            for (int num = 3; num <= 5; ++num)
                EXPECT_EQ(objectToText(xref->fetch(num)), c.expected[static_cast<size_t>(num - 3)])
                    << num;
        }
    }
}

TEST(XRefReadTest, MembersComeFromTheNewestVersionOfTheirObjectStream) {
    const std::string base =
        streamFile({{1, "<</Type /Catalog>>"}, {2, objStm({{3, "(old 3)"}, {4, "(old 4)"}})}},
                   {{1, 1, -1, 0}, {2, 1, -1, 0}, {3, 2, 2, 0}, {4, 2, 2, 1}, {99, 1, -1, 0}}, "");
    // The update replaces object stream 2; its members' entries still name it.
    const std::string updated = withUpdate(base, {{2, objStm({{3, "(new 3)"}, {4, "(new 4)"}})}});
    {
        auto before = test::openXRef(base);
        EXPECT_EQ(objectToText(before->fetch(4)), "(old 4)");
        EXPECT_EQ(objectToText(before->fetch(3)), "(old 3)");
    }
    {
        auto after = test::openXRef(updated);
        ASSERT_TRUE(after->isOk());
        EXPECT_EQ(objectToText(after->fetch(4)), "(new 4)");
        EXPECT_EQ(objectToText(after->fetch(3)), "(new 3)");
    }
    {
        // A later update takes 3 out of the stream into a plain object.
        auto later = test::openXRef(withUpdate(updated, {{3, "(plain 3)"}}));
        ASSERT_TRUE(later->isOk());
        EXPECT_EQ(objectToText(later->fetch(3)), "(plain 3)");
        EXPECT_EQ(objectToText(later->fetch(4)), "(new 4)");
    }
}

// The string object "(num)" that object num holds in the numbered files.
// Built by appending: GCC 12 at -O3 reports an overlap that cannot happen
// inside "(" + a temporary string.
std::string numberedString(int num) {
    std::string text(1, '(');
    text += std::to_string(num);
    text += ')';
    return text;
}

TEST(XRefReadTest, MembersOfManyObjectStreamsLoadInAnyOrder) {
    // More streams than are kept decoded at once, members asked for across
    // them, forwards, backwards and interleaved.
    constexpr int kStreams = 12, kMembers = 5;
    std::vector<Obj> objs = {{1, "<</Type /Catalog>>"}};
    std::vector<Row> rows = {{1, 1, -1, 0}};
    for (int s = 0; s < kStreams; ++s) {
        const int stm = 2 + s * (kMembers + 1);
        std::vector<Obj> members;
        for (int m = 0; m < kMembers; ++m) {
            members.push_back({stm + 1 + m, numberedString(stm + 1 + m)});
            rows.push_back({stm + 1 + m, 2, stm, static_cast<uint64_t>(m)});
        }
        objs.push_back({stm, objStm(members)});
        rows.push_back({stm, 1, -1, 0});
    }
    rows.push_back({99, 1, -1, 0});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.num < b.num; });
    const std::string bytes = streamFile(objs, rows, "");
    std::vector<std::vector<int>> orders(3);
    for (const Row& r : rows)
        if (r.type == 2) orders[0].push_back(r.num);
    orders[1].assign(orders[0].rbegin(), orders[0].rend());
    for (int m = 0; m < kMembers; ++m)
        for (int s = 0; s < kStreams; ++s) orders[2].push_back(2 + s * (kMembers + 1) + 1 + m);
    for (const auto& order : orders) {
        auto xref = test::openXRef(bytes);
        ASSERT_TRUE(xref->isOk());
        for (int num : order) EXPECT_EQ(objectToText(xref->fetch(num)), numberedString(num));
    }
}

TEST(XRefReadTest, WideEntryFieldsAreReadWhenTheirValuesFit) {
    const std::vector<Obj> objs = {{1, "<</Type /Catalog>>"}, {2, "(two)"}, {3, "(three)"}};
    struct Case {
        const char* name;
        std::array<int, 3> widths;
        Row three;             // what the stream says about object 3
        const char* expected;  // object 3 as read ("null": the entry was not kept)
    };
    const std::vector<Case> cases = {
        {"8-byte offsets", {1, 8, 2}, {3, 1, -1, 0}, "(three)"},
        {"8-byte types, offsets and generations", {8, 8, 8}, {3, 1, -1, 0}, "(three)"},
        {"an offset beyond the signed 64-bit range", {1, 8, 2}, {3, 1, INT64_MIN, 0}, "null"},
        {"a generation beyond the int range", {1, 8, 8}, {3, 1, -1, 1ull << 40}, "null"},
        {"a type of no known kind", {8, 8, 2}, {3, 0x7f, -1, 0}, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto xref = test::openXRef(streamFile(
            objs, {{1, 1, -1, 0}, {2, 1, -1, 0}, c.three, {99, 1, -1, 0}}, "", c.widths));
        ASSERT_TRUE(xref->isOk());
        EXPECT_TRUE(xref->fetch(1)->isDictOfType("Catalog"));
        EXPECT_EQ(objectToText(xref->fetch(2)), "(two)");
        EXPECT_EQ(objectToText(xref->fetch(3)), c.expected);
    }
}

TEST(XRefReadTest, StreamEntriesAcrossTheReadersBlocksAreRead) {
    // Thousands of entries, of sizes that do not divide the reader's blocks,
    // so that entries straddle every block boundary.
    std::vector<Obj> objs = {{1, "<</Type /Catalog>>"}};
    std::vector<Row> rows = {{1, 1, -1, 0}};
    // 99 is the number the cross-reference stream itself is written as.
    for (int num = 2; num < 2500; ++num) {
        if (num == 99) continue;
        objs.push_back({num, numberedString(num)});
        rows.push_back({num, 1, -1, 0});
    }
    for (const std::array<int, 3> widths :
         {std::array<int, 3>{1, 3, 2}, {0, 4, 1}, {2, 5, 3}, {1, 8, 8}}) {
        SCOPED_TRACE(std::to_string(widths[0]) + " " + std::to_string(widths[1]) + " " +
                     std::to_string(widths[2]));
        auto xref = test::openXRef(streamFile(objs, rows, "", widths));
        ASSERT_TRUE(xref->isOk());
        for (int num = 2; num < 2500; ++num) {
            if (num == 99) continue;
            ASSERT_EQ(objectToText(xref->fetch(num)), numberedString(num)) << num;
        }
    }
}

// What a table holds after reading: the outcome, every entry and the trailer.
std::string tableAsRead(XRef& xref) {
    std::ostringstream s;
    s << "ok " << xref.isOk() << " code " << xref.getErrorCode() << " stream "
      << xref.hadXRefStream() << " sections " << xref.getSectionOffsets().size() << " entries "
      << xref.getNumEntries() << '\n';
    for (int num = 1; num < xref.getNumEntries(); ++num) {
        if (const XRefEntry* e = xref.findEntry(num))
            s << num << ' ' << e->type << ' ' << e->offset << ' ' << e->gen << '\n';
    }
    s << objectToText(xref.getTrailerDict()) << '\n';
    return s.str();
}

TEST(XRefReadTest, PlainTablesReadAsTheParserReadsThem) {
    // Each newest table (and an older one it names through Prev as PREV) is
    // read once as written and once with a comment after "xref", which leaves
    // the section to the tolerant parser: both must give the same table.
    // STM stands for the offset of a cross-reference stream that places
    // objects 3 and 4.
    struct Case {
        const char* name;
        std::string newest;
        std::string older;
        bool ok;
    };
    const std::string lines3 = "0000000000 65535 f \n0000000009 00000 n \n0000000050 00000 n \n";
    const std::string trailer3 = "trailer\n<</Size 3 /Root 1 0 R>>";
    const std::vector<Case> cases = {
        {"CR LF line ends",
         "xref\r\n0 3\r\n0000000000 65535 f\r\n0000000009 00000 n\r\n0000000050 00000 n\r\n"
         "trailer\r\n<</Size 3 /Root 1 0 R>>",
         "", true},
        {"LF line ends (19-byte lines)",
         "xref\n0 3\n0000000000 65535 f\n0000000009 00000 n\n0000000050 00000 n\n" + trailer3, "",
         true},
        {"space CR line ends",
         "xref\r0 3\r0000000000 65535 f \r0000000009 00000 n \r0000000050 00000 n \r" + trailer3,
         "", true},
        {"space LF line ends", "xref\n0 3\n" + lines3 + trailer3, "", true},
        {"extra blanks, tabs and empty lines",
         "xref \n\n 0  3\t\n0000000000 65535 f\n  0000000009\t00000   n  \n\f0000000050 00000 n\n\n"
         "trailer   <</Size 3 /Root 1 0 R>>",
         "", true},
        {"subsections out of order",
         "xref\n0 1\n0000000000 65535 f \n5 2\n0000000100 00000 n \n0000000120 00002 n \n"
         "1 2\n0000000009 00000 n \n0000000050 00000 n \ntrailer\n<</Size 7 /Root 1 0 R>>",
         "", true},
        {"a free list, generation 65535 in use, short and long digit runs",
         "xref\n0 5\n0000000003 65535 f \n9 0 n \n0000000000 00007 f \n2147483647 65535 n \n"
         "000000000000000000050 00000 n \ntrailer\n<</Size 5 /Root 1 0 R>>",
         "", true},
        {"an empty subsection", "xref\n7 0\n0 3\n" + lines3 + trailer3, "", true},
        {"upper-case keywords, trailer glued to its dictionary",
         "XREF\n0 3\n" + lines3 + "TRAILER<</Size 3 /Root 1 0 R>>", "", true},
        {"a comment between lines",
         "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n % a note\n0000000050 00000 n \n" +
             trailer3,
         "", true},
        {"a negative offset",
         "xref\n0 3\n0000000000 65535 f \n-0000000009 00000 n \n0000000050 00000 n \n" + trailer3,
         "", true},
        {"a sign on a count", "xref\n0 +3\n" + lines3 + trailer3, "", true},
        {"an offset past INT_MAX",
         "xref\n0 3\n0000000000 65535 f \n2147483648 00000 n \n0000000050 00000 n \n" + trailer3,
         "", false},
        {"a real offset",
         "xref\n0 3\n0000000000 65535 f \n0000000009.5 00000 n \n0000000050 00000 n \n" + trailer3,
         "", false},
        {"a missing count", "xref\n0\n" + lines3 + trailer3, "", false},
        {"fewer lines than counted", "xref\n0 4\n" + lines3 + trailer3, "", false},
        {"a type other than n and f",
         "xref\n0 3\n0000000000 65535 f \n0000000009 00000 x \n0000000050 00000 n \n" + trailer3,
         "", false},
        {"a type glued to its generation (two tokens even so)",
         "xref\n0 3\n0000000000 65535 f \n0000000009 00000n \n0000000050 00000 n \n" + trailer3, "",
         true},
        {"a type glued to the trailer",
         "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n0000000050 00000 ntrailer\n"
         "<</Size 3 /Root 1 0 R>>",
         "", false},
        {"a subsection whose end overflows", "xref\n2147483647 2\n" + lines3 + trailer3, "", false},
        {"numbers past what the file can hold",
         "xref\n0 1\n0000000000 65535 f \n3000000 2\n0000000009 00000 n \n0000000050 00000 n \n" +
             trailer3,
         "", true},
        {"no trailer dictionary", "xref\n0 3\n" + lines3 + "trailer\n[1 2]", "", false},
        {"no trailer at all", "xref\n0 3\n" + lines3, "", false},
        {"an update that frees one object and adds another",
         "xref\n0 1\n0000000000 65535 f \n2 2\n0000000000 00001 f \n0000000070 00000 n \n"
         "trailer\n<</Size 4 /Root 1 0 R /Prev PREV>>",
         "xref\n0 3\n" + lines3 + trailer3, true},
        {"a hybrid file: its stream places the lines freed here",
         "xref\n0 5\n" + lines3 +
             "0000000000 00001 f \n0000000000 00001 f \n"
             "trailer\n<</Size 5 /Root 1 0 R /XRefStm STM>>",
         "", true},
        {"a hybrid update over an older table",
         "xref\n0 1\n0000000000 65535 f \n3 2\n0000000000 00001 f \n0000000000 00001 f \n"
         "trailer\n<</Size 5 /Root 1 0 R /Prev PREV /XRefStm STM>>",
         "xref\n0 5\n" + lines3 + "0000000080 00000 n \n0000000000 00001 f \n" +
             "trailer\n<</Size 5 /Root 1 0 R>>",
         true},
    };
    // Object 3 in object stream 4 at index 0, object 4 at offset 9.
    const std::string stm =
        "5 0 obj\n<</Type /XRef /Size 6 /W [1 2 1] /Index [3 2] /Length 8>>stream\n" +
        std::string("\x02\x00\x04\x00\x01\x00\x09\x00", 8) + "\nendstream\nendobj\n";
    auto fileOf = [&](const Case& c, bool parserOnly) {
        auto viaParser = [&](std::string table) {
            return parserOnly && !table.empty() ? table.insert(4, " %read by the parser\n") : table;
        };
        std::string out = "%PDF-1.5\n1 0 obj\n<</Type /Catalog>>\nendobj\n";
        const std::string stmAt = std::to_string(out.size());
        out += stm;
        const std::string olderAt = std::to_string(out.size());
        out += viaParser(c.older) + "\n";
        std::string newest = viaParser(c.newest);
        for (auto [key, value] : {std::pair{"PREV", olderAt}, std::pair{"STM", stmAt}})
            if (const size_t at = newest.find(key); at != std::string::npos)
                newest.replace(at, std::strlen(key), value);
        const size_t at = out.size();
        return out + newest + "\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = test::openXRef(fileOf(c, false));
        auto parsed = test::openXRef(fileOf(c, true));
        EXPECT_EQ(plain->isOk(), c.ok);
        EXPECT_EQ(tableAsRead(*plain), tableAsRead(*parsed));
    }
}

TEST(XRefReadTest, WordsAfterALinesKeywordAndBlankLinesAreReadAsQpdfReadsThem) {
    // Three objects in a table of two subsections ("0 1" and "1 3"). Each
    // line is the offset, the generation (unless `noGen`) and the keyword
    // ('n', or `inUse` in its place), then `after` up to and with the line
    // end; `between` goes between the lines of a subsection. qpdf says
    // whether the table is whole (--check finds nothing: it was not rebuilt)
    // and where it places every object (--show-xref).
    struct Case {
        const char* name;
        std::string after;
        std::string between;
        bool ok;
        char inUse = 'n';
        bool noGen = false;
    };
    const std::vector<Case> cases = {
        {"words after the keyword", " obj note\n", "", true},
        // Token by token these would be the next line's offset and generation.
        {"numbers after the keyword", " 12 34\n", "", true},
        {"a tab, words and CR LF", "\tnote\r\n", "", true},
        {"a comment glued to the keyword", "% note\n", "", true},
        {"blank lines between lines", " \n", "\n\r\n", true},
        {"words and blank lines, CR line ends", " 7 note\r", "\r\r", true},
        {"a keyword other than n and f", " note\n", "", false, 'x'},
        {"no generation", " note\n", "", false, 'n', true},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, int64_t> off;
        std::string bytes = body({{1, "<</Type /Catalog /Pages 2 0 R>>"},
                                  {2, "<</Type /Pages /Kids [3 0 R] /Count 1>>"},
                                  {3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>"}},
                                 off);
        const size_t at = bytes.size();
        auto row = [&c](int64_t offset, int gen, char type) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%010lld %05d ", static_cast<long long>(offset), gen);
            std::string out = buf;
            if (c.noGen) out.erase(11);
            return out + (type == 'n' ? c.inUse : type) + c.after;
        };
        bytes += "xref\n0 1\n" + row(0, 65535, 'f') + "1 3\n";
        for (int num = 1; num <= 3; ++num)
            bytes += (num > 1 ? c.between : "") + row(off[num], 0, 'n');
        bytes += "trailer\n<</Size 4 /Root 1 0 R>>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        const fs::path path = dir / "table.pdf";
        test::writeFile(path, bytes);

        auto xref = test::openXRefFile(path);
        const test::CommandResult check = test::qpdfCheck(path);
        EXPECT_EQ(xref->isOk(), c.ok);
        EXPECT_EQ(check.exitCode == 0, c.ok) << check.out << check.err;
        if (!c.ok) {
            EXPECT_EQ(xref->getErrorCode(), XRef::kErrorDamaged);
            continue;
        }
        EXPECT_EQ(xref->getErrorCode(), 0);
        EXPECT_EQ(xref->getState(), 2);
        std::string ours;
        for (int num = 1; num <= 3; ++num) {
            const XRefEntry* e = xref->findEntry(num);
            ours += std::to_string(num) + "/" + std::to_string(e ? e->gen : -1) +
                    ": uncompressed; offset = " + std::to_string(e ? e->offset : -1) + "\n";
        }
        const test::CommandResult shown = test::runCommand({"qpdf", "--show-xref", path.string()});
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(ours, shown.out);
        EXPECT_TRUE(xref->fetch(1)->isDictOfType("Catalog"));
        EXPECT_TRUE(xref->fetch(2)->isDictOfType("Pages"));
        EXPECT_TRUE(xref->fetch(3)->isDictOfType("Page"));
    }
}

TEST(XRefReadTest, HostileFilesFailBoundedWithTheSpecifiedCode) {
    const std::string catalog = "<</Type /Catalog>>";
    std::string huge = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";
    const size_t hugeAt = huge.size();
    huge +=
        "xref\n0 2000000000\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<</Size 2>>\n"
        "startxref\n" +
        std::to_string(hugeAt) + "\n%%EOF\n";
    std::string negative = classicFile({{1, catalog}, {2, "(two)"}}, "");
    const std::string twoLine = line(static_cast<int64_t>(negative.find("\n2 0 obj") + 1), 0, 'n');
    negative.replace(negative.find(twoLine), twoLine.size(), "-000000050 00000 n \n");
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string s = streamFile({{1, catalog}}, {{1, 1, -1, 0}}, "");
        s.replace(s.find(from), from.size(), to);
        return s;
    };

    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int errCode;
    };
    const std::vector<Case> cases = {
        {"count beyond the file", huge, false, 3},
        {"absurd Size in a stream", edited("/Size 100", "/Size 2000000000"), true, 0},
        {"Index beyond the data", edited("/Index [", "/Index [200 5 "), false, 3},
        // The Length cannot be read while the table is read; the data is
        // measured up to its "endstream", as qpdf recovers it.
        {"Length naming the stream itself",
         [&] {
             std::string s = streamFile({{1, catalog}}, {{1, 1, -1, 0}}, "");
             const size_t l = s.rfind("/Length ");
             s.replace(l, s.find(">>", l) - l, "/Length 99 0 R");
             return s;
         }(),
         true, 0},
        {"entries of no bytes", edited("/W [1 4 2]", "/W [0 0 0]"), false, 3},
        {"widths beyond eight bytes", edited("/W [1 4 2]", "/W [1 9 2]"), false, 3},
        {"Prev that leads nowhere", classicFile({{1, catalog}}, " /Prev 999999"), false, 3},
        {"negative startxref",
         [&] {
             std::string s = classicFile({{1, catalog}}, "");
             s.replace(s.rfind("startxref\n") + 10, 0, "-");
             return s;
         }(),
         true, 0},
        {"encrypted",
         classicFile({{1, catalog}, {2, "<</Filter /Standard /V 2 /R 3 /P -44>>"}},
                     " /Encrypt 2 0 R"),
         false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto xref = test::openXRef(c.bytes);
        EXPECT_EQ(xref->isOk(), c.ok);
        EXPECT_EQ(xref->getErrorCode(), c.errCode);
        EXPECT_EQ(xref->getState(), c.ok ? 2 : 3);
        EXPECT_LE(xref->getNumEntries(),
                  static_cast<int>(std::max<size_t>(c.bytes.size(), 1024)) + 1);
        for (int n = 1; n < xref->getNumEntries() && n < 200; ++n) xref->fetch(n);
    }
    {
        // A negative object offset reads as null.
        auto xref = test::openXRef(negative);
        EXPECT_TRUE(xref->isOk());
        EXPECT_TRUE(xref->fetch(2)->isNull());
        EXPECT_TRUE(xref->fetch(1)->isDict());
    }
    {
        // The encryption dictionary is found and marked, nothing is decrypted.
        auto xref = test::openXRef(cases.back().bytes);
        EXPECT_TRUE(xref->getEncryptDict()->isDict());
        EXPECT_EQ(xref->findEntry(2)->kind, xrefKindEncrypt);
    }
    {
        // A chain of Prev offsets that comes back to itself ends.
        auto xref = test::openXRefFile(fixtures() / "xref-prev-cycle.pdf");
        EXPECT_TRUE(xref->isOk());
        EXPECT_EQ(xref->getSectionOffsets().size(), 1u);
    }
}

TEST(XRefReadTest, ReadingReportsProgressAndIsNoEdit) {
    const std::string bytes = classicFile({{1, "<</Type /Catalog>>"}}, "");
    test::RecordingViewer viewer;
    XRef xref(new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr),
              &viewer, nullptr);
    EXPECT_TRUE(xref.isOk());
    EXPECT_EQ(viewer.calls,
              (std::vector<std::string>{"ShowProgress 413 0 1 0", "ShowProgress 414 0 1 0"}));
    EXPECT_EQ(xref.getModCount(), 0);
}

TEST(XRefReadTest, DocumentIdIsMadeOnceAndRenewedForUpdates) {
    auto xref = test::openXRef(classicFile({{1, "<</Type /Catalog>>"}}, ""));
    ASSERT_TRUE(xref->getTrailerDict()->dictGetNF("ID")->isNull());
    GString first, again;
    xref->getDocId(&first);
    xref->getDocId(&again);
    ASSERT_EQ(first.getLength(), 32);
    EXPECT_EQ(std::string(first.getCString()), std::string(again.getCString()));
    for (int i = 0; i < 32; ++i) {
        const char c = first.getChar(i);
        if (i % 2 == 0)
            EXPECT_TRUE(c == '0' || c == 'P') << c;
        else
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'K' && c <= 'P')) << c;
    }
    Object* id = xref->getTrailerDict()->dictGetNF("ID");
    ASSERT_TRUE(id->isArray());
    EXPECT_EQ(id->arrayLength(), 1);
    EXPECT_EQ(id->arrayGet(0)->getString()->getLength(), 16);
    EXPECT_EQ(id->arrayGet(0)->getString()->getHexFlag(), 1);
    const std::string before = objectToText(id->arrayGet(0));
    xref->updateDocId();
    xref->updateDocId();
    ASSERT_EQ(id->arrayLength(), 2);
    EXPECT_EQ(objectToText(id->arrayGet(0)), before);
    // A file's own ID is read as it is: bytes 0x1A and 0x8F.
    auto own = test::openXRef(classicFile({{1, "<</Type /Catalog>>"}}, " /ID [<1A8F> <00>]"));
    GString text;
    own->getDocId(&text);
    EXPECT_EQ(std::string(text.getCString()), "0KPP");
}

}  // namespace
}  // namespace quillon
