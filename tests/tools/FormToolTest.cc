// `quillon fields` and `quillon set-field`: the fields read from forms agree
// with qpdf's view of the form; a value set is saved as an incremental
// update that qpdf finds sound, with the new value, an appearance that
// pdftoppm draws inside the widget only and pdftotext reads; refusals write
// nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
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
using test::runCommand;
using test::toolPath;

struct FieldInfo {
    std::string kind;
    std::string value;
    std::vector<int> pages;
    std::vector<std::vector<double>> rects;
};

// `quillon fields` by full name.
std::map<std::string, FieldInfo> ourFields(const fs::path& file) {
    const test::CommandResult r = runCommand({toolPath(), "fields", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, FieldInfo> out;
    std::istringstream lines(r.out);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            current = line;
            out[current];
            continue;
        }
        FieldInfo& f = out[current];
        if (line.rfind("  kind: ", 0) == 0) f.kind = line.substr(8);
        if (line.rfind("  value: ", 0) == 0) f.value = line.substr(9);
        if (line.rfind("  widget: page ", 0) == 0) {
            std::istringstream w(line.substr(15));
            int page = 0;
            char bracket = 0;
            std::vector<double> rect(4);
            w >> page >> bracket >> rect[0] >> rect[1] >> rect[2] >> rect[3];
            f.pages.push_back(page);
            f.rects.push_back(rect);
        }
    }
    return out;
}

struct QpdfField {
    std::string name, type, value;
    int page = 0;
    int object = 0;
};

// qpdf's acroform fields, one per widget: full name, field type without its
// slash, value (strings without their "u:", names without the slash; the
// default value when there is none), page and widget object; names and
// values with their line breaks and backslashes escaped as `quillon fields`
// writes them.
std::vector<QpdfField> qpdfFields(const fs::path& file) {
    const test::CommandResult r = runCommand(
        {"python3", "-c",
         "import json,subprocess,sys\n"
         "j=json.loads(subprocess.run(['qpdf','--json','--json-key=acroform',sys.argv[1]],"
         "capture_output=True).stdout)\n"
         "b=chr(92)\n"
         "def e(v): return v.replace(b,b+b).replace(chr(13),b+'r').replace(chr(10),b+'n')\n"
         "def t(v):\n"
         "  if v is None: return ''\n"
         "  if isinstance(v,list): return ', '.join(t(x) for x in v)\n"
         "  v=v[2:] if v.startswith('u:') else v[1:] if v.startswith('/') else v\n"
         "  return e(v)\n"
         "for f in j['acroform']['fields']:\n"
         "  v=f['value'] if f['value'] is not None else f['defaultvalue']\n"
         "  print('\\t'.join([e(f['fullname']),t(f['fieldtype']),t(v),str(f['pageposfrom1']),"
         "f['annotation']['object'].split()[0]]))\n",
         file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<QpdfField> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cols;
        std::istringstream c(line);
        std::string col;
        while (std::getline(c, col, '\t')) cols.push_back(col);
        if (cols.size() != 5) continue;
        out.push_back({cols[0], cols[1], cols[2], std::stoi(cols[3]), std::stoi(cols[4])});
    }
    return out;
}

// Every widget qpdf lists is a field of ours with that name, type, value and
// a widget on that page.
void expectAgreesWithQpdf(const fs::path& file) {
    const std::map<std::string, FieldInfo> ours = ourFields(file);
    const std::vector<QpdfField> theirs = qpdfFields(file);
    for (const QpdfField& q : theirs) {
        SCOPED_TRACE(q.name);
        auto it = ours.find(q.name);
        ASSERT_NE(it, ours.end());
        EXPECT_EQ(it->second.kind.substr(0, q.type.size()), q.type);
        EXPECT_EQ(it->second.value, q.value);
        bool onPage = false;
        for (int p : it->second.pages) onPage = onPage || p == q.page;
        EXPECT_TRUE(onPage) << "page " << q.page;
    }
}

TEST(FormToolTest, FieldsAgreeWithQpdf) {
    test::TempDir dir;
    const fs::path file = dir / "form.pdf";
    test::writeFile(file, test::formPdf());
    expectAgreesWithQpdf(file);
    EXPECT_EQ(qpdfFields(file).size(), 7u);
    const std::map<std::string, FieldInfo> ours = ourFields(file);
    EXPECT_EQ(ours.at("Color").kind, "Btn radio");
    EXPECT_EQ(ours.at("Agree").kind, "Btn check box");
    EXPECT_EQ(ours.at("Size").kind, "Ch combo");
    EXPECT_EQ(ours.at("Note").kind, "Tx multi-line");
    EXPECT_EQ(ours.at("Addr.Street").value, "Main");
    EXPECT_EQ(ours.at("Name").rects.at(0), std::vector<double>({20, 240, 200, 260}));

    // The real-world documents (when fetched) as well.
    for (const fs::path& real : test::realWorldFiles("")) {
        SCOPED_TRACE(real.string());
        expectAgreesWithQpdf(real);
    }
}

// Names and values with line breaks (CR, LF, CRLF; in literal, hex and
// UTF-16 strings) and backslashes stay on their line, escaped, and the
// listing still agrees with qpdf's.
TEST(FormToolTest, FieldsKeepLineBreaksOnTheirLine) {
    struct Case {
        std::string name, value;  // in PDF syntax
        std::string listedName, listedValue;
    };
    const Case cases[] = {
        {"(CR)", "(one\\rtwo)", "CR", "one\\rtwo"},
        {"(LF)", "<6F6E650A74776F>", "LF", "one\\ntwo"},
        {"(CRLF)", "(one\\r\\ntwo\\r\\n)", "CRLF", "one\\r\\ntwo\\r\\n"},
        {"(Slash)", "(C:\\\\new)", "Slash", "C:\\\\new"},
        {"(Wide)", "<FEFF006F006E0065000D000A0074>", "Wide", "one\\r\\nt"},
        {"(Two\\nRows)", "(x)", "Two\\nRows", "x"},
    };
    std::vector<std::string> more;
    std::string refs;
    int num = test::FormObjects::firstFree;
    for (const Case& c : cases) {
        more.push_back("<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T " + c.name + " /V " +
                       c.value + " /Rect [150 150 290 170] /P 3 0 R >>");
        refs += " " + std::to_string(num) + " 0 R";
        num = num == test::FormObjects::firstFree ? num + 2 : num + 1;
    }
    test::TempDir dir;
    const fs::path file = dir / "lines.pdf";
    test::writeFile(file, test::formPdf(false, more, refs, refs));

    // One line a field (no leading blank), the rest its items.
    const test::CommandResult r = runCommand({toolPath(), "fields", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    std::vector<std::string> names;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line[0] != ' ') {
            names.push_back(line);
            continue;
        }
        bool item = false;
        for (const char* key : {"  kind: ", "  flags: ", "  value: ", "  option: ", "  widget: "})
            item = item || line.rfind(key, 0) == 0;
        EXPECT_TRUE(item) << line;
    }
    EXPECT_EQ(names.size(), 7u + std::size(cases));

    const std::map<std::string, FieldInfo> ours = ourFields(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listedName);
        ASSERT_EQ(ours.count(c.listedName), 1u);
        EXPECT_EQ(ours.at(c.listedName).value, c.listedValue);
    }
    expectAgreesWithQpdf(file);
}

TEST(FormToolTest, SetFieldSavesTheValueAndItsAppearance) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    const std::string original = test::formPdf();
    test::writeFile(in, original);
    const test::PpmImage before = test::pdftoppmPage(in, 1, 72);
    ASSERT_GT(before.width, 0);
    struct Case {
        std::string name, value;
        std::string qpdfValue;     // of the first widget's entry
        std::vector<double> rect;  // the widget's: nothing changes outside it
        std::string text;          // pdftotext finds it ("" : not checked)
        bool shows = true;         // the page looks different afterwards
    };
    const Case cases[] = {
        {"Name", "World", "World", {20, 240, 200, 260}, "World", true},
        {"Addr.Street", "Elm Road", "Elm Road", {20, 20, 200, 40}, "Elm Road", true},
        {"Street",
         "By partial name",
         "By partial name",
         {20, 20, 200, 40},
         "By partial name",
         true},
        {"Note",
         "First line\nsecond line",
         "First line\\nsecond line",  // as the listing escapes it
         {20, 60, 200, 140},
         "second line",
         true},
        {"Size", "L", "L", {20, 150, 120, 170}, "L", true},
        // By its text: the option that is already chosen. Its appearance is
        // drawn again, from our generator instead of the reader's own, but
        // only inside the widget.
        {"Size", "Medium", "m", {20, 150, 120, 170}, "m", false},
        {"Agree", "on", "Yes", {20, 210, 35, 225}, "", true},
        {"Color", "Blue", "Blue", {20, 180, 55, 195}, "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " = " + c.value);
        const fs::path out = dir / ("out" + std::to_string(n++) + ".pdf");
        const test::CommandResult r =
            runCommand({toolPath(), "set-field", in.string(), out.string(), c.name, c.value});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(test::qpdfChecksClean(out));
        EXPECT_EQ(test::readFile(out).compare(0, original.size(), original), 0)
            << "not an incremental update";
        std::string got;
        for (const QpdfField& q : qpdfFields(out)) {
            const std::string full = c.name == "Street" ? "Addr.Street" : c.name;
            if (q.name == full && got.empty()) got = q.value;
        }
        EXPECT_EQ(got, c.qpdfValue);
        const test::PpmImage after = test::pdftoppmPage(out, 1, 72);
        ASSERT_EQ(after.width, before.width);
        const test::PixelBox changed =
            test::differingPixels(before.pixels, after.pixels, before.width);
        if (changed.empty()) {
            EXPECT_FALSE(c.shows) << "the page looks the same";
            continue;
        }
        // Within the widget's rectangle (page 300 high; a pixel of slack for
        // anti-aliasing at its edges).
        EXPECT_GE(changed.x0, c.rect[0] - 1);
        EXPECT_LE(changed.x1, c.rect[2] + 1);
        EXPECT_GE(changed.y0, 300 - c.rect[3] - 1);
        EXPECT_LE(changed.y1, 300 - c.rect[1] + 1);
        if (!c.text.empty()) {
            const test::CommandResult text = test::pdftotext(out);
            EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
        }
    }
}

// The decoded normal appearance stream of the widget object num as qpdf
// reads it; "none" when the widget has no stream under AP /N.
std::string qpdfNormalAppearance(const fs::path& file, int num) {
    const test::CommandResult r = runCommand(
        {"python3", "-c",
         "import base64,json,subprocess,sys\n"
         "j=json.loads(subprocess.run(['qpdf','--json','--json-key=qpdf','--json-stream-data="
         "inline','--decode-level=generalized',sys.argv[1]],capture_output=True).stdout)\n"
         "objs=j['qpdf'][1]\n"
         "n=objs['obj:'+sys.argv[2]+' 0 R']['value'].get('/AP',{}).get('/N')\n"
         "if not isinstance(n,str) or 'obj:'+n not in objs or 'stream' not in objs['obj:'+n]:\n"
         "  print('none',end='')\n"
         "else:\n"
         "  "
         "sys.stdout.write(base64.b64decode(objs['obj:'+n]['stream']['data']).decode('latin-1'))\n",
         file.string(), std::to_string(num)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(FormToolTest, SetFieldInstallsTheGeneratedAppearance) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    const fs::path out = dir / "out.pdf";
    // The form asks for appearances: every widget gets one to show when it is
    // opened, and the field set gets one saved.
    test::writeFile(in, test::formPdf(true));
    const test::CommandResult r =
        runCommand({toolPath(), "set-field", in.string(), out.string(), "Name", "World"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string name = qpdfNormalAppearance(out, test::FormObjects::name);
    EXPECT_NE(name.find("/Tx BMC\n"), std::string::npos) << name;
    EXPECT_NE(name.find("/Helv 12 Tf 0 g 1 0 0 1 3.00 5.20 Tm\n<576F726C64> Tj\n"),
              std::string::npos)
        << name;
    // The appearance made at opening from the default value is for showing
    // only: the field that was not set is saved as the file held it.
    EXPECT_EQ(qpdfNormalAppearance(out, test::FormObjects::note), "none");
    EXPECT_TRUE(test::qpdfChecksClean(out));
    const test::CommandResult text = test::pdftotext(out);
    EXPECT_NE(text.out.find("World"), std::string::npos) << text.out;
}

TEST(FormToolTest, SetFieldRefusalsWriteNothing) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    test::writeFile(
        in, test::formPdf(false,
                          {"<< /FT /Btn /Ff 65536 /T (Push) /Subtype /Widget /Rect [0 0 9 9] >>",
                           "<< /FT /Btn /Ff 49153 /T (Locked) /V /A /Kids [21 0 R] >>",
                           "<< /Type /Annot /Subtype /Widget /Parent 20 0 R /Rect [0 0 9 9] /AS /A "
                           "/AP << /N << /A 15 0 R /Off 19 0 R >> >> >>",
                           "<< /FT /Sig /T (Signed) /Subtype /Widget /Rect [0 0 9 9] >>",
                           "<< /FT /Tx /Ff 1 /T (Fixed) /V (x) /Subtype /Widget /Rect [0 0 9 9] >>",
                           "<< /FT /Ch /Ff 131073 /T (Menu) /Opt [(a) (b)] /V (a) /Subtype /Widget "
                           "/Rect [0 0 9 9] >>"},
                          " 18 0 R 20 0 R 22 0 R 23 0 R 24 0 R"));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"Nobody", "x"}, 1, "there is no field Nobody"},
        {{"Push", "x"}, 1, "a push button has no value"},
        {{"Color", "Green"}, 1, "no button of the group is named Green"},
        {{"Size", "XXL"}, 1, "the field has no option XXL"},
        {{"Locked", "Off"}, 1, "read-only"},
        // Read-only holds for a text and a choice as for a button.
        {{"Fixed", "y"}, 1, "read-only"},
        {{"Menu", "b"}, 1, "read-only"},
        {{"Signed", "x"}, 1, "no text, button or choice field"},
        {{"Name"}, 2, "usage"},
        {{"Name", "\xff"}, 2, "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const fs::path out = dir / "out.pdf";
        std::vector<std::string> argv = {toolPath(), "set-field", in.string(), out.string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::CommandResult r = runCommand(argv);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

// Reading needs no permission; setting a field needs the permission to fill
// in forms (its own bit, or the one that also allows annotating), never the
// right to change the document. The documents are encrypted by qpdf with an
// empty user password; qpdf's account of each ("modify forms" for the one
// bit, "modify annotations" for the other) is the oracle for filling.
TEST(FormToolTest, ReadingNeedsNoPermissionFillingNeedsTheFormPermission) {
    test::TempDir dir;
    const fs::path plain = dir / "plain.pdf";
    test::writeFile(plain, test::formPdf());
    const std::string plainFields = runCommand({toolPath(), "fields", plain.string()}).out;
    ASSERT_NE(plainFields.find("Name\n"), std::string::npos) << plainFields;
    struct Case {
        const char* name;
        std::vector<std::string> permissions;
        bool fill;
    };
    const Case cases[] = {
        {"fill-only.pdf", {"--modify-other=n", "--annotate=n", "--form=y"}, true},
        {"nothing.pdf", {"--modify-other=n", "--annotate=n", "--form=n"}, false},
        // Changing the contents does not give filling in.
        {"change-only.pdf", {"--modify-other=y", "--annotate=n", "--form=n"}, false},
        {"annotate.pdf", {"--modify-other=n", "--annotate=y", "--form=n"}, true},
        {"none.pdf", {"--modify=none"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / c.name;
        std::vector<std::string> encrypt = {"", "owner-secret", "128", "--use-aes=y"};
        encrypt.insert(encrypt.end(), c.permissions.begin(), c.permissions.end());
        const test::CommandResult made = test::qpdfEncrypt(plain, in, encrypt);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string shown = runCommand({"qpdf", "--show-encryption", in.string()}).out;
        const bool qpdfFill = shown.find("modify forms: allowed") != std::string::npos ||
                              shown.find("modify annotations: allowed") != std::string::npos;
        ASSERT_EQ(qpdfFill, c.fill) << shown;

        // Every reading command reads it.
        EXPECT_EQ(runCommand({toolPath(), "fields", in.string()}).out, plainFields);
        const test::CommandResult signatures = runCommand({toolPath(), "signatures", in.string()});
        EXPECT_EQ(signatures.exitCode, 0) << signatures.err;
        const test::CommandResult sealList = runCommand({toolPath(), "seal", "list", in.string()});
        EXPECT_EQ(sealList.exitCode, 0) << sealList.err;
        EXPECT_NE(sealList.out.find("seals: 0\n"), std::string::npos) << sealList.out;
        const test::CommandResult verify = runCommand({toolPath(), "seal", "verify", in.string()});
        EXPECT_NE(verify.out.find("no seals"), std::string::npos) << verify.out << verify.err;
        const test::CommandResult print =
            runCommand({toolPath(), "fingerprint", in.string(), "--version", "6"});
        EXPECT_EQ(print.exitCode, 0) << print.err;

        // Filling in as the document permits.
        const fs::path out = dir / (std::string("set-") + c.name);
        const test::CommandResult set =
            runCommand({toolPath(), "set-field", in.string(), out.string(), "Name", "World"});
        if (c.fill) {
            ASSERT_EQ(set.exitCode, 0) << set.err;
            EXPECT_TRUE(test::qpdfChecksClean(out));
            EXPECT_EQ(ourFields(out).at("Name").value, "World");
        } else {
            EXPECT_EQ(set.exitCode, 1);
            EXPECT_NE(set.err.find("does not permit filling in form fields"), std::string::npos)
                << set.err;
            EXPECT_FALSE(fs::exists(out));
            // The owner password lifts the limit.
            const test::CommandResult owner =
                runCommand({toolPath(), "set-field", in.string(), out.string(), "Name", "World",
                            "--password", "owner-secret"});
            EXPECT_EQ(owner.exitCode, 0) << owner.err;
        }
    }
}

TEST(FormToolTest, HostileDefaultAppearancesStillGiveSoundFiles) {
    test::TempDir dir;
    const char* const das[] = {"Tf", "Tm", "12 Tf", "1 2 Tm", "Tf Tf", "/Helv Tf", ""};
    int n = 0;
    for (const char* da : das) {
        SCOPED_TRACE(da);
        const fs::path in = dir / ("in" + std::to_string(n) + ".pdf");
        const fs::path out = dir / ("out" + std::to_string(n++) + ".pdf");
        test::writeFile(in, test::formPdf(false,
                                          {"<< /FT /Tx /T (Odd) /Subtype /Widget /P 3 0 R "
                                           "/Rect [150 150 290 170] /DA (" +
                                           std::string(da) + ") /MK << /BC [0 0 0] >> >>"},
                                          " 18 0 R", " 18 0 R"));
        const test::CommandResult r =
            runCommand({toolPath(), "set-field", in.string(), out.string(), "Odd", "text"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(test::qpdfChecksClean(out));
    }
}

}  // namespace
}  // namespace quillon
