#pragma once
// What the PDF library needs besides a document, once per process: the text
// and rasteriser settings, the display fonts that draw fonts a file does not
// embed, the Unicode maps of the text encodings, the CID-to-Unicode tables of
// the character collections, glyph-name tables, and the private data folder
// from which the library reads our CMaps and, linked into it, those of the
// collections we do not carry.
//
// Nothing is read from a configuration file: every setting has a fixed
// value. The first user creates the object and the last one deletes it
// (acquire / drop, under one process-wide lock).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/Mutex.h"
#include "document/poppler/DisplayFontParam.h"
#include "document/poppler/NameToCharCode.h"
#include "document/poppler/UnicodeMap.h"

class CMap;  // the library's

namespace quillon {

class GString;
class WinFontList;

enum EndOfLineKind { eolUnix = 0, eolDOS = 1, eolMac = 2 };

// The Unicode values of the CIDs of one character collection.
struct CidToUnicode {
    std::string collection;
    std::vector<uint32_t> map;  // index: CID
};

class GlobalParams {
  public:
    // The shared instance with one more reference, made on first use.
    static GlobalParams* acquire();
    // Drops one reference; the last one deletes the instance.
    static void drop(GlobalParams* params);
    // A host whose own toolkit uses fontconfig too (a window) says so: the
    // last reference then leaves fontconfig's configuration alone, since
    // finishing it under the toolkit's feet aborts the process.
    static void setFontconfigShared(bool shared);

    // configName is ignored: nothing is read from a file.
    explicit GlobalParams(const char* configName = nullptr);
    ~GlobalParams();
    GlobalParams(const GlobalParams&) = delete;
    GlobalParams& operator=(const GlobalParams&) = delete;

    // The new count.
    int retain();
    int release();

    // Points the PDF library's process settings at our data folder, which
    // is unpacked into the user's cache once and reused while it is whole.
    // dir is unused (fonts come through fontconfig), and the display fonts
    // are matched only when first needed (loadDisplayFonts).
    void loadBaseFonts(const char* dir);
    // Matches the base fonts to installed fonts, registers them with the
    // PDF library, and lists the installed fonts: once, by whichever thread
    // first needs a font a document does not embed (the font lookups below
    // call it); later calls return at once.
    void loadDisplayFonts();
    // Whether they have been matched yet.
    bool displayFontsLoaded() const { return displayFontsLoaded_.load(); }
    // The folder the library reads CMaps and CID-to-Unicode tables from;
    // empty when it could not be made.
    std::string getDataDir() const;

    void setInstance(void* instance);
    void* getInstance() const;

    uint32_t getMacRomanCharCode(const char* name) const;
    uint32_t mapNameToUnicode(const char* name) const;

    // "Latin1", "ASCII7", "Symbol", "ZapfDingbats", "UTF-8", "UCS-2",
    // "EUC-CN", "GBK", "ISO-2022-CN" (without case); null for others.
    UnicodeMapRef builtinUnicodeMap(const std::string& encodingName);
    UnicodeMapRef unicodeMapFor(const std::string& encodingName);
    // The map of textEncoding ("GBK").
    UnicodeMapRef textUnicodeMap();
    // text (in the text encoding) as UTF-16BE with FE FF into out.
    bool encodeForText(const GString* text, GString* out);

    // The table of the collection: the one we carry for "Adobe-GB1", the
    // table installed with the PDF library for the others; null when there
    // is none.
    std::shared_ptr<const CidToUnicode> cidToUnicodeFor(const std::string& collection);

    // The CMap of the collection by name, from the library's CMap cache
    // (ours for the collection we carry, the installed ones for the others);
    // null when there is none.
    std::shared_ptr<::CMap> cmapFor(const std::string& collection, const std::string& cmapName);

    // The registered display font of name, else of second, else the
    // installed font that the fonts list matches to name, else to second;
    // null when none.
    const DisplayFontParam* findDisplayFont(const std::string& name,
                                            const std::string& second = {});
    // The registered display font of second, the installed font matched to
    // name, else to second; else the collection's fallback: "simsun" for a
    // collection naming GB, else "Helvetica". Null when none.
    const DisplayFontParam* findCidDisplayFont(const std::string& name, const std::string& second,
                                               const std::string& collection);
    // Replaces a registered font of the same name.
    void registerDisplayFont(std::unique_ptr<DisplayFontParam> font);
    // The file of a font by name: no font folders are configured to look
    // for the name with one of the extensions (".ttf", ...) in, so it is the
    // file of the installed font matched to the name; empty when none.
    std::string locateFontFile(const std::string& name, const std::vector<std::string>& extensions);
    // The installed fonts (null when fontconfig lists none).
    const WinFontList* getWinFontList();

    // The file lookups of the library's data: a Unicode map file of the
    // encoding, and a ToUnicode CMap file of the name from the CMap folders
    // of the collections; null when there is none. The caller closes it.
    std::FILE* openUnicodeMapFile(const std::string& encodingName);
    std::FILE* openToUnicodeFile(const std::string& name);
    // A Unicode-to-Unicode table that corrects the text of a font by name;
    // no such tables are configured, so this finds none.
    std::shared_ptr<const CidToUnicode> unicodeRemapFor(const std::string& fontName);

    // The fixed settings.
    std::string getTextEncodingName() const { return "GBK"; }
    EndOfLineKind getTextEOL() const { return eolDOS; }
    bool getTextPageBreaks() const { return true; }
    bool getTextKeepTinyChars() const { return false; }
    bool getEnableFreeType() const { return true; }
    bool getAntialias() const { return true; }
    bool getVectorAntialias() const { return true; }
    bool getStrokeAdjust() const { return true; }
    int getScreenType() const { return 0; }  // unset
    int getScreenSize() const { return -1; }
    int getScreenDotRadius() const { return -1; }
    double getScreenGamma() const { return 1.0; }
    double getScreenBlackThreshold() const { return 0.0; }
    double getScreenWhiteThreshold() const { return 1.0; }
    bool getMapNumericCharNames() const { return true; }
    bool getMapUnknownCharNames() const { return false; }
    bool getPrintCommands() const { return false; }

  private:
    const DisplayFontParam* lookupFont(const std::string& name) const;
    const DisplayFontParam* matchInstalled(const std::string& name) const;

    mutable Mutex settingsLock_;
    // Taken before the settings lock, never while holding it.
    Mutex displayFontsLock_;
    std::atomic<bool> displayFontsLoaded_{false};
    Mutex unicodeMapCacheLock_;
    Mutex cmapCacheLock_;
    void* instance_ = nullptr;
    void fillNameTables() const;
    mutable bool nameTablesFilled_ = false;
    mutable NameToCharCode macRomanReverseMap_;
    mutable NameToCharCode nameToUnicode_;
    std::map<std::string, UnicodeMapRef> residentMaps_;
    std::map<std::string, std::unique_ptr<DisplayFontParam>> displayFonts_;
    std::unique_ptr<WinFontList> winFonts_;
    std::map<std::string, std::shared_ptr<const CidToUnicode>> cidToUnicodeCache_;
    std::string dataDir_;
    bool ownsLibraryParams_ = false;
    int refCount_ = 0;
};

// Holds one reference on the shared settings for a scope or an object.
class GlobalParamsRef {
  public:
    GlobalParamsRef() : p_(GlobalParams::acquire()) {}
    ~GlobalParamsRef() { GlobalParams::drop(p_); }
    GlobalParamsRef(const GlobalParamsRef&) = delete;
    GlobalParamsRef& operator=(const GlobalParamsRef&) = delete;
    GlobalParams* operator->() const { return p_; }
    GlobalParams* get() const { return p_; }

  private:
    GlobalParams* p_;
};

// Whole-degree trigonometry of the text watermark; angles in any range.
double sinDeg(int degrees);
double cosDeg(int degrees);
// The whole degrees of atan(x): -1 for negative x, 90 beyond tan(89).
int atanDeg(double x);

}  // namespace quillon
