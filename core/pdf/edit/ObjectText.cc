#include "core/pdf/edit/ObjectText.h"

#include "core/pdf/Object.h"
#include "core/pdf/edit/CMemWriter.h"

namespace quillon {

namespace {
// The text form goes through the one serialiser, into memory. Not seekable,
// so showing an object never encrypts, never sets offsets and never repairs
// a stream's "Length" in the document.
class TextSink : public CMemWriter {
  public:
    bool isSeekable() override { return false; }
};
}  // namespace

void writeObjectText(Object* obj, std::string& out, int layout) {
    if (!obj) return;
    if (layout < 0 || layout > 2) layout = 2;
    TextSink sink;
    obj->writeTo(&sink, nullptr, 0, 0, layout);
    out += sink.takeData();
}

std::string objectToText(Object* obj, int layout) {
    std::string out;
    writeObjectText(obj, out, layout);
    return out;
}

}  // namespace quillon
