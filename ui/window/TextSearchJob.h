#pragma once
// A search through a whole document on a thread of its own, so that the
// window keeps painting and answering while the hits are counted: the first
// hit, the progress and the end are reported on the user-interface thread,
// to a receiver that may go before them (what is still on its way is then
// dropped). Cancelling, or letting the job go, stops the thread between two
// pages and waits for it.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "document/TextSearch.h"

#include "ui/seam/ThreadMailbox.h"

namespace quillon {

class PDFDoc;

class TextSearchJob {
  public:
    struct Reports {
        // The first hit, once; not at all when there is none.
        std::function<void(const TextSearchHit& hit)> firstHit;
        // Pages done of the pages to search, and the hits so far; now and
        // then, not after every page.
        std::function<void(int done, int total, int hits)> progress;
        // The number of hits (bounded by maxHits); cancelled: stopped early.
        std::function<void(int hits, bool cancelled)> finished;
        // Called on the search thread after each page, with the job's
        // cancel flag (tests hold the search there until it is cancelled);
        // may be empty.
        std::function<void(int done, const std::atomic<bool>& cancelled)> afterPage;
    };

    // Starts the search (see TextSearch) of doc, which must stay open until
    // the job is cancelled or gone. The reports run on receiver's thread.
    TextSearchJob(PDFDoc* doc, const std::u16string& text, bool caseSensitive, bool forward,
                  int startPage, int maxHits, QObject* receiver, Reports reports);
    ~TextSearchJob();
    TextSearchJob(const TextSearchJob&) = delete;
    TextSearchJob& operator=(const TextSearchJob&) = delete;

    // Stops the search and waits for its thread; finished is not reported.
    void cancel();
    // The thread is still searching.
    bool running() const { return running_.load(); }

  private:
    void run();
    // Runs fn on the receiver's thread, unless the receiver or this job's
    // reports went in the meantime.
    void post(std::function<void()> fn);

    TextSearch search_;
    int maxHits_;
    QPointer<QObject> receiver_;
    Reports reports_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{true};
    // Shared with what was posted, so a report that arrives after the job
    // was cancelled does nothing.
    std::shared_ptr<std::atomic<bool>> live_;
    // On the receiver's thread; goes with the job, and what it still holds
    // with it.
    ThreadMailbox mailbox_;
    std::thread thread_;
};

}  // namespace quillon
