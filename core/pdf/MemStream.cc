/*
 * Reads a window of a byte buffer, from start_ for length_ bytes, through a cursor ptr_ that stops
 * at end_. Every position it takes or reports is an offset from buf_, so sub-streams made by
 * makeSubStream, makeWholeDataSubStream or placeWindow share the parent's buffer and its offsets
 * but never free it. needsFree_ decides whether the destructor frees the buffer, and bufferBytes_
 * picks releaseBuffer over free. copy gives the result its own malloc'd bytes when the source owns
 * its bytes or the copy goes to another document. findKeyword searches case-insensitively inside
 * the window and accepts a match only at the window start or after a byte marked in specialChars.
 */
#include "core/pdf/MemStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/BlockPool.h"
#include "core/base/CharClass.h"
#include "core/pdf/Object.h"

namespace quillon {

namespace {
// Folds only ASCII A to Z; every other byte, including those of 128 and above, comes back
// unchanged.
inline unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// The caller must ensure that n bytes are readable at p and that keyword has at least n
// characters.
bool matchesAt(const unsigned char* p, const char* keyword, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (lower(p[i]) != lower(static_cast<unsigned char>(keyword[i]))) return false;
    return true;
}
}  // namespace

MemStream::MemStream(unsigned char* buffer, int64_t start, int64_t length, Object* dict,
                     bool needsFree)
    : BaseStream(dict), needsFree_(needsFree) {
    setBuffer(buffer, start, length);
}

MemStream* MemStream::owningBuffer(unsigned char* buffer, std::size_t bufferBytes, int64_t length) {
    // bufferBytes_ is set after construction, so the destructor returns the buffer to
    // releaseBuffer with its size instead of calling free.
    auto* s = new MemStream(buffer, 0, length, nullptr, true);
    s->bufferBytes_ = bufferBytes;
    return s;
}

MemStream::~MemStream() {
    if (!needsFree_) return;
    if (bufferBytes_ != 0)
        releaseBuffer(buf_, bufferBytes_);
    else
        std::free(buf_);
}

void MemStream::setBuffer(unsigned char* buffer, int64_t start, int64_t length) {
    buf_ = buffer;
    // Negative values clamp to 0, so start -5 with length 10 gives the window 0..10. Nothing
    // checks the window against the buffer's real size.
    start_ = start < 0 ? 0 : start;
    length_ = length < 0 ? 0 : length;
    // With no buffer both cursors are null, so getChar and lookChar see ptr_ == end_ and return
    // -1.
    if (!buf_) {
        end_ = ptr_ = nullptr;
        return;
    }
    end_ = buf_ + start_ + length_;
    ptr_ = buf_ + start_;
}

int MemStream::readBlock(char* buf, int count, int* outCount) {
    if (!buf_ || !buf) {
        if (outCount) *outCount = 0;
        return 0;
    }
    const int64_t avail = end_ - ptr_;
    // Clamping into 0..avail turns a negative count into a read of 0. For example, count 100 with
    // 30 bytes left gives n = 30.
    const int n = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(count, avail)));
    if (n > 0) {
        std::memcpy(buf, ptr_, static_cast<size_t>(n));
        ptr_ += n;
    }
    if (outCount) *outCount = n;
    return n;
}

void MemStream::setPos(int64_t pos, int dir) {
    if (!buf_) return;
    // With a negative dir, pos counts back from the window's end: start_ 10, length_ 100 and pos 5
    // give 105. Either way the result is held inside start_..start_+length_.
    int64_t p = dir < 0 ? start_ + length_ - pos : pos;
    p = std::clamp<int64_t>(p, start_, start_ + length_);
    ptr_ = buf_ + p;
}

void MemStream::moveStart(int64_t delta) {
    if (!buf_) return;
    // The clamp keeps start_ at least 0 and length_ at least 0: start 10, length 5 and delta 8
    // give start 15, length 0. Because start_+length_ is unchanged, end_ needs no update.
    delta = std::clamp<int64_t>(delta, -start_, length_);
    start_ += delta;
    length_ -= delta;
    ptr_ = buf_ + start_;
}

Stream* MemStream::copy(XRef* target) {
    Object* dict = nullptr;
    // from is the source document, used below to decide whether the bytes must be copied.
    XRef* from = dict_ ? dict_->getXRef() : nullptr;
    if (dict_) {
        // A dictionary without any document stays shared: nothing tracks it.
        XRef* doc = target ? target : dict_->getXRef();
        dict = doc ? dict_->copyTo(doc, nullptr, 0) : dict_.get();
        // A static object from copyTo is dropped, so the copy then has no dictionary.
        if (Object::isStatic(dict)) dict = nullptr;
    }
    MemStream* s = nullptr;
    if (buf_ && length_ > 0 && (needsFree_ || (target && from && target != from))) {
        // A copy into another document (imported pages) may outlive the
        // document whose buffer this window is on, and a copy of a stream
        // that owns its bytes (a stream the engine made) may outlive that
        // stream: either keeps its own bytes.
        auto* owned = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length_)));
        // On allocation failure the already copied dictionary is disposed of and the caller gets
        // nullptr.
        if (!owned) {
            if (dict) Object::dispose(&dict);
            return nullptr;
        }
        std::memcpy(owned, buf_ + start_, static_cast<size_t>(length_));
        s = new MemStream(owned, 0, length_, nullptr, true);
    } else {
        // This copy is a non-owning window on the same bytes, so this buffer must outlive it.
        s = new MemStream(buf_, start_, length_, nullptr);
    }
    if (dict) s->dict_ = Retained<Object>(dict);
    return s;
}

std::pair<int64_t, int64_t> MemStream::windowOf(int64_t start, bool limited, int64_t length) const {
    const int64_t end = start_ + length_;
    // A length of 0 or less yields an empty window, unlike makeWholeDataSubStream. With start_ 100
    // and length_ 50, start 120 gives 30 bytes unlimited, 10 for a limit of 10, and 30 for a limit
    // of 40.
    start = std::clamp<int64_t>(start, start_, end);
    if (length <= 0) {
        length = 0;
        limited = true;
    }
    int64_t n;
    if (!limited || length > end - start)
        n = end - start;
    else
        n = length;
    return {start, n};
}

BaseStream* MemStream::makeSubStream(int64_t start, bool limited, int64_t length, Object* dict) {
    const auto [at, n] = windowOf(start, limited, length);
    return new MemStream(buf_, at, n, dict);
}

void MemStream::placeWindow(MemStream* window, int64_t start, bool limited, int64_t length) const {
    const auto [at, n] = windowOf(start, limited, length);
    // Reuses the window object; setBuffer also puts its cursor back at the new start.
    window->setBuffer(buf_, at, n);
}

BaseStream* MemStream::makeWholeDataSubStream(int64_t start, int64_t length, Object* dict) {
    const int64_t end = start_ + length_;
    start = std::clamp<int64_t>(start, start_, end);
    // With start_ 0, length_ 100 and start 40, a length of 0 or 500 gives 60.
    if (length <= 0 || length > end - start) length = end - start;
    return new MemStream(buf_, start, length, dict);
}

int64_t MemStream::findKeyword(const char* keyword, int64_t from, bool backward, int64_t limit) {
    // The result is a buffer offset of the match's first byte, or -1.
    if (!keyword || !*keyword || !buf_) return -1;
    const int64_t L = static_cast<int64_t>(std::strlen(keyword));
    const int64_t end = start_ + length_;
    int64_t window = limit;
    // A limit of 0 or less, or one past length_, searches the whole window. The limit is never
    // shorter than the keyword minus one byte.
    if (window <= 0 || window > length_) window = length_;
    if (window < L - 1) window = L - 1;
    const unsigned char last = lower(static_cast<unsigned char>(keyword[L - 1]));
    const unsigned char first = lower(static_cast<unsigned char>(keyword[0]));
    auto counts = [&](int64_t at) { return at == start_ || specialChars[buf_[at - 1]] != 0; };
    if (backward) {
        // A from of -1, or one past the end, starts at the window's last byte. sp is the furthest
        // position the keyword's last byte may take.
        int64_t sp = (from == -1 || from >= end) ? end - 1 : from;
        if (start_ + L - 1 > sp) return -1;
        // With sp 999 and a window of 100, the earliest byte searched is 900.
        const int64_t windowStart = std::max(start_, sp - window + 1);
        // p is the position of the keyword's last byte.
        for (int64_t p = sp; p - L + 1 >= windowStart; --p) {
            if (lower(buf_[p]) != last) continue;
            const int64_t at = p - L + 1;
            if (matchesAt(buf_ + at, keyword, L) && counts(at)) return at;
        }
        return -1;
    }
    int64_t sp = from == -1 ? start_ : from;
    if (sp < start_) sp = start_;
    if (sp + L > end) return -1;
    // The match must end by sp+window. With sp 0, a window of 1024 and a 4-byte keyword, the last
    // candidate is 1020.
    const int64_t windowEnd = std::min(end, sp + window);
    for (int64_t at = sp; at + L <= windowEnd; ++at) {
        if (lower(buf_[at]) != first) continue;
        if (matchesAt(buf_ + at, keyword, L) && counts(at)) return at;
    }
    return -1;
}

}  // namespace quillon
