#include "document/poppler/GlobalParams.h"

// clang-format off
#include <GlobalParams.h>
#include <UnicodeMap.h>
#include <UnicodeMapTables.h>
#include <NameToUnicodeTable.h>
#include <goo/GooString.h>
// clang-format on

#include <fontconfig/fontconfig.h>
#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/base/GString.h"
#include "core/cmaps/CMapResources.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"

namespace quillon {

namespace {

Mutex& processLock() {
    static Mutex m;
    return m;
}
GlobalParams* sharedParams = nullptr;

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

// A double-byte Chinese code page from the system's converter: the control
// characters LF, FF, CR and printable ASCII as single bytes, then every BMP
// character the code page holds in two bytes. offset is subtracted from each
// two-byte code (0x8080 turns EUC into the seven-bit row/cell form).
UnicodeMapRef fromConverter(const char* name, const char* iconvName, uint32_t offset,
                            bool fullWidthAscii) {
    std::vector<UnicodeMap::Range> ranges;
    auto add = [&ranges](uint32_t u, uint32_t code, unsigned n) {
        if (!ranges.empty()) {
            UnicodeMap::Range& r = ranges.back();
            if (r.nBytes == n && r.end + 1 == u && r.code + (u - r.start) == code) {
                r.end = u;
                return;
            }
        }
        ranges.push_back({u, u, code, n});
    };
    iconv_t cd = iconv_open(iconvName, "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    auto convert = [cd](uint32_t u, unsigned char* outBuf) -> int {
        unsigned char in[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                               static_cast<unsigned char>(u >> 16), 0};
        char* ip = reinterpret_cast<char*>(in);
        char* op = reinterpret_cast<char*>(outBuf);
        size_t il = 4, ol = 8;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return 0;
        return static_cast<int>(8 - ol);
    };
    for (uint32_t u : {0x0Au, 0x0Cu, 0x0Du}) add(u, u, 1);
    unsigned char buf[8];
    for (uint32_t u = 0x20; u < 0x7F; ++u) {
        if (fullWidthAscii) {
            // The full-width form of the character stands in for it.
            const uint32_t fw = u == 0x20 ? 0x3000 : u + 0xFEE0;
            if (convert(fw, buf) == 2) add(u, ((buf[0] << 8) | buf[1]) - offset, 2);
        } else {
            add(u, u, 1);
        }
    }
    for (uint32_t u = 0x80; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        if (convert(u, buf) != 2 || buf[0] < 0x81) continue;
        add(u, ((buf[0] << 8) | buf[1]) - offset, 2);
    }
    iconv_close(cd);
    std::sort(
        ranges.begin(), ranges.end(),
        [](const UnicodeMap::Range& a, const UnicodeMap::Range& b) { return a.start < b.start; });
    return std::make_shared<const UnicodeMap>(name, std::move(ranges));
}

// The CID-to-Unicode table of Adobe-GB1 from the Unicode CMap we carry
// (Unicode code -> CID), inverted; the first Unicode value of a CID wins.
std::shared_ptr<const CidToUnicode> makeGb1Table() {
    auto records = loadPackedCMap("UniGB-UCS2-H");
    if (!records) return nullptr;
    auto table = std::make_shared<CidToUnicode>();
    table->collection = std::string(kPackedCMapCollection);
    // The collection's CIDs 0..29063.
    constexpr uint32_t kCids = 29064;
    table->map.assign(kCids, 0);
    auto set = [&](uint32_t cid, uint32_t u) {
        if (cid < kCids && (table->map[cid] == 0 || u < table->map[cid])) table->map[cid] = u;
    };
    for (const CMapRecord& r : *records) {
        for (const CMapSingleMapping& m : r.singleMappings) set(m.cid, m.code);
        for (const CMapRangeMapping& m : r.rangeMappings) {
            if (m.high < m.low || m.high - m.low > 0xFFFF) continue;
            for (uint32_t c = m.low; c <= m.high; ++c) set(m.firstCid + (c - m.low), c);
        }
    }
    table->map[1] = 0x20;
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
        strcasecmp(reinterpret_cast<const char*>(matchedFamily), family) == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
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

GlobalParams::GlobalParams(const char*) {
    std::map<uint32_t, const char*> nameOf;
    for (const NameToUnicodeTab* e = nameToUnicodeTextTab; e->name; ++e) {
        nameToUnicode_.put(e->name, e->u);
        // The shortest name of a character is its standard glyph name.
        auto [it, fresh] = nameOf.try_emplace(e->u, e->name);
        if (!fresh && std::strlen(e->name) < std::strlen(it->second)) it->second = e->name;
    }
    // The Mac Roman encoding's glyph names, from the system's converter
    // (codes 255 down to 0, so a name that occurs twice keeps its lowest code).
    iconv_t cd = iconv_open("UTF-32LE", "MACINTOSH");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        for (int code = 255; code >= 0x20; --code) {
            char in = static_cast<char>(code);
            unsigned char outBuf[4];
            char* ip = &in;
            char* op = reinterpret_cast<char*>(outBuf);
            size_t il = 1, ol = 4;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || ol != 0) continue;
            const uint32_t u = outBuf[0] | (outBuf[1] << 8) | (outBuf[2] << 16);
            auto it = nameOf.find(u);
            if (it != nameOf.end()) macRomanReverseMap_.put(it->second, code);
        }
        iconv_close(cd);
    }
}

GlobalParams::~GlobalParams() {
    if (ownsLibraryParams_) {
        ::globalParams.reset();
        // Nothing of ours or the library's uses fontconfig any more; its
        // configuration is freed so a process that ends is clean.
        FcFini();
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
    // ours are written into a private folder (nobody else can place files
    // there for the library to parse).
    std::string root;
    const std::string temp = privateTempFolder();
    if (!temp.empty()) {
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(temp) / "pdf-data";
        std::error_code ec;
        fs::create_directories(dir / "cidToUnicode", ec);
        fs::create_directories(dir / "nameToUnicode", ec);
        fs::create_directories(dir / "unicodeMap", ec);
        bool ok = !ec && unpackCMapsInto(dir / "cMap" / std::string(kPackedCMapCollection));
        if (ok) {
            auto gb1 = cidToUnicodeFor(std::string(kPackedCMapCollection));
            std::string text;
            if (gb1) {
                text.reserve(gb1->map.size() * 5);
                char line[16];
                for (uint32_t u : gb1->map) {
                    std::snprintf(line, sizeof line, "%04x\n", u);
                    text += line;
                }
                ok = writeFileAtomically(dir / "cidToUnicode" / std::string(kPackedCMapCollection),
                                         text, 0600);
            }
        }
        if (ok) root = dir.string();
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
    for (const BaseFont& f : kBaseFonts) {
        if (findDisplayFont(f.pdfName)) continue;
        const std::string found = matchFontFile(f.family, f.style);
        std::error_code ec;
        if (found.empty() || std::filesystem::file_size(found, ec) == 0 || ec)
            continue;  // missing fonts are skipped silently
        GooString name(f.pdfName), path(found);
        ::globalParams->addFontFile(&name, &path);
        registerDisplayFont(std::make_unique<DisplayFontParam>(f.pdfName, found, f.kind));
    }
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
    return macRomanReverseMap_.get(name);
}

uint32_t GlobalParams::mapNameToUnicode(const char* name) const {
    MutexLocker lock(settingsLock_);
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
        {"EUC-CN", [] { return fromConverter("EUC-CN", "EUC-CN", 0, false); }},
        {"GBK", [] { return fromConverter("GBK", "GBK", 0, false); }},
        {"ISO-2022-CN", [] { return fromConverter("ISO-2022-CN", "EUC-CN", 0x8080, true); }},
    };
    for (const Maker& m : kMakers) {
        if (strcasecmp(m.name, encodingName.c_str()) != 0) continue;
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
    // Only the collection we carry has a table: handing the GB1 table to a
    // Japanese or Korean font would give wrong text.
    if (collection != kPackedCMapCollection) return nullptr;
    auto table = makeGb1Table();
    if (table) cidToUnicodeCache_[collection] = table;
    return table;
}

const DisplayFontParam* GlobalParams::lookupFont(const std::string& name) const {
    auto it = displayFonts_.find(name);
    return it == displayFonts_.end() ? nullptr : it->second.get();
}

const DisplayFontParam* GlobalParams::findDisplayFont(const std::string& name,
                                                      const std::string& second) {
    MutexLocker lock(settingsLock_);
    if (const DisplayFontParam* f = lookupFont(name)) return f;
    return second.empty() ? nullptr : lookupFont(second);
}

const DisplayFontParam* GlobalParams::findCidDisplayFont(const std::string& name,
                                                         const std::string& second,
                                                         const std::string& collection) {
    MutexLocker lock(settingsLock_);
    if (!second.empty())
        if (const DisplayFontParam* f = lookupFont(second)) return f;
    if (const DisplayFontParam* f = lookupFont(name)) return f;
    if (collection.empty()) return nullptr;
    return lookupFont(collection.find("GB") != std::string::npos ? "simsun" : "Helvetica");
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
