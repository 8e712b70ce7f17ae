// The template job read and checked without a window: the XML text and its
// values, the business text made ready for the content fields, the names a
// template may be stored under, and the version file of the template folder.

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <string>

#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/window/TemplateJob.h"

namespace quillon {
namespace {

// Widens each byte to one UTF-16 unit, so it only suits ASCII text, which is what every XML string
// in this file uses.
std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Two template entries with id, name, HASH and URL attributes; cases that need a template list
// append it after the fields.
const char kTemplates[] =
    "<Templates><T id='a' name='a.pdf' HASH='1' URL='http://h/a.pdf'/>"
    "<T id='b' name='b.pdf' HASH='2' URL='http://h/b.pdf'/></Templates>";

// The four fields a valid job carries here (business id, date, mobile, customer name), followed by
// the caller's extra F elements; an extra entry may repeat a name to replace an earlier value.
std::string fieldsXml(const std::string& extra) {
    return "<Fields><F name='BusinessId' value='B1'/><F name='BusinessDate' "
           "value='2026-02-03'/><F name='Mobile' value='139'/><F name='CustomerName' "
           "value='Han'/>" +
           extra + "</Fields>";
}

TEST(TemplateJob, ReadsTheValuesAndTemplatesOfAJob) {
    TemplateJob job;
    // The text declares UTF-16 and holds a comment node, a repeated BusinessText and an unknown
    // field name, so one parse shows how each of these is handled.
    const std::string xml = "<?xml version='1.0' encoding='UTF-16'?><Job>" +
                            fieldsXml(
                                "<F name='SignWidth' value='80'/><F name='SignHeight' "
                                "value='+30'/><F name='OptCode' value='X'/><F "
                                "name='BusinessText' value='first'/><!-- c --><F "
                                "name='BusinessText' value='later wins'/><F name='Other' "
                                "value='ignored'/>") +
                            kTemplates + "</Job>";
    ASSERT_EQ(ParseTemplateJob(wide(xml), &job), templateJobOk);
    EXPECT_EQ(job.businessId, u"B1");
    EXPECT_EQ(job.year, 2026);
    EXPECT_EQ(job.month, 2);
    EXPECT_EQ(job.day, 3);
    EXPECT_EQ(job.mobile, u"139");
    EXPECT_EQ(job.customerName, u"Han");
    // Of two BusinessText entries the later one is kept.
    EXPECT_EQ(job.businessText, u"later wins");
    EXPECT_EQ(job.signWidth, 80);
    // A leading plus sign is accepted, so "+30" is read as 30.
    EXPECT_EQ(job.signHeight, 30);
    EXPECT_EQ(job.optCode, u"X");
    // Templates are kept in document order, so index 1 is the entry with id b.
    ASSERT_EQ(job.templates.size(), 2u);
    EXPECT_EQ(job.templates[1].id, u"b");
    EXPECT_EQ(job.templates[1].name, u"b.pdf");
    EXPECT_EQ(job.templates[1].hash, u"2");
    EXPECT_EQ(job.templates[1].url, u"http://h/b.pdf");
    // Without sizes the signature widget keeps its own.
    ASSERT_EQ(ParseTemplateJob(wide("<J>" + fieldsXml("") + kTemplates + "</J>"), &job), 0);
    EXPECT_FALSE(job.signWidth.has_value());
}

// Each case carries one fault and the error it must give. The empty-customer case has no template
// list yet expects templateJobEmptyRequired, so required fields are checked before the template
// list is.
TEST(TemplateJob, FaultsAreFoundInTheOrderTheJobIsChecked) {
    struct Case {
        const char* name;
        std::string xml;
        int error;
    } const cases[] = {
        {"not XML", "<Job><Fields>", templateJobNotXml},
        {"empty", "", templateJobNotXml},
        {"no Fields", std::string("<Job>") + kTemplates + "</Job>", templateJobNoList},
        {"empty Fields", std::string("<Job><Fields/>") + kTemplates + "</Job>", templateJobNoList},
        {"no date", "<Job><Fields><F name='BusinessId' value='B'/></Fields></Job>",
         templateJobBadValue},
        {"a date that is none",
         "<Job>" + fieldsXml("<F name='BusinessDate' value='2026-02-30'/>") + kTemplates + "</Job>",
         templateJobBadValue},
        {"width not a number",
         "<Job>" + fieldsXml("<F name='SignWidth' value='80pt'/>") + kTemplates + "</Job>",
         templateJobBadValue},
        {"height of nothing",
         "<Job>" + fieldsXml("<F name='SignHeight' value='0'/>") + kTemplates + "</Job>",
         templateJobBadValue},
        {"negative width",
         "<Job>" + fieldsXml("<F name='SignWidth' value='-5'/>") + kTemplates + "</Job>",
         templateJobBadValue},
        // A bad value is found before an empty required one.
        {"empty mobile and bad size",
         "<Job>" + fieldsXml("<F name='Mobile' value=''/><F name='SignWidth' value='x'/>") +
             kTemplates + "</Job>",
         templateJobBadValue},
        {"empty customer", "<Job>" + fieldsXml("<F name='CustomerName' value=''/>") + "</Job>",
         templateJobEmptyRequired},
        {"no Templates", "<Job>" + fieldsXml("") + "</Job>", templateJobNoList},
        {"Templates of text only", "<Job>" + fieldsXml("") + "<Templates>x</Templates></Job>",
         templateJobNoTemplate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh job for each case, so no value carries over from the case before.
        TemplateJob job;
        EXPECT_EQ(ParseTemplateJob(wide(c.xml), &job), c.error);
    }
}

TEST(TemplateJob, DatesInTheLocaleAndInIso8601) {
    const QDate date(2026, 12, 16);
    // Uses the default locale of the machine running the test, so the short and long forms follow
    // whatever that locale writes.
    const QString shortDate = QLocale().toString(date, QLocale::ShortFormat);
    const QString longDate = QLocale().toString(date, QLocale::LongFormat);
    for (const std::u16string& text :
         {std::u16string(u"2026-12-16 10:00:00"), std::u16string(u"2026-12-16T10:00"),
          std::u16string(u"2026-12-16"), std::u16string(u" 2026-12-16 10:00 "),
          shortDate.toStdU16String(), longDate.toStdU16String()}) {
        SCOPED_TRACE(test::u8(text));
        int y = 0, m = 0, d = 0;
        ASSERT_TRUE(ParseBusinessDate(text, &y, &m, &d));
        // Packs the three parts into one number so a single comparison checks them all: 2026, 12
        // and 16 give 2026*10000 + 12*100 + 16 = 20261216.
        EXPECT_EQ(y * 10000 + m * 100 + d, 20261216);
    }
    int y, m, d;
    // Rejected: empty text, a word, month 13, a lone number and hour 25 on a valid date.
    for (const char16_t* text : {u"", u"tomorrow", u"2026-13-01", u"16", u"2026-12-16 25:00"})
        EXPECT_FALSE(ParseBusinessDate(text, &y, &m, &d)) << test::u8(text);
}

TEST(TemplateJob, TheBusinessTextBecomesUtf16WithItsBreaksAndRules) {
    // Reads the result as big-endian UTF-16 after its two-byte mark: bytes 2 and 3 make the first
    // unit, high byte first, and a trailing odd byte is dropped by the i + 1 bound.
    auto units = [](const std::string& bytes) {
        std::u16string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out += static_cast<char16_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                         static_cast<unsigned char>(bytes[i + 1]));
        return out;
    };
    struct Case {
        // compart1 becomes "\r" and compart2 becomes "\r\t"; block adds a trailing "\r\t\t", even
        // to empty text. In "@_@_@" the first match is replaced and the overlapping rest "_@"
        // stays text.
        std::u16string text, compart1, compart2;
        bool block;
        std::u16string units;
    } const cases[] = {
        {u"a§b@_@c", u"§", u"@_@", false, u"a\rb\r\tc"},
        {u"a§b@_@c", u"§", u"@_@", true, u"a\rb\r\tc\r\t\t"},
        // Empty settings change nothing; a partial match is text.
        {u"a§b@_c", u"", u"", false, u"a§b@_c"},
        {u"@_@_@", u"§", u"@_@", false, u"\r\t_@"},
        {u"中文", u"§", u"@_@", false, u"中文"},
        {u"", u"§", u"@_@", true, u"\r\t\t"},
    };
    for (const Case& c : cases) {
        const std::string bytes = PrepareTemplateText(c.text, c.compart1, c.compart2, c.block);
        ASSERT_GE(bytes.size(), 2u);
        // The two bytes FE FF mark big-endian UTF-16.
        EXPECT_EQ(bytes.substr(0, 2), "\xFE\xFF");
        EXPECT_EQ(units(bytes), c.units) << test::u8(c.text);
    }
}

TEST(TemplateJob, OnlyPlainFileNamesAreTemplateNames) {
    // Non-ASCII letters, blanks and a name without an extension are all accepted.
    for (const char16_t* name : {u"contract.pdf", u"合同.pdf", u"a b.pdf", u"x"})
        EXPECT_TRUE(IsPlainTemplateName(name)) << test::u8(name);
    // Refused: empty, dot names, either slash, an absolute path, a leading dot, the version file's
    // own name and a line break.
    for (const char16_t* name : {u"", u"../x.pdf", u"..", u".", u"a/b.pdf", u"a\\b.pdf",
                                 u"/etc/passwd", u".hidden.pdf", u"Template.ini", u"a\nb"})
        EXPECT_FALSE(IsPlainTemplateName(name)) << test::u8(name);
}

TEST(TemplateJob, TheVersionFileKeepsOneVersionPerIdAndTheRestOfTheFile) {
    test::TempDir dir;
    const std::string path = (dir / "Template.ini").string();
    // CRLF lines with a comment and sections before and after [HASH], to show that everything
    // outside the HASH entries is written back unchanged.
    test::writeFile(path,
                    "; kept\r\n[Other]\r\nx=1\r\n\r\n[HASH]\r\nold=0\r\n\r\n[Tail]\r\ny=2\r\n");
    TemplateHashCache cache(path);
    EXPECT_EQ(cache.get(u"old"), u"0");
    // Only keys in the [HASH] section are looked up; x belongs to [Other].
    EXPECT_EQ(cache.get(u"x"), u"");  // another section's key
    ASSERT_TRUE(cache.put(u"a", u"v1"));
    ASSERT_TRUE(cache.put(u"old", u"9"));
    ASSERT_TRUE(cache.put(u"合同", u"v 2"));
    EXPECT_EQ(cache.get(u"a"), u"v1");
    EXPECT_EQ(cache.get(u"old"), u"9");
    EXPECT_EQ(cache.get(u"合同"), u"v 2");
    // An updated key keeps its place and new keys follow it in put order, inside the HASH section
    // before its blank line; the rest is kept byte for byte.
    EXPECT_EQ(test::readFile(path),
              "; kept\r\n[Other]\r\nx=1\r\n\r\n[HASH]\r\nold=9\r\na=v1\r\n合同=v 2\r\n\r\n"
              "[Tail]\r\ny=2\r\n");
    // An id or version that would break the file is refused and nothing is
    // written.
    const std::string before = test::readFile(path);
    // Refused ids are empty, contain a line break, an equals sign or brackets, or start with a
    // blank.
    for (const char16_t* id : {u"", u"a\rb", u"a\nb", u"a=b", u"[HASH]", u"x]", u" padded"})
        EXPECT_FALSE(cache.put(id, u"v")) << test::u8(id);
    EXPECT_FALSE(cache.put(u"a", u"two\nlines"));
    EXPECT_EQ(test::readFile(path), before);

    // A folder without the file gets one.
    TemplateHashCache fresh((dir / "new.ini").string());
    EXPECT_EQ(fresh.get(u"a"), u"");
    ASSERT_TRUE(fresh.put(u"a", u"1"));
    // A missing file is created holding only the HASH section and the new entry.
    EXPECT_EQ(test::readFile(dir / "new.ini"), "[HASH]\r\na=1\r\n");
}

}  // namespace
}  // namespace quillon
