#pragma once
// The seal record (_SealInfo; named SealInfo in code, as a leading
// underscore before a capital letter is reserved to the implementation): who
// placed a seal with which key, how large it is, which fingerprint version
// guards the document, whether it is still valid, and how its date stamp
// looks. Inside a document (and in the seal data exchanged with the document
// server) it travels as the BaseInfo text: one name=value line per field,
// CR LF after each, Base64-encoded in the seal-record alphabet.
//
// Texts are 8-bit (the system code page). An empty text stands for "none":
// the record never keeps an empty text apart from a missing one.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// Kinds of seal (typeSign).
inline constexpr int kSealKindKey = 0;
inline constexpr int kSealKindBarcode = 1;
inline constexpr int kSealKindHandwriting = 2;
inline constexpr int kSealKindPostil = 3;
inline constexpr int kSealKindStraddle = 5;
inline constexpr int kSealKindRaycode = 6;

// Key item indices that stand for the special kinds.
inline constexpr int kSealChoiceBarcode = -12;
inline constexpr int kSealChoiceHandwriting = -13;
inline constexpr int kSealChoicePostil = -15;
inline constexpr int kSealChoiceRaycode = -16;

class SealInfo {
  public:
    // The twelve texts, for SetText.
    enum Text {
        kAppName,
        kCompName,
        kUserName,
        kKeySerial,
        kKeyName,
        kSealSerial,
        kStrMd5,
        kStrMd6,
        kCreateTime,
        kDateFontName,
        kPrnWMText,
        kIDS,
    };

    // The longest BaseInfo text read (Base64 characters) and the longest
    // text kept in a field when read: a record is small, and page IDs of a
    // long document are the largest part of it.
    static constexpr size_t kMaxBaseInfo = 4 * 1024 * 1024;
    static constexpr size_t kMaxFieldText = 4096;
    static constexpr size_t kMaxIdsText = 1024 * 1024;

    SealInfo();
    ~SealInfo() = default;
    SealInfo(const SealInfo&) = default;
    SealInfo& operator=(const SealInfo&) = default;

    // Empties every text, zeroes every field (size too), then sealIndex and
    // keyItemIndex become -1.
    void Clear();
    // The field's text becomes a copy of text up to its first NUL; null or
    // empty leaves the field empty.
    void SetText(Text field, const char* text);
    void SetText(Text field, std::string_view text);
    const std::string& GetText(Text field) const;
    // proVersion := the version read from the seal's annotation; a postil
    // record of version 6 is a raycode seal.
    void ApplyProVersion(std::int32_t version);

    // The BaseInfo text of the record. CR and LF inside a text would end its
    // line early, so they are written as blanks; a text longer than its
    // bound (kMaxFieldText, kMaxIdsText for IDS) is cut to it, so that the
    // reader takes back everything the writer makes.
    std::string ComposeBaseInfo() const;
    // Reads a BaseInfo text into the record as it stands (callers Clear
    // first). False, with the record untouched, when the text does not decode
    // or decodes to nothing: there is no record. Otherwise every field whose
    // line is there and well formed is taken; a missing line leaves a text
    // empty and a number as it was; a malformed number, a text longer than
    // its bound or a size that is not a finite number leaves the field as it
    // was. ratio is recomputed; bCertSign and proVersion are not read from
    // the text (they come from the annotation).
    bool ParseBaseInfo(std::string_view baseInfo);

    std::uint32_t size;
    std::int32_t sealIndex;
    std::int32_t keyItemIndex;
    float Width;
    float Height;
    std::int32_t actWidth;
    std::int32_t actHeight;
    std::int32_t proVersion;
    float ratio;
    std::int32_t bProtectDoc;
    std::int32_t bEffect;
    std::int32_t bCertSign;
    std::string AppName;
    std::string CompName;
    std::string UserName;
    std::string KeySerial;
    std::string KeyName;
    std::string SealSerial;
    std::string strMd5;
    std::string strMd6;
    std::string CreateTime;
    std::int32_t typeSign;
    std::int32_t doffSign;
    std::int32_t DateCheck;
    std::int32_t DateFmt;
    std::int32_t DateAlign;
    std::string DateFontName;
    std::int32_t DateFontSize;
    std::int32_t noConnection;
    std::string PrnWMText;
    std::string IDS;

  private:
    std::string& text(Text field);
};

}  // namespace quillon
