#pragma once
// The library's image decoders on our streams. The core decodes the
// general-purpose filters itself (Stream::addFilters); the image filters
// (DCT, JPX, JBIG2, CCITTFax) are decoded only here, for the code of the
// engine that reads image data: graying, image pixels, the bytes a page's
// streams decode to. Each image filter becomes one PopplerFilterStream: the
// library's decoder reads the stream below it through an adapter, bounded as
// the core's decoders are, and the stage can be copied with its parameters
// over a copy of its input.

#include <memory>
#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"

class Object;  // Poppler's
class Stream;  // Poppler's

namespace quillon {

// Our value as the library's, for the library's parsers (colour spaces,
// functions, shadings): references resolved, streams read decoded through a
// copy with their dictionary (less the entries that say how the bytes are
// stored), the work bounded by depth and by a budget of values.
::Object toLibraryObject(quillon::Object* obj);

// Our stream read by the library as it stands (no filter added), with an
// empty dictionary: a new library stream that holds one reference on str.
::Stream* toLibraryStream(quillon::Stream* str);

// Every filter of dict on str (taken over), as Stream::addFilters stacks
// them, with the library's decoders for the image filters.
quillon::Stream* addEngineFilters(quillon::Stream* str, Object* dict);

// A new stream that reads all that str's data decodes to, image filters
// included: a copy of its stored bytes (after decryption, before any
// filter) under addEngineFilters, so the reading leaves str where it is.
// Null when no copy can be made.
quillon::Stream* decodeWithImageFilters(quillon::Stream* str);

class PopplerFilterStream : public FilterStream {
  public:
    // The library's decoder named filterName over str (taken over), with its
    // parameters (may be null) and the stream dictionary (may be null).
    PopplerFilterStream(quillon::Stream* str, const std::string& filterName, Object* params,
                        Object* streamDict);
    ~PopplerFilterStream() override;

    // False when Poppler does not know the filter or could not set it up.
    bool isOk() override;
    int getKind() const override { return kind_; }
    void reset() override;
    void close() override;
    int getChar() override;
    int lookChar() override;
    int readBlock(char* buf, int count, int* outCount = nullptr) override;
    quillon::Stream* copy(XRef* target) override;
    bool overBound() const override { return overBound_; }

  private:
    // Poppler's decoders keep predictor state across their own reset, so a
    // reset builds the decoder anew.
    void build();

    std::string name_;
    Retained<Object> params_;
    Retained<Object> dict_;
    // The room left under the bound, counted by getChar and readBlock.
    bool atBound();

    std::unique_ptr<::Stream> chain_;
    int kind_ = streamMemory;
    int64_t left_ = 0;
    bool overBound_ = false;
};

}  // namespace quillon
