#include "document/poppler/GlobalParams.h"

// clang-format off
#include <CMap.h>
#include <GlobalParams.h>
#include <UnicodeMap.h>
#include <UnicodeMapTables.h>
#include <goo/GooString.h>
// clang-format on

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/base/GString.h"
#include "core/base/StringUtil.h"
#include "core/cmaps/CMapResources.h"
#include "core/cmaps/TextMapResources.h"
#include "document/poppler/WinFontList.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/StampedFolder.h"

// The library's glyph names, written by the build (GlyphNameTableGen.cc):
// name i starts at kGlyphNameText + kGlyphNames[i][0] and stands for the
// character kGlyphNames[i][1].
namespace quillon::resources {
extern const char kGlyphNameText[];
extern const uint32_t kGlyphNames[][2];
extern const std::size_t kGlyphNameCount;
}  // namespace quillon::resources

namespace quillon {

namespace {

Mutex& processLock() {
    static Mutex m;
    return m;
}
GlobalParams* sharedParams = nullptr;

// A name of the library's data (a collection "Adobe-Japan1", an encoding
// "ISO-2022-CN", a CMap "UniJIS-UCS2-H") as the installed files spell them:
// it becomes a file name in our data folder.
bool isDataFileName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// The PDF font names that files use without embedding, and the installed
// family that stands in for each (metric-compatible where one exists).
struct BaseFont {
    const char* pdfName;
    const char* family;
    const char* style;
    DisplayFontParam::Kind kind;
};
constexpr auto T1 = DisplayFontParam::Type1;
constexpr auto TT = DisplayFontParam::TrueType;
// clang-format off
constexpr BaseFont kBaseFonts[] = {
    {"Courier", "Nimbus Mono PS", "Regular", T1},
    {"Courier-Bold", "Nimbus Mono PS", "Bold", T1},
    {"Courier-BoldOblique", "Nimbus Mono PS", "Bold Italic", T1},
    {"Courier-Oblique", "Nimbus Mono PS", "Italic", T1},
    {"Helvetica", "Nimbus Sans", "Regular", T1},
    {"Helvetica-Bold", "Nimbus Sans", "Bold", T1},
    {"Helvetica-BoldOblique", "Nimbus Sans", "Bold Italic", T1},
    {"Helvetica-Oblique", "Nimbus Sans", "Italic", T1},
    {"Symbol", "Standard Symbols PS", "Regular", T1},
    {"Times-Bold", "Nimbus Roman", "Bold", T1},
    {"Times-BoldItalic", "Nimbus Roman", "Bold Italic", T1},
    {"Times-Italic", "Nimbus Roman", "Italic", T1},
    {"Times-Roman", "Nimbus Roman", "Regular", T1},
    {"ZapfDingbats", "D050000L", "Regular", T1},
    {"Palatino", "P052", "Roman", TT},
    {"Palatino-Roman", "P052", "Roman", TT},
    {"Palatino-Bold", "P052", "Bold", TT},
    {"Palatino-Italic", "P052", "Italic", TT},
    {"Palatino,Italic", "P052", "Italic", TT},
    {"Palatino-BoldItalic", "P052", "Bold Italic", TT},
    {"ArialBlack", "Nimbus Sans", "Bold", TT},
    {"ArialNarrow", "Nimbus Sans Narrow", "Regular", TT},
    {"ArialNarrow,Bold", "Nimbus Sans Narrow", "Bold", TT},
    {"ArialNarrow,Italic", "Nimbus Sans Narrow", "Oblique", TT},
    {"ArialNarrow,BoldItalic", "Nimbus Sans Narrow", "Bold Oblique", TT},
    {"ArialNarrow-Bold", "Nimbus Sans Narrow", "Bold", TT},
    {"ArialNarrow-Italic", "Nimbus Sans Narrow", "Oblique", TT},
    {"ArialNarrow-BoldItalic", "Nimbus Sans Narrow", "Bold Oblique", TT},
    {"HelveticaNarrow", "Nimbus Sans Narrow", "Regular", TT},
    {"HelveticaNarrow,Bold", "Nimbus Sans Narrow", "Bold", TT},
    {"HelveticaNarrow,Italic", "Nimbus Sans Narrow", "Oblique", TT},
    {"HelveticaNarrow,BoldItalic", "Nimbus Sans Narrow", "Bold Oblique", TT},
    {"HelveticaNarrow-Bold", "Nimbus Sans Narrow", "Bold", TT},
    {"HelveticaNarrow-Italic", "Nimbus Sans Narrow", "Oblique", TT},
    {"HelveticaNarrow-BoldItalic", "Nimbus Sans Narrow", "Bold Oblique", TT},
    {"BookAntiqua", "P052", "Roman", TT},
    {"BookAntiqua,Bold", "P052", "Roman", TT},
    {"BookAntiqua,Italic", "P052", "Roman", TT},
    {"BookAntiqua,BoldItalic", "P052", "Roman", TT},
    {"BookAntiqua-Bold", "P052", "Roman", TT},
    {"BookAntiqua-Italic", "P052", "Roman", TT},
    {"BookAntiqua-BoldItalic", "P052", "Roman", TT},
    {"Verdana", "DejaVu Sans", "Book", TT},
    {"Verdana,Bold", "DejaVu Sans", "Bold", TT},
    {"Verdana,Italic", "DejaVu Sans", "Oblique", TT},
    {"Verdana,BoldItalic", "DejaVu Sans", "Bold Oblique", TT},
    {"Verdana-Bold", "DejaVu Sans", "Bold", TT},
    {"Verdana-Italic", "DejaVu Sans", "Oblique", TT},
    {"Verdana-BoldItalic", "DejaVu Sans", "Bold Oblique", TT},
    {"Tahoma", "DejaVu Sans", "Book", TT},
    {"Tahoma,Bold", "DejaVu Sans", "Bold", TT},
    {"Tahoma,Italic", "DejaVu Sans", "Book", TT},
    {"Tahoma,BoldItalic", "DejaVu Sans", "Bold", TT},
    {"Tahoma-Bold", "DejaVu Sans", "Bold", TT},
    {"Tahoma-Italic", "DejaVu Sans", "Book", TT},
    {"Tahoma-BoldItalic", "DejaVu Sans", "Bold", TT},
    {"CCRIKH+Verdana", "DejaVu Sans", "Book", TT},
    {"CCRIKH+Verdana,Bold", "DejaVu Sans", "Bold", TT},
    {"CCRIKH+Verdana,Italic", "DejaVu Sans", "Oblique", TT},
    {"CCRIKH+Verdana,BoldItalic", "DejaVu Sans", "Bold Oblique", TT},
    {"CCRIKH+Verdana-Bold", "DejaVu Sans", "Bold", TT},
    {"CCRIKH+Verdana-Italic", "DejaVu Sans", "Oblique", TT},
    {"CCRIKH+Verdana-BoldItalic", "DejaVu Sans", "Bold Oblique", TT},
    {"Georgia", "DejaVu Serif", "Book", TT},
    {"Georgia,Bold", "DejaVu Serif", "Bold", TT},
    {"Georgia,Italic", "DejaVu Serif", "Italic", TT},
    {"Georgia,BoldItalic", "DejaVu Serif", "Bold Italic", TT},
    {"Georgia-Bold", "DejaVu Serif", "Bold", TT},
    {"Georgia-Italic", "DejaVu Serif", "Italic", TT},
    {"Georgia-BoldItalic", "DejaVu Serif", "Bold Italic", TT},
    {"simsun", "AR PL UMing CN", "Light", TT},
};
// clang-format on

// The glyph names of MacRomanEncoding, the Mac OS encoding as the PDF
// format defines it for simple fonts: by code, null where no glyph is
// encoded (the control codes and 127). Code 202 is a second space and 219 is
// "currency", as the format has it, not the euro sign of later Mac OS
// versions.
// clang-format off
constexpr const char* kMacRomanEncoding[256] = {
    // 0..31
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // 32..63
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    // 64..95
    "at", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    // 96..127
    "grave", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", nullptr,
    // 128..159
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute",
    "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave",
    "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis",
    // 160..191
    "dagger", "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls",
    "registered", "copyright", "trademark", "acute", "dieresis", "notequal", "AE", "Oslash",
    "infinity", "plusminus", "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation",
    "product", "pi", "integral", "ordfeminine", "ordmasculine", "Omega", "ae", "oslash",
    // 192..223
    "questiondown", "exclamdown", "logicalnot", "radical", "florin", "approxequal", "Delta",
    "guillemotleft", "guillemotright", "ellipsis", "space", "Agrave", "Atilde", "Otilde", "OE",
    "oe", "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright",
    "divide", "lozenge", "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft",
    "guilsinglright", "fi", "fl",
    // 224..255
    "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand", "Acircumflex",
    "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis",
    "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex", "Ugrave",
    "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla",
    "hungarumlaut", "ogonek", "caron",
};
// clang-format on
static_assert(kMacRomanEncoding[255] != nullptr, "every code up to 255 is listed");

// sin of 0..90 and tan of 0..89 whole degrees.
const std::array<double, 91>& sineTable() {
    static const auto t = [] {
        std::array<double, 91> a{};
        for (int i = 0; i <= 90; ++i) a[i] = std::sin(i * M_PI / 180.0);
        a[0] = 0.0;
        a[90] = 1.0;
        return a;
    }();
    return t;
}
const std::array<double, 90>& tangentTable() {
    static const auto t = [] {
        std::array<double, 90> a{};
        for (int i = 0; i < 90; ++i) a[i] = std::tan(i * M_PI / 180.0);
        a[0] = 0.0;
        a[45] = 1.0;
        return a;
    }();
    return t;
}

UnicodeMapRef fromLibraryTable(const char* name, const ::UnicodeMapRange* ranges, size_t n) {
    std::vector<UnicodeMap::Range> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back({ranges[i].start, ranges[i].end, ranges[i].code, ranges[i].nBytes});
    std::sort(out.begin(), out.end(), [](const UnicodeMap::Range& a, const UnicodeMap::Range& b) {
        return a.start < b.start;
    });
    return std::make_shared<const UnicodeMap>(name, std::move(out));
}

// A text encoding whose map the module carries, packed from the published
// map at build time.
UnicodeMapRef fromPackedMap(const char* name) {
    std::optional<PackedUnicodeMap> packed = loadPackedUnicodeMap(name);
    if (!packed) return nullptr;
    return std::make_shared<const UnicodeMap>(name, std::move(packed->ranges),
                                              std::move(packed->extras));
}

// The published CID-to-Unicode table of the collection we carry.
std::shared_ptr<const CidToUnicode> makeCarriedTable() {
    std::optional<std::vector<uint32_t>> map = loadPackedCidToUnicode(kPackedCMapCollection);
    if (!map) return nullptr;
    auto table = std::make_shared<CidToUnicode>();
    table->collection = std::string(kPackedCMapCollection);
    table->map = std::move(*map);
    return table;
}

// The file of the installed face of family and style; empty when fontconfig
// offers only another family.
std::string matchFontFile(const char* family, const char* style) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        compareNoCase(reinterpret_cast<const char*>(matchedFamily), family) == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

// The version of the tables we carry. The cache folder is the user's, shared
// by every process of the engine, and builds that carry other tables may run
// at the same time: each keeps its files in a folder named after its tables
// and the form of its stamp, so none reads another's and none fills again
// what another has just filled.
// The tables' digest was taken when they were packed, so no process reads
// them all to name the folder.
std::string carriedDataVersion() {
    const uint64_t h = contentDigest(carriedDataDigest(), kStampFormat);
    char version[24];
    std::snprintf(version, sizeof version, "%016llx", static_cast<unsigned long long>(h));
    return version;
}

// A CID-to-Unicode table as the library reads it: one hexadecimal value a
// line, the line number being the CID.
std::string cidToUnicodeText(const CidToUnicode& table) {
    std::string text;
    text.reserve(table.map.size() * 5);
    char line[16];
    for (uint32_t u : table.map) {
        std::snprintf(line, sizeof line, "%04x\n", u);
        text += line;
    }
    return text;
}

// The collections whose CMaps and CID-to-Unicode tables we do not carry
// (Japanese, Korean, traditional Chinese) come from the tables installed
// with the library: each is linked into our data folder under its name, so
// the library finds them beside ours. Ours keep their own folder and table.
void linkInstalledCollections(const std::filesystem::path& dataDir) {
    namespace fs = std::filesystem;
    const fs::path installed = QUILLON_POPPLER_DATA_DIR;
    for (const char* kind : {"cMap", "cidToUnicode"}) {
        const bool folders = std::strcmp(kind, "cMap") == 0;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(installed / kind, ec)) {
            const std::string name = e.path().filename().string();
            // Loose files of the CMap folder (the identity CMaps) are the
            // library's own business; only collections are linked.
            if (name == kPackedCMapCollection || !isDataFileName(name)) continue;
            if (folders && !e.is_directory(ec)) continue;
            const fs::path link = dataDir / kind / name;
            // Reading the link answers whether it is one too: one look at
            // each collection on every start.
            std::error_code lec;
            if (fs::read_symlink(link, lec) == e.path() && !lec) continue;
            fs::remove_all(link, lec);
            if (folders)
                fs::create_directory_symlink(e.path(), link, lec);
            else
                fs::create_symlink(e.path(), link, lec);
        }
    }
}

// A collection's CID-to-Unicode table file: one hexadecimal value a line, the
// line number being the CID, as the library reads it. Null when it cannot be
// read.
std::shared_ptr<const CidToUnicode> readCidToUnicodeFile(const std::filesystem::path& file,
                                                         const std::string& collection) {
    // No collection has more CIDs than a two-byte CID can name.
    constexpr size_t kMaxCids = 65536;
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return nullptr;
    auto table = std::make_shared<CidToUnicode>();
    table->collection = collection;
    char line[64];
    while (table->map.size() < kMaxCids && std::fgets(line, sizeof line, f)) {
        unsigned long u = std::strtoul(line, nullptr, 16);
        table->map.push_back(u <= 0x10FFFF ? static_cast<uint32_t>(u) : 0);
    }
    std::fclose(f);
    if (table->map.empty()) return nullptr;
    return table;
}

}  // namespace

GlobalParams* GlobalParams::acquire() {
    MutexLocker lock(processLock());
    if (!sharedParams) {
        sharedParams = new GlobalParams();
        sharedParams->loadBaseFonts(nullptr);
    }
    sharedParams->retain();
    return sharedParams;
}

void GlobalParams::drop(GlobalParams* params) {
    if (!params) return;
    MutexLocker lock(processLock());
    // The count is read inside the process lock, so a concurrent acquire
    // cannot revive an instance that is being deleted.
    if (params->release() > 0) return;
    if (params == sharedParams) sharedParams = nullptr;
    delete params;
}

GlobalParams::GlobalParams(const char*) {}

void GlobalParams::fillNameTables() const {
    // Thousands of names, each copied: filled on the first lookup, not by
    // every process that starts the engine. Called under the settings lock.
    if (nameTablesFilled_) return;
    for (std::size_t i = 0; i < resources::kGlyphNameCount; ++i)
        nameToUnicode_.put(resources::kGlyphNameText + resources::kGlyphNames[i][0],
                           resources::kGlyphNames[i][1]);
    // Codes 255 down to 0, so a name that occurs twice keeps its lowest code.
    for (int code = 255; code >= 0; --code)
        if (const char* name = kMacRomanEncoding[code]) macRomanReverseMap_.put(name, code);
    nameTablesFilled_ = true;
}

namespace {

std::atomic<bool> g_fontconfigShared{false};

}  // namespace

void GlobalParams::setFontconfigShared(bool shared) {
    g_fontconfigShared = shared;
}

GlobalParams::~GlobalParams() {
    if (ownsLibraryParams_) {
        ::globalParams.reset();
        // Nothing of ours or the library's uses fontconfig any more; its
        // configuration is freed so a process that ends is clean, unless
        // the host's toolkit still works with it.
        if (!g_fontconfigShared) FcFini();
    }
}

int GlobalParams::retain() {
    MutexLocker lock(settingsLock_);
    return ++refCount_;
}

int GlobalParams::release() {
    int n;
    {
        MutexLocker lock(settingsLock_);
        n = --refCount_;
    }
    return n;
}

void GlobalParams::loadBaseFonts(const char*) {
    // The library reads CMaps and CID-to-Unicode tables only from files, so
    // ours are unpacked into a private folder (nobody else can place files
    // there for the library to parse): the user's cache, where the first
    // process leaves them for every later one, else the temporary folder.
    std::string root;
    std::string base = cacheFolder();
    if (base.empty()) base = privateTempFolder();
    if (!base.empty()) {
        namespace fs = std::filesystem;
        const std::string collection(kPackedCMapCollection);
        const std::string version = carriedDataVersion();
        const fs::path dir = fs::path(base) / ("pdf-data-" + version);
        std::vector<StampedFile> files;
        for (const CMapResource& r : cmapResources()) {
            const std::string name = r.cmapName;
            files.push_back(
                {"cMap/" + collection + "/" + name, [name] { return unpackCMap(name); }});
        }
        files.push_back({"cidToUnicode/" + collection, [this, collection] {
                             auto table = cidToUnicodeFor(collection);
                             return table ? std::optional<std::string>(cidToUnicodeText(*table))
                                          : std::nullopt;
                         }});
        std::error_code ec;
        fs::create_directories(dir / "nameToUnicode", ec);
        fs::create_directories(dir / "unicodeMap", ec);
        if (!ec && fillStampedFolder(dir.string(), version, files)) {
            linkInstalledCollections(dir);
            root = dir.string();
        }
    }
    {
        MutexLocker lock(settingsLock_);
        dataDir_ = root;
    }
    if (!::globalParams) {
        ::globalParams = std::make_unique<::GlobalParams>(root.empty() ? nullptr : root.c_str());
        ownsLibraryParams_ = true;
    }
    ::globalParams->setErrQuiet(true);
    ::globalParams->setPrintCommands(false);
    // The display fonts wait for the first font that needs one: matching
    // them costs more than drawing a simple page, and most documents embed
    // every font they use.
}

void GlobalParams::loadDisplayFonts() {
    if (displayFontsLoaded_.load(std::memory_order_acquire)) return;
    // Held for the whole load, so a second thread that needs the fonts
    // waits for them instead of finding half of them.
    MutexLocker once(displayFontsLock_);
    if (displayFontsLoaded_.load(std::memory_order_relaxed)) return;
    for (const BaseFont& f : kBaseFonts) {
        {
            MutexLocker lock(settingsLock_);
            if (lookupFont(f.pdfName)) continue;
        }
        const std::string found = matchFontFile(f.family, f.style);
        std::error_code ec;
        if (found.empty() || std::filesystem::file_size(found, ec) == 0 || ec)
            continue;  // missing fonts are skipped silently
        if (::globalParams) {
            GooString name(f.pdfName), path(found);
            ::globalParams->addFontFile(&name, &path);
        }
        registerDisplayFont(std::make_unique<DisplayFontParam>(f.pdfName, found, f.kind));
    }
    // The installed fonts stand in for fonts of other names (the fonts
    // folder of the system is fontconfig's list).
    std::unique_ptr<WinFontList> installed = WinFontList::fromFontconfig();
    {
        MutexLocker lock(settingsLock_);
        winFonts_ = std::move(installed);
    }
    displayFontsLoaded_.store(true, std::memory_order_release);
}

std::string GlobalParams::getDataDir() const {
    MutexLocker lock(settingsLock_);
    return dataDir_;
}

void GlobalParams::setInstance(void* instance) {
    MutexLocker lock(settingsLock_);
    instance_ = instance;
}

void* GlobalParams::getInstance() const {
    MutexLocker lock(settingsLock_);
    return instance_;
}

uint32_t GlobalParams::getMacRomanCharCode(const char* name) const {
    MutexLocker lock(settingsLock_);
    fillNameTables();
    return macRomanReverseMap_.get(name);
}

uint32_t GlobalParams::mapNameToUnicode(const char* name) const {
    MutexLocker lock(settingsLock_);
    fillNameTables();
    return nameToUnicode_.get(name);
}

UnicodeMapRef GlobalParams::builtinUnicodeMap(const std::string& encodingName) {
    struct Maker {
        const char* name;
        UnicodeMapRef (*make)();
    };
    static const Maker kMakers[] = {
        {"Latin1",
         [] { return fromLibraryTable("Latin1", latin1UnicodeMapRanges, latin1UnicodeMapLen); }},
        {"ASCII7",
         [] { return fromLibraryTable("ASCII7", ascii7UnicodeMapRanges, ascii7UnicodeMapLen); }},
        {"Symbol",
         [] { return fromLibraryTable("Symbol", symbolUnicodeMapRanges, symbolUnicodeMapLen); }},
        {"ZapfDingbats",
         [] {
             return fromLibraryTable("ZapfDingbats", zapfDingbatsUnicodeMapRanges,
                                     zapfDingbatsUnicodeMapLen);
         }},
        {"UTF-8", [] { return std::make_shared<const UnicodeMap>("UTF-8", &utf8Encode); }},
        {"UCS-2", [] { return std::make_shared<const UnicodeMap>("UCS-2", &ucs2Encode); }},
        {"EUC-CN", [] { return fromPackedMap("EUC-CN"); }},
        {"GBK", [] { return fromPackedMap("GBK"); }},
        {"ISO-2022-CN", [] { return fromPackedMap("ISO-2022-CN"); }},
    };
    for (const Maker& m : kMakers) {
        if (compareNoCase(m.name, encodingName.c_str()) != 0) continue;
        MutexLocker lock(settingsLock_);
        UnicodeMapRef& slot = residentMaps_[m.name];
        if (!slot) slot = m.make();
        return slot;
    }
    return nullptr;
}

UnicodeMapRef GlobalParams::unicodeMapFor(const std::string& encodingName) {
    if (UnicodeMapRef m = builtinUnicodeMap(encodingName)) return m;
    // No map files are registered, so the file-based cache finds nothing.
    MutexLocker lock(unicodeMapCacheLock_);
    return nullptr;
}

UnicodeMapRef GlobalParams::textUnicodeMap() {
    return unicodeMapFor(getTextEncodingName());
}

bool GlobalParams::encodeForText(const GString* text, GString* out) {
    UnicodeMapRef map = textUnicodeMap();
    if (!map || !text || !out) return false;
    map->decodeToUTF16BE(text->getCString(), text->getLength(), out);
    return true;
}

std::shared_ptr<const CidToUnicode> GlobalParams::cidToUnicodeFor(const std::string& collection) {
    MutexLocker lock(settingsLock_);
    auto it = cidToUnicodeCache_.find(collection);
    if (it != cidToUnicodeCache_.end()) return it->second;
    std::shared_ptr<const CidToUnicode> table;
    if (collection == kPackedCMapCollection) {
        table = makeCarriedTable();
    } else if (!dataDir_.empty() && isDataFileName(collection)) {
        // The table installed with the library, linked into our data folder;
        // handing the carried table to a Japanese or Korean font would give
        // wrong text.
        table = readCidToUnicodeFile(std::filesystem::path(dataDir_) / "cidToUnicode" / collection,
                                     collection);
    }
    if (table) cidToUnicodeCache_[collection] = table;
    return table;
}

const DisplayFontParam* GlobalParams::lookupFont(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = displayFonts_.find(name);
    return it == displayFonts_.end() ? nullptr : it->second.get();
}

const DisplayFontParam* GlobalParams::matchInstalled(const std::string& name) const {
    return winFonts_ && !name.empty() ? winFonts_->match(name) : nullptr;
}

const DisplayFontParam* GlobalParams::findDisplayFont(const std::string& name,
                                                      const std::string& second) {
    loadDisplayFonts();
    MutexLocker lock(settingsLock_);
    for (const DisplayFontParam* f : {lookupFont(name), lookupFont(second)})
        if (f) return f;
    if (const DisplayFontParam* f = matchInstalled(name)) return f;
    return matchInstalled(second);
}

const DisplayFontParam* GlobalParams::findCidDisplayFont(const std::string& name,
                                                         const std::string& second,
                                                         const std::string& collection) {
    loadDisplayFonts();
    MutexLocker lock(settingsLock_);
    // No CID display fonts are named, by font or by collection.
    if (const DisplayFontParam* f = lookupFont(second)) return f;
    if (const DisplayFontParam* f = matchInstalled(name)) return f;
    if (const DisplayFontParam* f = matchInstalled(second)) return f;
    if (collection.empty()) return nullptr;
    return lookupFont(collection.find("GB") != std::string::npos ? "simsun" : "Helvetica");
}

std::string GlobalParams::locateFontFile(const std::string& name,
                                         const std::vector<std::string>& /*extensions*/) {
    // No configuration names font folders to look for name + extension in,
    // so the fonts list decides, by the whole name.
    loadDisplayFonts();
    MutexLocker lock(settingsLock_);
    const DisplayFontParam* f = matchInstalled(name);
    return f ? f->path : std::string();
}

const WinFontList* GlobalParams::getWinFontList() {
    loadDisplayFonts();
    MutexLocker lock(settingsLock_);
    return winFonts_.get();
}

std::FILE* GlobalParams::openUnicodeMapFile(const std::string& encodingName) {
    const std::string dir = getDataDir();
    if (dir.empty() || !isDataFileName(encodingName)) return nullptr;
    return std::fopen((std::filesystem::path(dir) / "unicodeMap" / encodingName).c_str(), "rb");
}

std::FILE* GlobalParams::openToUnicodeFile(const std::string& name) {
    namespace fs = std::filesystem;
    const std::string dir = getDataDir();
    if (dir.empty() || !isDataFileName(name)) return nullptr;
    // The CMap folder of each collection, in the order of their names.
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dir) / "cMap", ec))
        if (e.is_directory(ec)) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders)
        if (std::FILE* f = std::fopen((folder / name).c_str(), "rb")) return f;
    return nullptr;
}

std::shared_ptr<const CidToUnicode> GlobalParams::unicodeRemapFor(const std::string& /*fontName*/) {
    // Such tables are named by a configuration, and none is read.
    return nullptr;
}

std::shared_ptr<::CMap> GlobalParams::cmapFor(const std::string& collection,
                                              const std::string& cmapName) {
    MutexLocker lock(cmapCacheLock_);
    if (!::globalParams) return nullptr;
    GooString c(collection), n(cmapName);
    return ::globalParams->getCMap(&c, &n);
}

void GlobalParams::registerDisplayFont(std::unique_ptr<DisplayFontParam> font) {
    if (!font) return;
    MutexLocker lock(settingsLock_);
    displayFonts_[font->name] = std::move(font);
}

double sinDeg(int degrees) {
    int a = degrees % 360;
    if (a < 0) a += 360;
    const auto& s = sineTable();
    if (a < 90) return s[a];
    if (a < 180) return s[180 - a];
    if (a < 270) return -s[a - 180];
    return -s[360 - a];
}

double cosDeg(int degrees) {
    int a = degrees % 360;
    if (a < 0) a += 360;
    const auto& s = sineTable();
    if (a < 90) return s[90 - a];
    if (a < 180) return -s[a - 90];
    if (a < 270) return -s[270 - a];
    return s[a - 270];
}

int atanDeg(double x) {
    const auto& t = tangentTable();
    for (int i = 0; i < 90; ++i)
        if (t[i] > x) return i - 1;
    return 90;
}

}  // namespace quillon
