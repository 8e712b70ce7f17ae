// The page's content editors: appending a content stream and stamping an
// image, the resource and stream helpers the watermark and the gray rewrite
// share, and those two, which the document's rendering engine makes (they
// need its fonts and colour spaces).

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/ContentBalance.h"
#include "document/Page.h"
#include "document/RenderingEngine.h"

namespace quillon {

namespace {

// Feeds each stream's decoded bytes to balance, one stream after the other.
// False when a stream that has data decodes to nothing: what it leaves open
// cannot be known.
bool readBalance(const std::vector<Object*>& streams, ContentBalance* balance) {
    bool known = true;
    char buf[4096];
    for (Object* s : streams) {
        if (!s->isStream()) continue;
        s->streamReset();
        size_t n = 0, total = 0;
        for (int c; (c = s->streamGetChar()) != -1;) {
            buf[n++] = static_cast<char>(c);
            if (n == sizeof buf) {
                balance->feed(buf, n);
                total += n;
                n = 0;
            }
        }
        balance->feed(buf, n);
        total += n;
        s->streamClose();
        balance->endStream();
        if (total == 0 && s->streamGetDict()->dictGet("Length")->getNum() > 0) known = false;
    }
    return known;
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
    // The page's streams as they are (references stay references), and
    // the same resolved, for reading.
    std::vector<Object*> old, oldRead;
    Object* contents = dict->dictGet("Contents");
    if (contents->isArray()) {
        for (int i = 0; i < contents->arrayLength(); ++i) {
            old.push_back(contents->arrayGetNF(i));
            oldRead.push_back(contents->arrayGet(i));
        }
    } else if (contents->isStream()) {
        old.push_back(dict->dictGetNF("Contents"));
        oldRead.push_back(contents);
    }
    // Whatever state the part drawn first leaves behind (a matrix, a
    // colour, a comment without end of line, an unclosed array, a restore
    // too many) must not reach the part drawn after it. The first part is
    // left as it is; when it leaves anything open, streams of their own go
    // before it (saves) and after it (what closes it, then the restores),
    // so nothing in it can reach them.
    const std::vector<Object*> added{content};
    const std::vector<Object*>& first = atFront ? added : old;
    const std::vector<Object*>& then = atFront ? old : added;
    ContentBalance balance;
    const bool known = readBalance(atFront ? added : oldRead, &balance);
    // Content that cannot be read gets the plain wrap: one save before it,
    // an end of line and one restore after it.
    if (!known) balance = ContentBalance();
    const bool wrap = !first.empty() && (!known || !balance.isSealed());
    Object* fresh = Object::makeArray(nullptr);
    Retained<Object> holdArray(fresh);
    if (wrap) {
        std::string saves;
        for (int i = 0; i < balance.savesBefore(); ++i) saves += "q\n";
        Object* before = newContentStream(saves);
        if (!before) return false;
        fresh->arrayInsert(before);
    }
    for (Object* o : first) fresh->arrayInsert(o);
    if (wrap) {
        Object* after = newContentStream(balance.closing());
        if (!after) return false;
        fresh->arrayInsert(after);
    }
    for (Object* o : then) fresh->arrayInsert(o);
    Object* array = dict->dictSet("Contents", fresh);
    if (!array) return false;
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
