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
    // Appends count code units as they are (NULs included); a count of 0 or
    // less appends nothing.
    GWideString* append(const char16_t* text, int count);

  private:
    void resize(int newLength);
    // Makes the buffer fit newLength by the shared capacity rule. Returns the
    // previous buffer when a new one was allocated, for the caller to free
    // once it no longer reads from it; nullptr otherwise.
    char16_t* prepare(int newLength);

    int length_ = 0;
    char16_t* buffer_ = nullptr;
};

}  // namespace quillon
