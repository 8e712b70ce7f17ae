/*
 * Builds and runs a modeless search dialog that belongs to one page canvas. of() finds or creates
 * the single dialog that is a child of the canvas, and showFor() loads it with the canvas's last
 * search settings. Find down and find up go through search(), which either moves to the next hit
 * or calls startSearch() to launch a TextSearchJob. The job reports back through callbacks:
 * firstHit() shows the first match, the progress callback updates the bar and the label, and
 * searchFinished() stores the count. stopSearch() cancels the job and detaches the view's closing
 * handler, and it runs whenever the dialog finishes and again on destruction.
 */
#include "ui/window/fSearchWnd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/pdf/TPDFViewer.h"
#include "core/settings/TResManager.h"
#include "document/DisplayModelSplash.h"
#include "document/TextSearch.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/UiSeam.h"
#include "ui/window/TextSearchJob.h"

namespace quillon {

namespace {

// Looks up resource text by number and converts the UTF-16 string to a QString.
QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

}  // namespace

TfrmSearch* TfrmSearch::of(TViewCanvas* canvas, TPDFViewer* viewer) {
    if (!canvas) return nullptr;
    // Only a direct child of this canvas counts, so each canvas has at most one dialog, and the
    // viewer passed in later calls is ignored once the dialog exists.
    if (auto* made = canvas->findChild<TfrmSearch*>(QString(), Qt::FindDirectChildrenOnly))
        return made;
    // Owned by the canvas: it goes with it.
    return new TfrmSearch(canvas, viewer);
}

int TfrmSearch::showFor(TViewCanvas* canvas, TPDFViewer* viewer) {
    TfrmSearch* dialog = of(canvas, viewer);
    // Returns 0 without touching the fields when the canvas is null or the dialog is already open,
    // so text being typed is kept.
    if (!dialog || dialog->isVisible()) return 0;
    // Captions are reloaded on every showing, not only at construction.
    dialog->LoadCaptions();
    dialog->chkCase->setChecked(canvas->matchCase());
    dialog->chkAll->setChecked(canvas->wholeDocument());
    dialog->edtSearch->setText(QString::fromStdU16String(canvas->searchText()));
    dialog->show();
    dialog->edtSearch->setFocus();
    return 1;
}

TfrmSearch::TfrmSearch(TViewCanvas* canvas, TPDFViewer* viewer)
    : TfrmBasic(canvas), canvas_(canvas), viewer_(viewer) {
    setObjectName("frmSearch");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    resize(387, 126);

    grp1 = new QGroupBox(this);
    grp1->setObjectName("grp1");
    Label1 = new QLabel(grp1);
    Label1->setObjectName("Label1");
    edtSearch = new QLineEdit(grp1);
    edtSearch->setObjectName("edtSearch");
    chkCase = new QCheckBox(grp1);
    chkCase->setObjectName("chkCase");
    chkAll = new QCheckBox(grp1);
    chkAll->setObjectName("chkAll");
    auto* fields = new QGridLayout(grp1);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(edtSearch, 0, 1);
    fields->addWidget(chkCase, 1, 0, 1, 2);
    fields->addWidget(chkAll, 2, 0, 1, 2);

    btnNext = new QPushButton(this);
    btnNext->setObjectName("btnNext");
    // As the default button, Enter in the edit box runs a downward search.
    btnNext->setDefault(true);
    btnPrev = new QPushButton(this);
    btnPrev->setObjectName("btnPrev");
    btnCancel = closingButton("btnCancel", QDialog::Rejected);
    lblText4 = new QLabel(this);
    lblText4->setObjectName("lblText4");
    pbSearch = new QProgressBar(this);
    pbSearch->setObjectName("pbSearch");
    pbSearch->setTextVisible(false);
    // The bar stays hidden until startSearch shows it, and stopSearch hides it again.
    pbSearch->hide();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnNext);
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(grp1, 1);
    row->addLayout(buttons);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(lblText4);
    column->addWidget(pbSearch);

    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnPrev, &QPushButton::clicked, this, [this] { btnPrevClick(); });
    // Esc, Cancel and closing the dialog all end it through here.
    connect(this, &QDialog::finished, this, [this] { stopSearch(); });
    LoadCaptions();
}

TfrmSearch::~TfrmSearch() {
    stopSearch();
}

void TfrmSearch::LoadCaptions() {
    setWindowTitle(text(kTextCaption));
    btnCancel->setText(text(kTextCancel));
    chkCase->setText(text(kTextMatchCase));
    chkAll->setText(text(kTextWholeDocument));
    btnNext->setText(text(kTextFindDown));
    btnPrev->setText(text(kTextFindUp));
    Label1->setText(text(kTextFindWhat));
}

void TfrmSearch::btnNextClick() {
    search(true);
}

void TfrmSearch::btnPrevClick() {
    search(false);
}

void TfrmSearch::search(bool down) {
    const std::u16string typed = edtSearch->text().toStdU16String();
    if (typed.empty()) {
        // A plain box of the dialog's own, not a status of the control.
        if (UiSeam* seam = uiSeamOf(this))
            seam->messageBox(ResGetText(kTextEmpty), windowTitle().toStdU16String(),
                             UiSeam::kButtonsOk, UiSeam::kIconInformation);
        return;
    }
    const bool matchCase = chkCase->isChecked(), all = chkAll->isChecked();
    // The whole-document flag is not compared, so a running job with the same text, case and
    // direction is stepped through rather than restarted.
    if (job_ && typed == jobText_ && matchCase == jobCase_ && down == jobDown_) {
        // Asked again while the hits are counted: on to the next one, once
        // the first is shown.
        if (!canvas_->hasSearched() || canvas_->searchText() != typed) return;
        if (down)
            canvas_->SearchNext();
        else
            canvas_->SearchPrev();
        return;
    }
    // With no job, the canvas's finished search is reused if text, case and direction all match.
    if (!job_ && canvas_->hasSearched() && typed == canvas_->searchText() &&
        matchCase == canvas_->matchCase() && down == canvas_->findDown()) {
        // The same search again: its next hit, with the count it had.
        canvas_->SearchText(typed, matchCase, all, down);
        showCount(canvas_->findCount());
        return;
    }
    startSearch(typed, matchCase, all, down);
}

void TfrmSearch::startSearch(const std::u16string& text, bool matchCase, bool wholeDocument,
                             bool down) {
    // Cancels any earlier job and removes its closing handler before the new handler replaces it.
    stopSearch();
    DisplayModelSplash* view = canvas_->sdm();
    PDFDoc* doc = view ? view->getDoc() : nullptr;
    const int start = canvas_->searchStartPage(wholeDocument, down);
    // With no document or a start page of 0 or less, the canvas records a search with page 0 and
    // the count reads 0.
    if (!doc || start <= 0) {
        canvas_->showFirstHit(text, matchCase, wholeDocument, down, 0);
        showCount(0);
        return;
    }
    jobText_ = text;
    jobCase_ = matchCase;
    jobAll_ = wholeDocument;
    jobDown_ = down;
    // The search must end before the document it reads does.
    watched_ = view;
    // The handler clears watched_ first so that stopSearch does not call setClosingHandler on the
    // view that is closing.
    view->setClosingHandler([this] {
        watched_ = nullptr;
        stopSearch();
    });
    TextSearchJob::Reports reports;
    reports.firstHit = [this](const TextSearchHit& hit) { firstHit(hit); };
    reports.progress = [this](int done, int total, int hits) {
        pbSearch->setRange(0, total);
        pbSearch->setValue(done);
        lblText4->setText(QString::fromStdU16String(ResFormatText(kTextCount, {hits})));
    };
    reports.finished = [this](int hits, bool cancelled) { searchFinished(hits, cancelled); };
    reports.afterPage = pageHook_;
    // A 0..0 range shows a busy bar until the first progress report supplies the page total.
    pbSearch->setRange(0, 0);
    pbSearch->setValue(0);
    pbSearch->show();
    lblText4->setText(QString::fromStdU16String(ResFormatText(kTextCount, {0})));
    // Counting stops at kMaxCountedHits, and the job takes ownership of the report callbacks.
    job_ = std::make_unique<TextSearchJob>(doc, text, matchCase, down, start,
                                           TViewCanvas::kMaxCountedHits, this, std::move(reports));
}

void TfrmSearch::firstHit(const TextSearchHit& hit) {
    canvas_->showFirstHit(jobText_, jobCase_, jobAll_, jobDown_, hit.page);
    // "Find next" has something to go on now.
    if (viewer_) viewer_->RefreshActions(false);
}

void TfrmSearch::searchFinished(int hits, bool cancelled) {
    // Copies the text before stopSearch destroys the job.
    const std::u16string text = jobText_;
    stopSearch();
    // A cancelled search leaves the hit already shown and the last progress count on the label.
    if (cancelled) return;
    // With no hits, page 0 tells the canvas there was nothing to show; otherwise the first hit is
    // already on screen, so only the total is stored.
    if (hits == 0)
        canvas_->showFirstHit(text, jobCase_, jobAll_, jobDown_, 0);
    else
        canvas_->setFindCount(hits);
    showCount(hits);
}

void TfrmSearch::stopSearch() {
    if (job_) {
        job_->cancel();
        job_.reset();
    }
    // watched_ is already null when the view itself closed, so the handler is not touched.
    if (watched_) {
        watched_->setClosingHandler(nullptr);
        watched_ = nullptr;
    }
    if (pbSearch) pbSearch->hide();
}

void TfrmSearch::showCount(int hits) {
    lblText4->setText(QString::fromStdU16String(ResFormatText(kTextCount, {hits})));
    // Lets the viewer re-enable its find-next and find-previous actions now that a count exists.
    if (viewer_) viewer_->RefreshActions(false);
}

}  // namespace quillon
