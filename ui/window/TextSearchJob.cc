#include "ui/window/TextSearchJob.h"

#include <memory>
#include <utility>

namespace quillon {

namespace {

// Progress is told after this many pages, so a long document does not flood
// the window with reports it would repaint for.
constexpr int kProgressPages = 8;

}  // namespace

TextSearchJob::TextSearchJob(PDFDoc* doc, const std::u16string& text, bool caseSensitive,
                             bool forward, int startPage, int maxHits, QObject* receiver,
                             Reports reports)
    : search_(doc, text, caseSensitive, forward, startPage),
      maxHits_(maxHits),
      receiver_(receiver),
      reports_(std::move(reports)),
      live_(std::make_shared<std::atomic<bool>>(true)) {
    if (receiver) mailbox_.moveToThread(receiver->thread());
    thread_ = std::thread([this] { run(); });
}

TextSearchJob::~TextSearchJob() {
    cancel();
}

void TextSearchJob::cancel() {
    live_->store(false);
    cancel_.store(true);
    if (thread_.joinable()) thread_.join();
    running_.store(false);
}

void TextSearchJob::post(std::function<void()> fn) {
    // The receiver's thread runs it, and tells there whether the receiver is
    // still there.
    mailbox_.post([live = live_, receiver = receiver_, fn = std::move(fn)] {
        if (live->load() && receiver) fn();
    });
}

void TextSearchJob::run() {
    int hits = 0;
    const int found = search_.run(
        [this, &hits](const TextSearchHit& hit) {
            if (++hits == 1 && reports_.firstHit) post([fn = reports_.firstHit, hit] { fn(hit); });
            return true;
        },
        [this, &hits](int done, int total) {
            if (reports_.afterPage) reports_.afterPage(done, cancel_);
            // Between pages the bridged document is free: the window (and
            // the render thread) waiting for it go first, so a long search
            // never keeps them from the document it holds page after page.
            std::this_thread::yield();
            if (reports_.progress && (done % kProgressPages == 0 || done == total))
                post([fn = reports_.progress, done, total, hits] { fn(done, total, hits); });
        },
        maxHits_, &cancel_);
    const bool cancelled = cancel_.load();
    if (reports_.finished)
        post([fn = reports_.finished, found, cancelled] { fn(found, cancelled); });
    running_.store(false);
}

}  // namespace quillon
