/*
 * Copies a stream dictionary into a fresh direct dictionary of xref, skipping the keys that
 * describe how the old bytes were stored and every key listed in also.
 */
#include "core/pdf/edit/StreamDict.h"

#include <cstring>

#include "core/pdf/Object.h"

namespace quillon {

namespace {

const char* const kEncodingKeys[] = {"Length",  "Filter",       "DecodeParms", "F",
                                     "FFilter", "FDecodeParms", "DL"};

}  // namespace

Object* dictForNewBytes(XRef* xref, Object* dict, std::initializer_list<const char*> also) {
    Object* fresh = Object::makeDict(nullptr, false, xref);
    if (!dict || !dict->isDict()) return fresh;
    for (int i = 0; i < dict->dictLength(); ++i) {
        const char* key = dict->dictGetKey(i);
        if (!key) continue;
        bool skip = false;
        for (const char* k : kEncodingKeys) skip = skip || std::strcmp(k, key) == 0;
        for (const char* k : also) skip = skip || std::strcmp(k, key) == 0;
        if (skip) continue;
        Object* v = dict->dictGetValNF(i)->copyTo(xref, nullptr, 0);
        // Each value is copied into xref; a copy that dictSet does not take is disposed here, so
        // it is not left owned by nobody.
        if (!fresh->dictSet(key, v)) Object::dispose(&v);
    }
    return fresh;
}

}  // namespace quillon
