// The page's content editors: appending a content stream and stamping an
// image, the resource and stream helpers the watermark and the gray rewrite
// share, and those two, which the document's rendering engine makes (they
// need its fonts and colour spaces).

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/Page.h"
#include "document/RenderingEngine.h"

namespace quillon {

namespace {

// The bytes PDF syntax reads as white space or delimiters.
bool isSpaceOrDelimiter(int c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' ||
           std::strchr("%()/<>[]{}", c) != nullptr;
}

// True when the decoded stream's first byte other than white space and
// delimiters is 'q'.
bool beginsWithSave(Object* stream) {
    stream->streamReset();
    int c;
    while ((c = stream->streamGetChar()) != -1 && isSpaceOrDelimiter(c)) {
    }
    return c == 'q';
}

std::string decodedBytes(Object* stream) {
    std::string out;
    stream->streamReset();
    for (int c; (c = stream->streamGetChar()) != -1;) out += static_cast<char>(c);
    return out;
}

}  // namespace

Object* Page::editableResources() {
    Object* dict = pageDict_.get();
    if (!dict->isDict()) return nullptr;
    Object* res = getResourceDict();
    if (res->isDict()) return res;
    res = dict->dictSet("Resources", Object::makeDict(nullptr));
    if (!res) return nullptr;
    resources_ = Retained<Object>(res);
    return res;
}

Object* Page::subDict(Object* dict, const char* key) {
    Object* sub = dict->dictGet(key);
    if (sub->isDict()) return sub;
    return dict->dictSet(key, Object::makeDict(nullptr));
}

std::string Page::freeName(Object* dict, const char* prefix, int from) {
    // Some number from `from` to from + length is free, so this ends.
    for (int n = from;; ++n) {
        std::string name = prefix + std::to_string(n);
        if (!dict->dictHasKey(name.c_str())) return name;
    }
}

Object* Page::newContentStream(const std::string& bytes) {
    if (!xref_ || bytes.empty()) return nullptr;
    Object* dict = nullptr;
    Stream* s = xref_->makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, streamFlate);
    if (!s) {
        Object::dispose(&dict);
        return nullptr;
    }
    return Object::makeStream(nullptr, s, true, xref_);
}

bool Page::addContent(Object* content, bool atFront) {
    std::lock_guard<Page> hold(*this);
    return addContentLocked(content, atFront);
}

bool Page::addContentLocked(Object* content, bool atFront) {
    Object* dict = pageDict_.get();
    if (!content || !content->isStream() || !dict->isDict()) return false;
    readContentsAndResources();
    Object* contents = dict->dictGet("Contents");
    Object* array = nullptr;
    if (contents->isArray()) {
        array = contents;
    } else {
        // A single stream becomes the first element of an array; a page
        // without contents (an empty page) starts with an empty one.
        Object* fresh = Object::makeArray(nullptr);
        Retained<Object> holdArray(fresh);
        if (contents->isStream()) {
            if (beginsWithSave(contents)) {
                fresh->arrayInsert(dict->dictGetNF("Contents"));
            } else {
                // Whatever state the old content leaves behind must not
                // reach the new content. Content that cannot be decoded is
                // not rewritten: it would be lost.
                const std::string old = decodedBytes(contents);
                if (old.empty() && contents->streamGetDict()->dictGet("Length")->getNum() > 0)
                    return false;
                Object* wrapped = newContentStream("q\r" + old + " Q");
                if (!wrapped) return false;
                fresh->arrayInsert(wrapped);
            }
        }
        array = dict->dictSet("Contents", fresh);
        if (!array) return false;
    }
    if (!array->arrayInsert(content, atFront ? 0 : -1)) return false;
    contents_ = Retained<Object>(array);
    notifyChanged();
    return true;
}

bool Page::addImage(Object* imageStream, double x, double y, double width, double height,
                    const char* procSet) {
    if (!imageStream || !imageStream->isStream() || !xref_) return false;
    Object* res = editableResources();
    Object* xobjects = res ? subDict(res, "XObject") : nullptr;
    if (!xobjects) return false;
    // A name already in the resources is never reused: the image it names
    // may be drawn elsewhere on the page.
    const std::string name = freeName(xobjects, "Im", 0);
    char op[256];
    std::snprintf(op, sizeof op, "q\r\n%f 0 0 %f %f %f cm\r\n/%s Do\r\nQ", width, height, x, y,
                  name.c_str());
    Object* content = newContentStream(op);
    if (!content) return false;

    Object* image = imageStream;
    if (!image->isIndirect(xref_) && !xref_->addObject(&image)) return false;
    image->streamGetDict()->dictSet("Type", Object::makeName(nullptr, "XObject"));
    xobjects->dictSet(name.c_str(), image);
    Object* procs = res->dictGet("ProcSet");
    if (!procs->isArray()) procs = res->dictSet("ProcSet", Object::makeArray(nullptr));
    for (const char* p : {"PDF", procSet}) {
        if (!p || !procs) continue;
        bool there = false;
        for (int i = 0; i < procs->arrayLength() && !there; ++i)
            there = procs->arrayGet(i)->isNameNamed(p);
        if (!there) procs->arrayInsert(Object::makeName(nullptr, p));
    }
    std::lock_guard<Page> hold(*this);
    if (addContentLocked(content, false)) return true;
    xobjects->dictRemove(name.c_str());
    return false;
}

bool Page::replaceContentsLocked(Object* content) {
    if (!pageDict_->isDict() || !content) return false;
    readContentsAndResources();
    const bool set = pageDict_->dictSet("Contents", content);
    contents_ = Retained<Object>(pageDict_->dictGet("Contents"));
    return set;
}

bool Page::addTextWatermark(double x, double y, const GString* text, int opacity, int size,
                            int angle, bool back) {
    RenderingEngine* engine = catalog_ ? catalog_->getEngine() : nullptr;
    return engine && engine->addTextWatermark(this, x, y, text, opacity, size, angle, back);
}

bool Page::convertToGray() {
    RenderingEngine* engine = catalog_ ? catalog_->getEngine() : nullptr;
    return engine && engine->convertToGray(this);
}

}  // namespace quillon
