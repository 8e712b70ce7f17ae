// libFuzzer target for the Lexer, the Parser and loading objects through the
// cross-reference table: any input must parse to something or to the error
// object, within time and memory proportional to its size.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/pdf/Lexer.h"
#include "core/pdf/Object.h"
#include "core/pdf/Parser.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"

namespace {

constexpr int kMaxObjects = 20000;

void parseAll(quillon::XRef* xref, quillon::BaseStream* base) {
    quillon::BaseStream* window = base->makeSubStream(base->getStart(), false, 0, nullptr);
    quillon::Parser parser(xref, new quillon::Lexer(xref, static_cast<quillon::Stream*>(window)),
                           true);
    for (int i = 0; i < kMaxObjects; ++i) {
        quillon::ObjSlot o;
        parser.getObj(o.out());
        if (o->isEOF()) break;
        std::string text = quillon::objectToText(o.get());
        if (o->isStream()) {
            o->streamReset();
            for (int k = 0; k < 100000 && o->streamGetChar() != -1; ++k) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    auto* base = new quillon::VirtualMemStream(data, static_cast<int64_t>(size), nullptr);
    quillon::XRef xref(nullptr, base, 0);
    if (!base->isOk()) return 0;
    parseAll(&xref, base);
    // Objects found by their headers, loaded (and their references followed)
    // through the table.
    int64_t at = base->getLength();
    for (int n = 0; n < 200 && (at = base->findKeyword("obj", at - 1, true, 0)) > 0; ++n) {
        const int num = n + 1;
        int64_t p = at;
        while (p > 0 && data[p - 1] != '\n' && data[p - 1] != '\r' && at - p < 20) --p;
        xref.setSectionEntry(num, 1, p, 0);
        quillon::Object* obj = xref.fetch(num);
        std::string text = quillon::objectToText(obj);
        if (obj->isDict())
            for (int k = 0; k < obj->dictLength(); ++k) obj->dictGetVal(k);
    }
    return 0;
}
