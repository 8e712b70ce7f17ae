#pragma once
// The engine's growable UTF-16 string for file names, field values and texts
// shown to the user. Always NUL-terminated.

namespace quillon {

class GWideString {
public:
    GWideString();
    explicit GWideString(const char16_t* text);
    explicit GWideString(const GWideString* source);
    GWideString(const GWideString&) = delete;
    GWideString& operator=(const GWideString&) = delete;
    ~GWideString();

    int getLength() const { return length_; }
    const char16_t* getCString() const { return buffer_; }
    GWideString* append(const char16_t* text);
    GWideString* append(const char16_t* text, int count);

private:
    void resize(int newLength);

    int length_ = 0;
    char16_t* buffer_ = nullptr;
};

}  // namespace quillon
