#pragma once
// TfrmSearch: the search dialog of one page canvas, modeless, made the first
// time it is asked for and freed with its canvas. "Find down" and "find up"
// search the canvas's view for the typed text (with match case and whole
// document as ticked) and show how many hits the search counted.
//
// A new search runs through the document on a thread of its own: the
// window goes on painting, its first hit is shown (selected) as soon as it
// is found, and the count follows with a progress bar. Esc, Cancel or
// closing the dialog stops it; so does the view going (its document
// closing). Asked again for the same text, the dialog goes to the next hit.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ui/dialogs/fBasicWnd.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace quillon {

class DisplayModelSplash;
class TPDFViewer;
class TViewCanvas;
class TextSearchJob;
struct TextSearchHit;

class TfrmSearch final : public TfrmBasic {
    Q_OBJECT

  public:
    // Text numbers: the captions, the count of hits, an empty search text.
    static constexpr int kTextCaption = 268;
    static constexpr int kTextMatchCase = 269;
    static constexpr int kTextWholeDocument = 270;
    static constexpr int kTextFindDown = 271;
    static constexpr int kTextFindUp = 272;
    static constexpr int kTextFindWhat = 273;
    static constexpr int kTextCount = 276;
    static constexpr int kTextEmpty = 277;
    static constexpr int kTextCancel = 45;

    // The dialog of canvas, made when it has none; viewer hears that the
    // actions may change after a search.
    static TfrmSearch* of(TViewCanvas* canvas, TPDFViewer* viewer);
    // Shows the dialog with the canvas's last search; 0 when it is already
    // shown, else 1.
    static int showFor(TViewCanvas* canvas, TPDFViewer* viewer);

    ~TfrmSearch() override;

    void LoadCaptions();
    void btnNextClick();
    void btnPrevClick();
    // A search is still counting its hits.
    bool searching() const { return job_ != nullptr; }
    // Stops the search that is counting, if any; the hits shown stay.
    void stopSearch();
    // Called on the search's thread after each page it has searched (tests
    // hold a search there).
    void setPageHookForTesting(
        std::function<void(int done, const std::atomic<bool>& cancelled)> hook) {
        pageHook_ = std::move(hook);
    }

    QGroupBox* grp1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edtSearch = nullptr;
    QCheckBox* chkCase = nullptr;
    QCheckBox* chkAll = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblText4 = nullptr;
    QProgressBar* pbSearch = nullptr;

  private:
    TfrmSearch(TViewCanvas* canvas, TPDFViewer* viewer);
    void search(bool down);
    void startSearch(const std::u16string& text, bool matchCase, bool wholeDocument, bool down);
    void firstHit(const TextSearchHit& hit);
    void searchFinished(int hits, bool cancelled);
    void showCount(int hits);

    TViewCanvas* canvas_;
    TPDFViewer* viewer_;
    // The search counting its hits, with its settings.
    std::unique_ptr<TextSearchJob> job_;
    std::u16string jobText_;
    bool jobCase_ = false;
    bool jobAll_ = true;
    bool jobDown_ = true;
    // The view told to stop the search when it goes; null once it went.
    DisplayModelSplash* watched_ = nullptr;
    std::function<void(int done, const std::atomic<bool>& cancelled)> pageHook_;
};

}  // namespace quillon
