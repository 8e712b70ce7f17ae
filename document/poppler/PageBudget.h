#pragma once
// The work one page may ask for while it is drawn (DecodeLimits.h): the
// decoded bytes of the streams it draws, each counted every time it is
// used, and its drawing operations. The streams a page reaches are checked
// before the library draws anything: a stream whose filters can expand their
// input only so far is charged the most it can decode to, unread; any other
// is measured with our own bounded decoders, and so are the streams charged
// unread once those charges reach the page's budget, so that a page is
// refused exactly when the decoded bytes themselves exceed it. The
// operations are counted through the abort check that the page drawer hands
// to the library's interpreter, which calls it every few operations. A page
// over its budget is refused or stopped, in bounded time and memory, with a
// reason its caller can show.
//
// A page's resources are mostly shared with other pages (fonts, forms,
// images): what each indirect object reaches is remembered per document
// (Reach), so a later page charges the streams of a shared object from that
// list instead of walking the object again. The list is only kept when its
// walk saw the whole of what the object reaches, and every list is dropped
// when the document is edited, so each page is still charged every stream
// it reaches.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/PdfEngine.h"

namespace quillon {

class Object;
class XRef;

class PageBudget {
    // A stream charged, with the number it was reached by (0 when direct).
    struct Charged {
        Object* stream;
        int num;
    };

  public:
    // The non-image streams each indirect object of one document reaches,
    // found while charging its pages. Valid for one table at one change
    // serial: charging forgets everything when either differs.
    class Reach {
      public:
        size_t size() const { return streams_.size(); }

      private:
        friend class PageBudget;
        const XRef* xref_ = nullptr;
        uint64_t serial_ = 0;
        // By number and generation.
        std::unordered_map<uint64_t, std::vector<Charged>> streams_;
    };

    // The caller's abort check (may be null) is polled as well. Reads the
    // limits with loadDecodeLimits. reach (may be null) is the document's,
    // used and filled under the lock of its XRef.
    PageBudget(AbortCheckFn abortCheck, void* abortData, Reach* reach = nullptr);
    ~PageBudget();
    PageBudget(const PageBudget&) = delete;
    PageBudget& operator=(const PageBudget&) = delete;

    // Measures every stream that value reaches (resources, contents, an
    // appearance) and charges their decoded bytes. Call under the lock of
    // the document's XRef. False once the budget is spent, a stream decodes
    // past its bound or the caller aborted.
    bool chargeStreams(Object* value, XRef* xref);
    // False once the budget is spent.
    bool chargeOperations(int64_t count);
    // False once the streams read while the page is drawn reached the
    // page's bound (countDrawnBytes).
    bool chargeDrawnBytes();

    // For the library's interpreter: the caller's abort check, then the
    // operations it drew since the last call. data is the PageBudget.
    static bool abortCheck(void* data);

    // The object numbers of the streams charged so far, each once.
    const std::vector<int>& chargedStreams() const { return chargedNums_; }

    bool spent() const { return !refusal_.empty(); }
    bool aborted() const { return aborted_; }
    // Why the page was refused or stopped; empty while within the budget.
    const std::string& refusal() const { return refusal_; }

  private:
    // A stream charged the most it can decode to, before it was read.
    struct Unread {
        Object* stream;
        int64_t charged;
    };

    bool callerAborts();
    // Decoded bytes of one stream, or -1 when it decodes past its bound;
    // decoding stops once more than limit bytes came out (the answer is
    // then above limit).
    int64_t decodedSize(Object* stream, int64_t limit);
    // Charges what the JBIG2 stage of a stream (image or not) declares for
    // its bitmaps; true, charging nothing, for a stream without one. False
    // when it refused the page or the caller aborted.
    bool chargeJbig2(Object* stream, int num);
    // The same for a declaration already read (jbig2Declared: -1 for none).
    bool chargeDeclared(int64_t declared, int num);
    // Charges one stream that is not an image; false when it refused the
    // page or the caller aborted.
    bool chargeStream(Object* stream, int num);
    // Measures the streams charged unread and charges what they really
    // decode to instead.
    void settleUnread();
    struct Walk;
    void walk(Object* value, int depth, Walk& w);
    void walkInside(Object* value, int num, int depth, Walk& w);
    // Charges the streams an object reached on an earlier walk.
    void applyReach(uint64_t key, const std::vector<Charged>& streams, Walk& w);

    AbortCheckFn callerCheck_;
    void* callerData_;
    int64_t bytesLeft_;
    int64_t operationsLeft_;
    // What countDrawnBytes had counted when the budget was made, and the
    // count at which this thread's streams stopped before.
    int64_t drawnAtStart_;
    int64_t outerDrawnEnd_;
    int64_t visits_ = 0;
    bool aborted_ = false;
    std::string refusal_;
    std::vector<char> buffer_;
    Reach* reach_;
    // Read under the lock the caller holds while charging; never touched
    // after the last charge.
    std::vector<Unread> unread_;
    std::vector<int> chargedNums_;
    std::unordered_set<int> chargedSet_;
};

// Bytes the library read out of the decoders of a stream that is not an
// image, on this thread: what the page being drawn reads, each time it reads
// it, which only the drawing knows (a form drawn many times). The library's
// interpreter does not poll the abort check while it draws a form after
// form, so the streams themselves stop: once the page drawn on this thread
// has read what its bound allows, drawnBytesLeft is 0 and they read as
// ended, and the page is refused when it is done.
void countDrawnBytes(int64_t bytes);
int64_t drawnBytesLeft();

// Takes the limits from the settings store ("MaxStreamDecodeMB",
// "MaxStreamDecodeRatio", "MaxPageDecodeMB", "MaxPageOperations"), keeping
// the defaults of DecodeLimits for what it does not hold. The engine calls
// it when it starts and before each page, so a changed setting holds from
// the next page on.
void loadDecodeLimits();

// Why the last page that this thread drew and that was refused or stopped
// for its work was; empty while no page was (a page stopped by its caller's
// abort check does not count). The caller clears it with an empty text.
const std::string& lastPageRefusal();
void setLastPageRefusal(const std::string& why);

}  // namespace quillon
