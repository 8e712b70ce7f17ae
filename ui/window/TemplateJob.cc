/*
 * Reads the host's template job XML into a TemplateJob, builds a template's text as UTF-16
 * big-endian bytes after a byte-order mark, checks template file names, and keeps the version
 * file. The version file is INI-style text whose [HASH] section maps template ids to hashes.
 * ParseTemplateJob reads the Fields list, using ParseBusinessDate for the date, then the Templates
 * list. TemplateHashCache holds only the file's path, so every get and put reads the file afresh,
 * and put rewrites the whole file.
 */
#include "ui/window/TemplateJob.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <charconv>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "platform/AnsiCodePage.h"
#include "platform/AtomicFile.h"

namespace quillon {

namespace {

// The largest signature widget side in points: the largest page a PDF
// reader is required to show.
constexpr int kMaxSignSide = 14400;

// An absent attribute gives empty text.
std::u16string attribute(const pugi::xml_node& node, const char* name) {
    return Utf8ToWide(node.attribute(name).value());
}

// A whole decimal integer (an optional sign, digits, nothing else).
bool parseInteger(const std::u16string& text, int* out) {
    // from_chars takes '-' but not '+', so a leading plus is skipped by hand. "+" alone, "12a" and
    // out-of-range values all fail, while "-5" parses.
    const std::string s = WideToUtf8(text);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) return false;
    *out = value;
    return true;
}

// For example, "0" and "14401" fail, while "14400" sets the optional.
bool parseSignSide(const std::u16string& text, std::optional<int>* out) {
    int value = 0;
    // A widget of no width, a negative one, or one no page could hold is
    // no size at all.
    if (!parseInteger(text, &value) || value < 1 || value > kMaxSignSide) return false;
    *out = value;
    return true;
}

// Element children only: text and comments between them are no entries.
template <class Visit>
int forEachElement(const pugi::xml_node& parent, Visit visit) {
    // Returns the number of elements visited, or the negated first nonzero error a visitor
    // returns. The visitors here return 0, so callers ignore the result.
    int count = 0;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        ++count;
        if (const int error = visit(child)) return -error;
    }
    return count;
}

void appendUnit(std::string* out, char16_t unit) {
    // The high byte goes first, matching the FE FF mark that opens the output.
    out->push_back(static_cast<char>(unit >> 8));
    out->push_back(static_cast<char>(unit & 0xFF));
}

}  // namespace

// Tries, in order, the locale's short and then long date-time and date forms, two fixed date-time
// forms, an ISO date-time, and then a bare ISO date. The first valid date wins, and the outputs
// are written only on success.
bool ParseBusinessDate(std::u16string_view text, int* year, int* month, int* day) {
    const QString s =
        QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    if (s.isEmpty()) return false;
    QDate date;
    const QLocale locale;
    for (const auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        if (date.isValid()) break;
        const QDateTime dt = locale.toDateTime(s, format);
        if (dt.isValid()) date = dt.date();
        if (!date.isValid()) date = locale.toDate(s, format);
    }
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        if (date.isValid()) break;
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
        if (dt.isValid()) date = dt.date();
    }
    if (!date.isValid()) {
        const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (dt.isValid()) date = dt.date();
    }
    // A date alone; the library would take the first ten characters of
    // anything longer.
    if (!date.isValid() && s.size() == 10) date = QDate::fromString(s, Qt::ISODate);
    // QDate accepts years outside 1..9999, so those are refused here.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return false;
    *year = date.year();
    *month = date.month();
    *day = date.day();
    return true;
}

// Returns a templateJob code. The job is reset first, but it can be left partly filled when a
// later check fails.
int ParseTemplateJob(std::u16string_view xml, TemplateJob* job) {
    *job = TemplateJob{};
    pugi::xml_document doc;
    // The host's text is wide; its declaration may name any encoding.
    const std::string utf8 = WideToUtf8(xml);
    const pugi::xml_parse_result parsed =
        doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node root = doc.document_element();
    if (!parsed || !root) return templateJobNotXml;

    const pugi::xml_node fields = root.child("Fields");
    // Any child, text included, passes this test; the element walk then skips anything that is not
    // an element.
    if (!fields || !fields.first_child()) return templateJobNoList;
    // A later element of the same name wins, so values are checked once all
    // are read.
    std::optional<std::u16string> date, width, height;
    forEachElement(fields, [&](const pugi::xml_node& field) {
        const std::string name = field.attribute("name").value();
        std::u16string value = attribute(field, "value");
        if (name == "BusinessId")
            job->businessId = std::move(value);
        else if (name == "BusinessDate")
            date = std::move(value);
        else if (name == "Mobile")
            job->mobile = std::move(value);
        else if (name == "CustomerName")
            job->customerName = std::move(value);
        else if (name == "BusinessText")
            job->businessText = std::move(value);
        else if (name == "SignWidth")
            width = std::move(value);
        else if (name == "SignHeight")
            height = std::move(value);
        else if (name == "OptCode")
            job->optCode = std::move(value);
        return 0;
    });
    // The date is required and is checked before the sign sizes and the required text. So a job
    // with a bad date and no mobile reports the bad value.
    if (!date || !ParseBusinessDate(*date, &job->year, &job->month, &job->day))
        return templateJobBadValue;
    // Both sizes are optional. An absent size leaves signWidth or signHeight empty, while a
    // present size that is out of range fails the job.
    if ((width && !parseSignSide(*width, &job->signWidth)) ||
        (height && !parseSignSide(*height, &job->signHeight)))
        return templateJobBadValue;
    if (job->businessId.empty() || job->mobile.empty() || job->customerName.empty())
        return templateJobEmptyRequired;

    const pugi::xml_node templates = root.child("Templates");
    if (!templates || !templates.first_child()) return templateJobNoList;
    forEachElement(templates, [&](const pugi::xml_node& t) {
        // Entries are kept as given, in document order; an empty id, hash or URL is not refused
        // here.
        job->templates.push_back(
            {attribute(t, "id"), attribute(t, "name"), attribute(t, "HASH"), attribute(t, "URL")});
        return 0;
    });
    return job->templates.empty() ? templateJobNoTemplate : templateJobOk;
}

// For example, "A;B" with compart1 ";" gives FE FF 00 41 00 0D 00 42, and signatureBlock adds 00
// 0D 00 09 00 09.
std::string PrepareTemplateText(std::u16string_view text, std::u16string_view compart1,
                                std::u16string_view compart2, bool signatureBlock) {
    std::string out = "\xFE\xFF";
    out.reserve(2 + 2 * text.size() + 8);
    // An empty separator is skipped, since it would match at every position and never advance i.
    for (size_t i = 0; i < text.size();) {
        // Each separator as the setting gives it; the first one wins where
        // both would match.
        if (!compart1.empty() && text.substr(i, compart1.size()) == compart1) {
            appendUnit(&out, u'\r');
            i += compart1.size();
        } else if (!compart2.empty() && text.substr(i, compart2.size()) == compart2) {
            appendUnit(&out, u'\r');
            appendUnit(&out, u'\t');
            i += compart2.size();
        } else {
            // Units are copied singly, so a surrogate pair passes through as its two units.
            appendUnit(&out, text[i]);
            ++i;
        }
    }
    if (signatureBlock)
        for (const char16_t unit : {u'\r', u'\t', u'\t'}) appendUnit(&out, unit);
    return out;
}

bool IsPlainTemplateName(std::u16string_view name) {
    // A leading dot also refuses "." and "..". Slashes, backslashes and control characters would
    // break a plain file name.
    if (name.empty() || name.front() == u'.') return false;
    for (const char16_t c : name)
        if (c == u'/' || c == u'\\' || c < 0x20) return false;
    // A template stored under the version file's name would replace it.
    return WideToUtf8(name) != TemplateHashCache::kFileName;
}

// ---- The version file ---------------------------------------------------------

namespace {

bool isSection(const std::string& line, std::string* name) {
    // A header is optional blanks, then '[' up to the first ']'. Text after the ']' is ignored,
    // and the name comes back untrimmed.
    const size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '[') return false;
    const size_t close = line.find(']', open);
    if (close == std::string::npos) return false;
    *name = line.substr(open + 1, close - open - 1);
    return true;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Compared against trimmed names, so "[ HASH ]" counts; the match is case-sensitive.
constexpr const char* kHashSection = "HASH";

}  // namespace

TemplateHashCache::TemplateHashCache(std::string path) : path_(std::move(path)) {}

bool TemplateHashCache::isStorableId(std::u16string_view id) {
    // An id must survive the line format. get and put trim keys and split at the first '=', so "
    // a" or "a=b" could never be found again.
    if (id.empty() || trimmed(WideToUtf8(id)) != WideToUtf8(id)) return false;
    for (const char16_t c : id)
        if (c == u'\r' || c == u'\n' || c == u'=' || c == u'[' || c == u']' || c == 0) return false;
    return true;
}

std::vector<std::string> TemplateHashCache::readLines() const {
    std::vector<std::string> lines;
    // A missing or unreadable file gives no lines, so get finds nothing and put starts a new file.
    // A trailing CR is stripped, so CRLF and LF files read alike.
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::u16string TemplateHashCache::get(std::u16string_view id) const {
    if (!isStorableId(id)) return {};
    const std::string key = WideToUtf8(id);
    std::string section;
    // Every [HASH] section is searched, and the first match wins. An unstorable id, an absent id
    // and an empty stored hash all give empty text.
    for (const std::string& line : readLines()) {
        std::string name;
        if (isSection(line, &name)) {
            section = trimmed(name);
            continue;
        }
        if (section != kHashSection) continue;
        const size_t eq = line.find('=');
        if (eq != std::string::npos && trimmed(line.substr(0, eq)) == key)
            return Utf8ToWide(trimmed(line.substr(eq + 1)));
    }
    return {};
}

bool TemplateHashCache::put(std::u16string_view id, std::u16string_view hash) {
    if (!isStorableId(id)) return false;
    // A hash may contain '=' because get splits at the first '=' only; blanks around the hash are
    // lost on reading.
    for (const char16_t c : hash)
        if (c == u'\r' || c == u'\n' || c == 0) return false;
    const std::string key = WideToUtf8(id);
    const std::string entry = key + "=" + WideToUtf8(hash);
    std::vector<std::string> lines = readLines();
    std::string section;
    bool inHash = false, done = false;
    // hashEnd ends at the end of the last [HASH] section. It is set to the file's end on entering
    // a section and to the next header's line on leaving it.
    size_t hashEnd = lines.size();
    // The walk stops at the first matching key, the one get would return, and replaces only that
    // line.
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name;
        if (isSection(lines[i], &name)) {
            if (inHash) hashEnd = i;
            inHash = trimmed(name) == kHashSection;
            if (inHash) hashEnd = lines.size();
            continue;
        }
        if (!inHash) continue;
        const size_t eq = lines[i].find('=');
        if (eq != std::string::npos && trimmed(lines[i].substr(0, eq)) == key) {
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        bool haveSection = false;
        for (const std::string& line : lines) {
            std::string name;
            if (isSection(line, &name) && trimmed(name) == kHashSection) haveSection = true;
        }
        // With no [HASH] section, a header is appended at the end of the file, and the entry goes
        // right after it.
        if (!haveSection) {
            lines.push_back(std::string("[") + kHashSection + "]");
            hashEnd = lines.size();
        }
        // After the section's last entry, before blank lines that close it.
        while (hashEnd > 0 && trimmed(lines[hashEnd - 1]).empty()) --hashEnd;
        // Backing over blank lines never passes the header, because the header line is not blank.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(hashEnd), entry);
    }
    std::ostringstream out;
    // Every line is written back with CRLF, keeping other sections and comments.
    // writeFileAtomically replaces the file with mode 0644.
    for (const std::string& line : lines) out << line << "\r\n";
    return writeFileAtomically(path_, out.str(), 0644);
}

}  // namespace quillon
