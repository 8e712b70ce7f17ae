#pragma once
// The job a host hands over to build a document from business templates:
// an XML text naming the values of the form fields and the template files
// to fetch. Read and checked here, before anything is downloaded or
// opened; and the two small pieces of the build that need no document:
// the business text made ready for the content fields, and the file that
// remembers which version of each template is on disk.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Why a template job failed; the host hears only 0.
enum TemplateJobError {
    templateJobOk = 0,
    templateJobNotXml = 101,         // the text is no XML document
    templateJobNoList = 102,         // "Fields" or "Templates" missing or empty, a download failed
    templateJobNotOpened = 103,      // the first template did not open
    templateJobNoTemplate = 104,     // "Templates" holds no element
    templateJobEmptyRequired = 105,  // BusinessId, Mobile or CustomerName empty
    templateJobFieldNotSet = 106,    // a field could not be set, or no text part was written
    templateJobBadValue = 109,       // BusinessDate or a signature size does not parse
};

// One template the job names: all four attributes as given.
struct TemplateSource {
    std::u16string id;    // key in the version file
    std::u16string name;  // file name inside the template folder
    std::u16string hash;  // version text
    std::u16string url;   // where to fetch it
};

struct TemplateJob {
    std::u16string businessId;         // "BillNo"
    int year = 0, month = 0, day = 0;  // of "BusinessDate"
    std::u16string mobile;             // "Phone"
    std::u16string customerName;       // "ClientName"
    std::u16string businessText;       // flowed through the content fields
    // The size of the "Signature2" widget in points; unset when the job
    // gives none.
    std::optional<int> signWidth, signHeight;
    std::u16string optCode;  // "Signature1"
    std::vector<TemplateSource> templates;
};

// Reads the job text into job: templateJobOk, or the first failure in the
// order the job is checked (the text, its fields and their values, then the
// template list).
int ParseTemplateJob(std::u16string_view xml, TemplateJob* job);

// A date (and time) as the host may send it: in the user's locale's short
// or long format, or ISO 8601 ("2026-12-16 10:00:00", "2026-12-16T10:00",
// "2026-12-16"). False when it is none of these.
bool ParseBusinessDate(std::u16string_view text, int* year, int* month, int* day);

// The business text as the content fields take it: every compart1 a line
// break, every compart2 a line break and a tab (a dashed separator line),
// and with the signature block a line break and two tabs after it (a solid
// line under the text). UTF-16BE after the FE FF marker.
std::string PrepareTemplateText(std::u16string_view text, std::u16string_view compart1,
                                std::u16string_view compart2, bool signatureBlock);

// True for a name a template may be stored under: one plain file name in
// the template folder, not hidden and not the version file's.
bool IsPlainTemplateName(std::u16string_view name);

// The version file of the template folder ("Template.ini"): section "HASH",
// one key per template id whose value is the version text of the file last
// fetched for it. Other sections and lines are kept as they are.
class TemplateHashCache {
  public:
    static constexpr const char* kFileName = "Template.ini";

    explicit TemplateHashCache(std::string path);

    // The version text kept for id; empty when there is none.
    std::u16string get(std::u16string_view id) const;
    // Keeps hash for id and writes the file whole, replacing it at once.
    // False for an id or version text the file cannot hold (empty, or with
    // a line break, "=", "[" or "]" in the id) or when it cannot be written.
    bool put(std::u16string_view id, std::u16string_view hash);
    // True for an id the file can hold.
    static bool isStorableId(std::u16string_view id);

  private:
    std::vector<std::string> readLines() const;
    std::string path_;
};

}  // namespace quillon
