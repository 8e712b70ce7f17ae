#pragma once
// The engine's byte string and the PDF date helpers.
//
// A GString may hold NUL bytes and always keeps one NUL after its last byte.
// It remembers whether the serialiser writes it as a hexadecimal <...> or a
// literal (...) PDF string.

#include <cstdarg>
#include <cstddef>

namespace quillon {

class GWideString;

// A calendar date and time; a fresh record is all zeros.
struct DateRec {
    int year = 0;    // four digits
    int month = 0;   // 1-12
    int day = 0;     // 1-31
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-59
    // How far the time is ahead of universal time, in minutes (west of
    // Greenwich is negative), when known. A record without it is taken for
    // the computer's local time of that day when it is written.
    bool hasUtcOffset = false;
    int utcOffsetMinutes = 0;
};

// Fills the record from the computer's local time, with its offset from
// universal time.
void getLocalDate(DateRec* out);

class GString {
  public:
    GString();
    explicit GString(const char* text);
    // UTF-16BE text with the FE FF marker; count 0 means up to the NUL.
    GString(const char16_t* wide, int count);
    // The PDF date "D:YYYYMMDDHHmmSS" with the time's offset from universal
    // time: "Z" for none, else its sign, hours and minutes ("+05'30",
    // "-05'00"). A record without an offset gets the computer's local offset
    // for that day; a date the computer cannot place gets none. A null record
    // gives an empty string.
    explicit GString(const DateRec* date);
    GString(const char* bytes, int length, int hexFlag);
    GString(const GString* source, int start, int length);
    explicit GString(const GString* source);
    GString(const GString&) = delete;
    GString& operator=(const GString&) = delete;
    ~GString();

    GString* copy() const { return new GString(this); }

    int getLength() const { return length_; }
    char* getCString() const { return buffer_; }
    char getChar(int i) const { return buffer_[i]; }
    void setChar(int i, char c) { buffer_[i] = c; }
    int getHexFlag() const { return hexFlag_; }
    void setHexFlag(int flag) { hexFlag_ = flag; }

    GString* clear();
    GString* append(char c);
    GString* append(const GString* str);
    GString* append(const char* text);
    GString* append(const char* bytes, int length);
    GString* insert(int index, char c);
    GString* del(int index, int n = 1);
    // Content becomes a followed by b; a length of 0 or less means up to the NUL.
    GString* assign(const char* a, int lengthA, const char* b, int lengthB);

    int cmp(const GString* str) const;
    int cmp(const char* text) const;

    bool isUnicode() const;
    bool isDigits() const;
    // Decimal value, -1 when a byte is not a digit, 0 for an empty string.
    // A value beyond the signed 32-bit range answers -1 as well.
    int toInt() const;
    bool toWide(GWideString* out) const;
    // Reads a PDF date "D:YYYYMMDDHHmmSS" and the offset after it when there
    // is one: "Z", a sign with hours and minutes, or the blank that older
    // files of ours wrote where the plus sign belongs.
    bool parseDate(DateRec* out) const;
    bool formatDate(GString* out) const;

    // Formatted append with {N:format} placeholders (see GString.cc).
    GString* appendf(const char* format, ...);
    GString* appendfv(const char* format, va_list args);

    // The capacity the buffer has for a given length (shared with GWideString).
    static int capacityFor(int length);

  private:
    void resize(int newLength);
    // Makes the buffer fit newLength by the capacity rule. Returns the previous
    // buffer when a new one was allocated, for the caller to free once it no
    // longer reads from it (the bytes being added may live there); nullptr
    // otherwise.
    char* prepare(int newLength);

    int hexFlag_ = 1;
    int length_ = 0;
    char* buffer_ = nullptr;
};

// PDFDocEncoding byte to UTF-16 code unit.
char16_t pdfDocEncodingToUnicode(unsigned char byte);

}  // namespace quillon
