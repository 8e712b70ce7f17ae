#pragma once
// Poppler's stream decoders stacked on our streams. Each filter named by a
// stream dictionary becomes one PopplerFilterStream: Poppler's decoder reads
// the stream below it through an adapter, and the stage can be copied with its
// parameters over a copy of its input.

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

// The FilterFactory that startEngine (EngineStartup.h) registers: every
// filter of dict's "Filter" with its "DecodeParms", in order, on str. A filter
// that cannot be applied ends the chain with an EOFStream.
quillon::Stream* makePopplerFilters(quillon::Stream* str, Object* dict);

class PopplerFilterStream : public FilterStream {
  public:
    // One decoder named filterName over str (taken over), with its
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
    // A plain Flate stage (no predictor) is inflated whole where its data
    // and checksum are whole (ZlibFlateStream::inflateWhole).
    int64_t decodeAll(const DecodeRoom& room, int64_t limit) override;

    // True once the decoder stopped at the bound on what one stream may
    // decode to (DecodeLimits.h) with more data to come; the stream then
    // reads as ended.
    bool overBound() const { return overBound_; }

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
