/*
 * Keeps one process-wide store of translated texts and user settings, reached through the free
 * Res* functions, which answer with a default (kNotLoaded, the caller's default or false) while no
 * store exists. ResAddRef makes the store on first use and ResRelease deletes it when the count
 * drops to zero, both under g_storeLock. The store holds two pugixml models: the settings file
 * from the config folder (or the embedded template when there is no file) and the embedded
 * language table, whose ITEM elements are indexed by position. Setting leaves are found through a
 * case-blind name index built once in the constructor, and the settings are written back
 * atomically when the store is destroyed. The shared public file is read afresh on every call and
 * only ever rewritten, never created.
 */
#include "core/settings/TResManager.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/AnsiCodePage.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#ifndef QUILLON_VERSION_TEXT
// Keeps GetVersionText parsing four numbers when the build defines no version.
#define QUILLON_VERSION_TEXT "0.0.0.0"
#endif

namespace quillon {

namespace resources {
// Embedded data defined outside this file: the language table, the settings template used when no
// settings file exists, and the dialog pictures, each with its byte count.
extern const unsigned char KZLanguage_PDF[];
extern const std::size_t KZLanguage_PDF_size;
extern const unsigned char Ravazuzad_OVI[];
extern const std::size_t Ravazuzad_OVI_size;
extern const unsigned char picture_FORMHEADBMP[];
extern const std::size_t picture_FORMHEADBMP_size;
extern const unsigned char picture_CERSUCCES[];
extern const std::size_t picture_CERSUCCES_size;
extern const unsigned char picture_CERUNSUCCES[];
extern const std::size_t picture_CERUNSUCCES_size;
extern const unsigned char picture_CERUNSELECT[];
extern const std::size_t picture_CERUNSELECT_size;
}  // namespace resources

namespace {

// Both names are joined to the config folder in the constructor and the files are read and written
// as XML.
constexpr const char* kSettingsFileName = "Ravazuzad_OVI.dll";
constexpr const char* kPublicFileName = "TarnwellPublic.dll";
// Passed to SelectLanguage as the NAME when the settings have no CurLang leaf; a NAME the table
// does not list leaves the languages unset.
constexpr const char16_t* kDefaultLanguage = u"简体中文";
// kNotLoaded is returned while no store exists; kErrorLoading when the table has no ITEMs or its
// first ITEM has no attributes.
constexpr const char16_t* kNotLoaded = u"Not loaded language text";
constexpr const char16_t* kErrorLoading = u"Error loading language text!";
constexpr const char16_t* kProductName = u"Quillon";
// Text number appended to the version when GetVersionText gets no positive number.
constexpr int kVersionSuffixText = 302;

// A settings file is a few kilobytes; anything far larger is not ours and is
// not read into memory.
constexpr std::uintmax_t kMaxSettingsFileSize = 4u << 20;

// The embedded pictures the dialogs show, by resource type and name; the
// type also says how the bytes are decoded.
struct PictureResource {
    const char* type;  // "JPEG" or "BITMAP"
    const char16_t* name;
    const unsigned char* bytes;
    const std::size_t* size;
};
// Searched in order by ResFindPicture: the type must match exactly, the name is compared without
// case.
const PictureResource kPictures[] = {
    {"JPEG", u"FORMHEADBMP", resources::picture_FORMHEADBMP, &resources::picture_FORMHEADBMP_size},
    {"BITMAP", u"CERSUCCES", resources::picture_CERSUCCES, &resources::picture_CERSUCCES_size},
    {"BITMAP", u"CERUNSUCCES", resources::picture_CERUNSUCCES,
     &resources::picture_CERUNSUCCES_size},
    {"BITMAP", u"CERUNSELECT", resources::picture_CERUNSELECT,
     &resources::picture_CERUNSELECT_size},
};

// Atomic so the Res* readers can load it without g_storeLock; only ResAddRef and ResRelease change
// it, and they hold the lock.
std::atomic<TResManager*> g_store{nullptr};
Mutex g_storeLock;
// The language a program chose for its own run (g_storeLock); empty: the
// user's setting.
std::u16string g_processLanguage;

// Function-local static, made on first use; the text behind kUserMessageNumber, the same in every
// language and replaced by each ResSetUserMessage.
Mutex g_userMessageLock;
std::u16string& userMessage() {
    static std::u16string text = u"User Message";
    return text;
}

// Only ASCII letters fold: equalsNoCase(u"abc", u"ABC") is true, but letters outside ASCII must
// match exactly.
char16_t asciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

// Element and attribute names from callers end up in the file as they are: a
// name XML does not allow would make the whole file unreadable next time.
bool isXmlName(std::u16string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = name[i];
        // A colon is not a start or rest character, so names with a namespace prefix are refused.
        bool start = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
                     (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c != 0xFFFE && c != 0xFFFF);
        bool rest = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
        // Each character must be a start character, or, after the first, a digit, '-', '.' or
        // 0xB7: "a-1" passes, "1a" and "-a" fail.
        if (!start && !(i > 0 && rest)) return false;
    }
    return true;
}

// The text of an element: all its character data in document order.
std::u16string nodeText(pugi::xml_node node) {
    // A text node passed in directly gives its own value, as GetSettingList's pcdata children
    // need.
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        return ResUtf8ToWide(node.value());
    std::string text;
    // Iterative pre-order walk over every descendant of node; only pcdata and cdata add text, so
    // comments and processing instructions are skipped.
    pugi::xml_node cur = node.first_child();
    while (cur) {
        if (cur.type() == pugi::node_pcdata || cur.type() == pugi::node_cdata) text += cur.value();
        if (cur.first_child()) {
            cur = cur.first_child();
            continue;
        }
        while (cur && cur != node && !cur.next_sibling()) cur = cur.parent();
        if (!cur || cur == node) break;
        cur = cur.next_sibling();
    }
    return ResUtf8ToWide(text);
}

void replaceChildrenByText(pugi::xml_node node, std::u16string_view text) {
    while (node.first_child()) node.remove_child(node.first_child());
    node.append_child(pugi::node_pcdata).set_value(ResWideToUtf8(text).c_str());
}

// Loads an existing file. False when it is missing, too large or not XML;
// the document is then empty (pugixml keeps what it read before an error).
bool loadXmlFile(pugi::xml_document& doc, const std::filesystem::path& path) {
    // Reset first so every false return leaves an empty document.
    doc.reset();
    std::error_code ec;
    // The error_code overloads report a missing or inaccessible path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxSettingsFileSize) return false;
    if (!doc.load_file(path.c_str())) {
        // Drops what pugixml parsed before the error, so callers never see half a file.
        doc.reset();
        return false;
    }
    return true;
}

std::string serialise(const pugi::xml_document& doc) {
    std::ostringstream out;
    // Two-space indentation, UTF-8 output.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// A reader, or a crash, sees either the old file or the whole new one. The
// files are the user's own: a new one is readable by nobody else.
bool saveXmlFile(const pugi::xml_document& doc, const std::filesystem::path& path) {
    return writeFileAtomically(path, serialise(doc), 0600);
}

// StrToIntDef: optional blanks, a sign, decimal digits or "$"/"0x" hex; the
// whole text must be used and fit in 32 bits.
int textToInt(std::u16string_view text, int def) {
    // Leading blanks only; trailing ones fail. " 42" gives 42, "-$1F" gives -31, "0x" and "12a"
    // give def, "$FFFFFFFF" gives -1.
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' &&
               (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return def;
    long long value = 0;
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return def;
        value = value * base + digit;
        // Stops before the long long could overflow; exactly 0x100000000 passes here and is
        // decided by the range checks below.
        if (value > 0x100000000LL) return def;
    }
    if (negative) value = -value;
    // Unsigned hex that fits 32 bits wraps: "$80000000" gives INT_MIN, while decimal "2147483648"
    // gives def.
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL)
        return static_cast<int>(static_cast<std::uint32_t>(value));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}

// The boolean rule: with a true default anything but "0"/"FALSE" is true;
// with a false default only "1"/"TRUE" is.
bool boolRule(std::u16string_view value, bool def) {
    // With def true, "yes" is true and "false" false; with def false, "yes" is false and "true"
    // true.
    if (def) return !(value == u"0" || equalsNoCase(value, u"FALSE"));
    return value == u"1" || equalsNoCase(value, u"TRUE");
}

std::u16string asciiToWide(std::string_view text) {
    // Widens each byte to one UTF-16 unit, which is right only for ASCII input such as
    // std::to_string digits.
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// ---- Text conversion ----------------------------------------------------------

// File names are UTF-8 here, XML texts too; the engine's texts are UTF-16.
std::u16string ResUtf8ToWide(std::string_view text) {
    return Utf8ToWide(text);
}

std::string ResWideToUtf8(std::u16string_view text) {
    return WideToUtf8(text);
}

// ---- The store ------------------------------------------------------------------

struct TResManager::Models {
    // The nodes kept in items, itemList and leafIndex point into these two documents and stay
    // valid only while neither is reset.
    pugi::xml_document settings;
    pugi::xml_document language;
    pugi::xml_node items;                  // "//Languages/ITEMS", empty when the table did not load
    std::vector<pugi::xml_node> itemList;  // its ITEM elements by position
    // Leaf name -> element, in document order; names compared without case,
    // duplicates kept so that the first one wins.
    std::vector<std::pair<std::u16string, pugi::xml_node>> leafIndex;

    pugi::xml_node setup() const {
        // Any other root makes setup empty: nothing is indexed and findOrCreateLeaf creates
        // nothing.
        pugi::xml_node root = settings.document_element();
        if (std::strcmp(root.name(), "Ravazuzad_OVI") != 0) return {};
        return root.child("Setup");
    }

    // Linear scan; leaves of every group under Setup share one namespace, so a name used in two
    // groups resolves to the first.
    pugi::xml_node findLeaf(std::u16string_view leaf) const {
        for (const auto& [name, node] : leafIndex)
            if (equalsNoCase(name, leaf)) return node;
        return {};
    }

    // The leaf, created in the group "Params" when it does not exist yet.
    pugi::xml_node findOrCreateLeaf(std::u16string_view leaf) {
        // An existing leaf is used in whatever group it is; only new leaves go to "Params".
        pugi::xml_node node = findLeaf(leaf);
        if (node) return node;
        pugi::xml_node setupNode = setup();
        // No Setup means a failed or foreign settings model, and an invalid name would make the
        // saved file unparseable, so nothing is made.
        if (!setupNode || !isXmlName(leaf)) return {};
        pugi::xml_node params = setupNode.child("Params");
        if (!params) params = setupNode.append_child("Params");
        node = params.append_child(ResWideToUtf8(leaf).c_str());
        // Indexed at once so later lookups find the new leaf without rebuilding the index.
        leafIndex.emplace_back(std::u16string(leaf), node);
        return node;
    }
};

TResManager::TResManager(void* moduleInstance)
    : models_(std::make_unique<Models>()), moduleInstance_(moduleInstance) {
    // With no folder the three paths stay empty, which turns off writing back and the public file.
    std::string folder = configFolder();
    if (!folder.empty()) {
        systemDirectory_ = folder;
        settingsPath_ = systemDirectory_ / kSettingsFileName;
        publicPath_ = systemDirectory_ / kPublicFileName;
    }

    // The settings file when there is one, else the template. A file that is
    // there but unreadable leaves the model empty: reads give their defaults
    // and the file is not replaced at unload.
    std::error_code ec;
    // symlink_status counts a link, even a dangling one, as present; loadXmlFile then refuses it
    // as not a regular file, so it is never overwritten.
    bool present =
        !settingsPath_.empty() && std::filesystem::symlink_status(settingsPath_, ec).type() !=
                                      std::filesystem::file_type::not_found;
    // An error other than not-found, such as a folder that cannot be searched, counts as absent
    // and also stops the write at unload.
    if (settingsPath_.empty() || (ec && ec != std::errc::no_such_file_or_directory)) {
        // Without a folder we can trust there is nowhere to write back to.
        settingsWritable_ = false;
        present = false;
    }
    if (present) {
        // A file that fails to load keeps the model empty and turns off write-back, so the
        // unreadable file stays as it is.
        if (!loadXmlFile(models_->settings, settingsPath_)) settingsWritable_ = false;
    } else if (!models_->settings.load_buffer(resources::Ravazuzad_OVI,
                                              resources::Ravazuzad_OVI_size)) {
        // Without a template the model is empty; SaveSettings then writes nothing even though
        // writing back stays on.
        models_->settings.reset();
    }

    // Only elements two levels below Setup (group, then leaf) are indexed; duplicates are kept in
    // document order so the first wins.
    for (pugi::xml_node group : models_->setup().children()) {
        if (group.type() != pugi::node_element) continue;
        for (pugi::xml_node leaf : group.children())
            if (leaf.type() == pugi::node_element)
                models_->leafIndex.emplace_back(ResUtf8ToWide(leaf.name()), leaf);
    }

    // With another root, items stays an empty node, its children() yield nothing, and itemList
    // stays empty, so textIn gives kErrorLoading.
    if (models_->language.load_buffer(resources::KZLanguage_PDF, resources::KZLanguage_PDF_size)) {
        pugi::xml_node root = models_->language.document_element();
        if (std::strcmp(root.name(), "Languages") == 0) models_->items = root.child("ITEMS");
        for (pugi::xml_node item : models_->items.children())
            if (item.type() == pugi::node_element) models_->itemList.push_back(item);
    }

    // At this point processLanguage_ is false, so both languages follow CurLang; the process
    // language then overrides only currentLanguage_.
    SelectLanguage(GetSetting(u"CurLang", kDefaultLanguage));
    // Made under g_storeLock (ResAddRef).
    if (!g_processLanguage.empty()) UseLanguage(g_processLanguage);
}

TResManager::~TResManager() {
    models_->leafIndex.clear();
    // Only when the settings file loaded or was absent at start-up.
    if (settingsWritable_) SaveSettings();
}

void TResManager::SaveSettings() {
    // The folder may have gone since start-up; configFolder() makes it again.
    if (configFolder().empty() || !models_->settings.first_child()) return;
    saveXmlFile(models_->settings, settingsPath_);
}

// Counts are kept under the store's own mutex; ResRelease deletes the store once Release returns
// zero or less.
int TResManager::AddRef() {
    MutexLocker lock(mutex_);
    return ++refCount_;
}

int TResManager::Release() {
    MutexLocker lock(mutex_);
    return --refCount_;
}

// The current language, which a program may have set for itself, while GetSettingsText always uses
// the user's chosen one.
std::u16string TResManager::GetText(int number) const {
    return textIn(currentLanguage_, number);
}

std::u16string TResManager::GetSettingsText(int number) const {
    return textIn(settingsLanguage_, number);
}

// language is a position among INFO/LANG elements: 1 picks the second LANG's id; a negative or too
// large position falls back to GetText.
std::u16string TResManager::GetTextIn(int language, int number) const {
    pugi::xml_node root = models_->language.document_element();
    if (language >= 0 && std::strcmp(root.name(), "Languages") == 0) {
        int position = 0;
        for (pugi::xml_node lang : root.child("INFO").children("LANG"))
            if (position++ == language)
                return textIn(ResUtf8ToWide(lang.attribute("id").value()), number);
    }
    return GetText(number);
}

std::u16string TResManager::textIn(const std::u16string& language, int number) const {
    // The user message bypasses the table, so it is returned even when no ITEMs loaded.
    if (number == kUserMessageNumber) {
        MutexLocker guard(g_userMessageLock);
        return userMessage();
    }
    std::u16string result = kErrorLoading;
    const auto& items = models_->itemList;
    if (items.empty()) return result;
    std::string current = ResWideToUtf8(language);
    // The attribute named by the language id, else "ID1"; when both are missing pugixml's empty
    // attribute gives an empty text.
    auto textOf = [&](pugi::xml_node item) {
        pugi::xml_attribute attr = item.attribute(current.c_str());
        if (!attr) attr = item.attribute("ID1");
        return ResUtf8ToWide(attr.value());
    };
    // ITEM 0 is the format for unknown numbers and number n is ITEM n+1. With 5 ITEMs, 0 to 3 are
    // valid and 4 gives ITEM 0 formatted with 4; with 1 ITEM every number does.
    long long last = static_cast<long long>(items.size()) - 2;
    if (number < 0 || number > last) {
        pugi::xml_node unknown = items[0];
        if (!unknown.first_attribute()) return result;
        return WideFormat(textOf(unknown), {static_cast<long long>(number)});
    }
    return textOf(items[static_cast<std::size_t>(number) + 1]);
}

// Matches the NAME attribute exactly, case included, and returns that LANG's id; empty when there
// is no match or the root is not "Languages".
std::u16string TResManager::languageId(std::u16string_view name) const {
    pugi::xml_node root = models_->language.document_element();
    if (std::strcmp(root.name(), "Languages") != 0) return {};
    std::string wanted = ResWideToUtf8(name);
    for (pugi::xml_node lang : root.child("INFO").children("LANG"))
        if (wanted == lang.attribute("NAME").value())
            return ResUtf8ToWide(lang.attribute("id").value());
    return {};
}

void TResManager::SelectLanguage(std::u16string_view name) {
    const std::u16string id = languageId(name);
    if (id.empty()) return;
    // The settings language always follows; an unknown name changes neither language.
    settingsLanguage_ = id;
    // A program's own language stays for its messages.
    if (!processLanguage_) currentLanguage_ = id;
}

// Returns the position in list of the current language's LANG (the first with that id), or -1 when
// none matches or the table did not load.
int TResManager::GetLanguages(std::vector<std::u16string>& list) const {
    list.clear();
    int found = -1;
    pugi::xml_node root = models_->language.document_element();
    if (std::strcmp(root.name(), "Languages") != 0) return found;
    std::string current = ResWideToUtf8(currentLanguage_);
    for (pugi::xml_node lang : root.child("INFO").children("LANG")) {
        if (found < 0 && current == lang.attribute("id").value())
            found = static_cast<int>(list.size());
        list.push_back(ResUtf8ToWide(lang.attribute("NAME").value()));
    }
    return found;
}

// Sticky: once set, SelectLanguage no longer moves currentLanguage_; an unknown name leaves both
// the language and the flag unchanged.
void TResManager::UseLanguage(std::u16string_view name) {
    MutexLocker lock(mutex_);
    const std::u16string id = languageId(name);
    if (id.empty()) return;
    currentLanguage_ = id;
    processLanguage_ = true;
}

// Always true, even when the leaf cannot be made or the name is not in the table.
bool TResManager::SetLanguage(std::u16string_view name) {
    SetSetting(u"CurLang", name);
    return true;
}

// A leaf that exists but holds no text gives an empty string, not def.
std::u16string TResManager::GetSetting(std::u16string_view leaf, std::u16string_view def) const {
    pugi::xml_node node = models_->findLeaf(leaf);
    if (!node) return std::u16string(def);
    return nodeText(node);
}

// Children joined by CRLF: a leaf holding <F>a</F><F>b</F> gives "a\r\nb"; a leaf with no children
// gives def.
std::u16string TResManager::GetSettingList(std::u16string_view leaf,
                                           std::u16string_view def) const {
    pugi::xml_node node = models_->findLeaf(leaf);
    if (!node || !node.first_child()) return std::u16string(def);
    std::u16string result;
    for (pugi::xml_node child : node.children()) {
        auto type = child.type();
        if (type != pugi::node_element && type != pugi::node_pcdata && type != pugi::node_cdata)
            continue;
        std::u16string text = nodeText(child);
        // An empty first piece leaves result empty, so the next piece is taken without a
        // separator: pieces "", "b" give "b".
        if (result.empty())
            result = std::move(text);
        else
            result += u"\r\n" + text;
    }
    return result;
}

bool TResManager::GetSettingBool(std::u16string_view leaf, bool def) const {
    // The default is passed as "1" or "0" so a missing leaf reaches boolRule and comes back as
    // def.
    return boolRule(GetSetting(leaf, def ? u"1" : u"0"), def);
}

int TResManager::GetSettingInt(std::u16string_view leaf, int def) const {
    // A missing leaf gives "", which textToInt turns into def.
    return textToInt(GetSetting(leaf, u""), def);
}

bool TResManager::SetSetting(std::u16string_view leaf, std::u16string_view text) {
    MutexLocker lock(mutex_);
    pugi::xml_node node = models_->findOrCreateLeaf(leaf);
    if (!node) return false;
    replaceChildrenByText(node, text);
    // Changing CurLang, matched without case, switches the languages at once, not only at the next
    // start.
    if (equalsNoCase(leaf, u"CurLang")) SelectLanguage(text);
    return true;
}

bool TResManager::SetSettingBool(std::u16string_view leaf, bool value) {
    return SetSetting(leaf, value ? u"TRUE" : u"FALSE");
}

bool TResManager::SetSettingInt(std::u16string_view leaf, int value) {
    // Stored as plain decimal, which textToInt reads back.
    return SetSetting(leaf, asciiToWide(std::to_string(value)));
}

std::u16string TResManager::GetSettingAttr(std::u16string_view leaf, std::u16string_view attribute,
                                           std::u16string_view def) const {
    pugi::xml_node node = models_->findLeaf(leaf);
    if (!node) return std::u16string(def);
    // The leaf name is matched without case, the attribute name exactly, as pugixml compares it.
    pugi::xml_attribute attr = node.attribute(ResWideToUtf8(attribute).c_str());
    if (!attr) return std::u16string(def);
    return ResUtf8ToWide(attr.value());
}

bool TResManager::SetSettingAttr(std::u16string_view leaf, std::u16string_view attribute,
                                 std::u16string_view value) {
    MutexLocker lock(mutex_);
    // Checked before the leaf is found or made, so a bad attribute name leaves no new empty leaf
    // behind.
    if (!isXmlName(attribute)) return false;
    pugi::xml_node node = models_->findOrCreateLeaf(leaf);
    if (!node) return false;
    std::string name = ResWideToUtf8(attribute);
    pugi::xml_attribute attr = node.attribute(name.c_str());
    if (!attr) attr = node.append_attribute(name.c_str());
    attr.set_value(ResWideToUtf8(value).c_str());
    return true;
}

// Read from disk on each call; any root element with a "Public" child is accepted here.
std::u16string TResManager::GetPublic(std::u16string_view name, std::u16string_view def) const {
    pugi::xml_document doc;
    if (publicPath_.empty() || !loadXmlFile(doc, publicPath_)) return std::u16string(def);
    pugi::xml_node node = doc.document_element().child("Public").child(ResWideToUtf8(name).c_str());
    if (!node) return std::u16string(def);
    return nodeText(node);
}

bool TResManager::SetPublic(std::u16string_view name, std::u16string_view text) {
    pugi::xml_document doc;
    // The public file is shared and never made here: without it there is
    // nothing to do.
    if (publicPath_.empty() || !loadXmlFile(doc, publicPath_)) return true;
    pugi::xml_node pub = doc.document_element().child("Public");
    // False with nothing written when the file has no "Public" group or the name is not a valid
    // XML name.
    if (!pub || !isXmlName(name)) return false;
    std::string key = ResWideToUtf8(name);
    pugi::xml_node node = pub.child(key.c_str());
    if (!node) node = pub.append_child(key.c_str());
    replaceChildrenByText(node, text);
    // The whole document is written back, keeping every other entry as loaded.
    return saveXmlFile(doc, publicPath_);
}

bool TResManager::SetPublicAttr(std::u16string_view name, std::u16string_view attribute,
                                std::u16string_view value) {
    pugi::xml_document doc;
    if (publicPath_.empty() || !loadXmlFile(doc, publicPath_)) return true;
    pugi::xml_node root = doc.document_element();
    // Here the root element must also carry the expected name before anything is changed.
    pugi::xml_node pub =
        std::strcmp(root.name(), "Tarnwell") == 0 ? root.child("Public") : pugi::xml_node();
    if (!pub || !isXmlName(name) || !isXmlName(attribute)) return false;
    std::string key = ResWideToUtf8(name);
    pugi::xml_node node = pub.child(key.c_str());
    if (!node) node = pub.append_child(key.c_str());
    std::string attrName = ResWideToUtf8(attribute);
    pugi::xml_attribute attr = node.attribute(attrName.c_str());
    if (!attr) attr = node.append_attribute(attrName.c_str());
    attr.set_value(ResWideToUtf8(value).c_str());
    return saveXmlFile(doc, publicPath_);
}

std::u16string TResManager::GetVersionText(int number) const {
    // The product version of the build, always four numbers.
    long long parts[4] = {0, 0, 0, 0};
    const char* p = QUILLON_VERSION_TEXT;
    // Digits are read until the value reaches 65535, the rest up to the next dot is skipped, and
    // missing parts stay 0: "2.10beta.3" gives 2, 10, 3, 0.
    for (int k = 0; k < 4 && *p; ++k) {
        long long v = 0;
        while (*p >= '0' && *p <= '9' && v < 65535) v = v * 10 + (*p++ - '0');
        parts[k] = v;
        while (*p && *p != '.') ++p;
        if (*p == '.') ++p;
    }
    std::u16string text = WideFormat(u" V%d.%d.%d.%d", {parts[0], parts[1], parts[2], parts[3]});
    // A positive number gives the product name, the version and "(n.0B)", e.g. 3 adds "(3.0B)";
    // otherwise text 302 in the current language follows the version.
    if (number > 0)
        return kProductName + text + WideFormat(u"(%d.0B)", {static_cast<long long>(number)});
    return text + GetText(kVersionSuffixText);
}

// ---- Free functions ---------------------------------------------------------------

int ResAddRef(void* moduleInstance) {
    // Creation and counting share one lock, so two first callers make a single store; the result
    // is always 1.
    MutexLocker guard(g_storeLock);
    TResManager* store = g_store.load();
    if (!store) {
        store = new TResManager(moduleInstance);
        g_store.store(store);
    }
    store->AddRef();
    return 1;
}

int ResRelease() {
    MutexLocker guard(g_storeLock);
    TResManager* store = g_store.load();
    if (store && store->Release() <= 0) {
        // Cleared before the delete so later loads by the Res* readers see no store.
        g_store.store(nullptr);
        delete store;
    }
    return 1;
}

// Null while no store exists.
TResManager* ResStore() {
    return g_store.load();
}

bool ResFindPicture(const char* type, std::u16string_view name, const unsigned char** bytes,
                    std::size_t* size) {
    for (const PictureResource& r : kPictures) {
        if (std::strcmp(r.type, type) != 0 || !equalsNoCase(r.name, name)) continue;
        *bytes = r.bytes;
        *size = *r.size;
        return true;
    }
    return false;
}

// Like every reader below, answers without a store: kNotLoaded for texts, the caller's default for
// settings, false for setters.
std::u16string ResGetSettingsText(int number) {
    TResManager* store = g_store.load();
    return store ? store->GetSettingsText(number) : std::u16string(kNotLoaded);
}

std::u16string ResGetTextIn(int language, int number) {
    TResManager* store = g_store.load();
    return store ? store->GetTextIn(language, number) : std::u16string(kNotLoaded);
}

std::u16string ResGetText(int number) {
    TResManager* store = g_store.load();
    return store ? store->GetText(number) : std::u16string(kNotLoaded);
}

std::u16string ResFormatText(int number, const std::vector<ResFormatArg>& args) {
    TResManager* store = g_store.load();
    return store ? WideFormat(store->GetText(number), args) : std::u16string(kNotLoaded);
}

std::u16string ResFormatText(int number, std::initializer_list<ResFormatArg> args) {
    return ResFormatText(number, std::vector<ResFormatArg>(args));
}

// Always returns the same number; whichever text was set last is what that number shows.
int ResSetUserMessage(std::u16string_view text) {
    MutexLocker guard(g_userMessageLock);
    userMessage() = text;
    return kUserMessageNumber;
}

std::u16string ResGetSetting(std::u16string_view leaf, std::u16string_view def) {
    TResManager* store = g_store.load();
    return store ? store->GetSetting(leaf, def) : std::u16string(def);
}

std::u16string ResGetSettingList(std::u16string_view leaf, std::u16string_view def) {
    TResManager* store = g_store.load();
    return store ? store->GetSettingList(leaf, def) : std::u16string(def);
}

bool ResGetSettingBool(std::u16string_view leaf, bool def) {
    TResManager* store = g_store.load();
    return store ? store->GetSettingBool(leaf, def) : def;
}

int ResGetSettingInt(std::u16string_view leaf, int def) {
    TResManager* store = g_store.load();
    return store ? store->GetSettingInt(leaf, def) : def;
}

bool ResSetSetting(std::u16string_view leaf, std::u16string_view text) {
    TResManager* store = g_store.load();
    return store ? store->SetSetting(leaf, text) : false;
}

bool ResSetSettingBool(std::u16string_view leaf, bool value) {
    TResManager* store = g_store.load();
    return store ? store->SetSettingBool(leaf, value) : false;
}

bool ResSetSettingInt(std::u16string_view leaf, int value) {
    TResManager* store = g_store.load();
    return store ? store->SetSettingInt(leaf, value) : false;
}

bool ResGetSettingAttrBool(std::u16string_view leaf, std::u16string_view attribute, bool def) {
    TResManager* store = g_store.load();
    if (!store) return def;
    // The same default-through-boolRule rule as GetSettingBool, applied to an attribute.
    return boolRule(store->GetSettingAttr(leaf, attribute, def ? u"1" : u"0"), def);
}

bool ResSetSettingAttr(std::u16string_view leaf, std::u16string_view attribute,
                       std::u16string_view value) {
    TResManager* store = g_store.load();
    return store ? store->SetSettingAttr(leaf, attribute, value) : false;
}

std::u16string ResGetPublic(std::u16string_view name, std::u16string_view def) {
    TResManager* store = g_store.load();
    return store ? store->GetPublic(name, def) : std::u16string(def);
}

bool ResSetPublic(std::u16string_view name, std::u16string_view text) {
    TResManager* store = g_store.load();
    return store ? store->SetPublic(name, text) : false;
}

bool ResSetPublicAttr(std::u16string_view name, std::u16string_view attribute,
                      std::u16string_view value) {
    TResManager* store = g_store.load();
    return store ? store->SetPublicAttr(name, attribute, value) : false;
}

int ResGetLanguages(std::vector<std::u16string>& list) {
    TResManager* store = g_store.load();
    // Without a store the list is left untouched.
    if (!store) return -1;
    return store->GetLanguages(list);
}

void ResUseLanguageForProcess(std::u16string_view name) {
    MutexLocker guard(g_storeLock);
    // Kept even without a store, so a store made later applies it in its constructor.
    g_processLanguage = std::u16string(name);
    if (TResManager* store = g_store.load()) store->UseLanguage(name);
}

bool ResSelectLanguage(std::u16string_view name) {
    TResManager* store = g_store.load();
    // Stores CurLang, which through SetSetting also switches the languages.
    return store ? store->SetLanguage(name) : false;
}

std::u16string ResGetVersionText(int number) {
    TResManager* store = g_store.load();
    // Without a store only the product name, with no version.
    return store ? store->GetVersionText(number) : std::u16string(kProductName);
}
}  // namespace quillon
