// The window's seal commands: arming placement, placing at a screen point,
// the seal context menu, the wheel over a waiting seal, centring on a seal,
// and the seal operations the host calls directly.

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/DisplayModelSplash.h"
#include "document/Outline.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "platform/sealkit/HandwritingComponent.h"
#include "seals/TSignature.h"
#include "ui/seam/UiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// Language texts: the caption of the seal questions, the question before a
// postil is removed, the question before a seal is grayed.
constexpr int kTextSealCaption = 40;
constexpr int kTextAskDelPostil = 51;
constexpr int kTextAskDoff = 201;
// The digital-sign command: its caption, the PIN prompt, and what is said
// when the person gives no PIN.
constexpr int kTextSignCertCaption = 146;
constexpr int kTextSealPinPrompt = 320;
constexpr int kTextSignCertCancelled = 488;
// The questions before a full-text postil: the zoom is not actual size; two
// pages are in sight.
constexpr int kTextAskPostilZoom = 204;
constexpr int kTextAskPostilPage = 205;
// The wait after the page of a host's postil is chosen.
constexpr int kPostilPauseMs = 500;
// The zoom value at which a page shows at its actual size.
constexpr double kActualSizeZoom = 130;
// What a wheel step adds to the waiting seal's scale.
constexpr double kWheelScaleStep = 0.01;

// The annotation and the page list it can be removed from; null when its
// page does not hold it.
Annots* listHolding(Annot* annot) {
    Page* page = annot ? annot->getPage() : nullptr;
    Annots* list = page ? page->getAnnots() : nullptr;
    return list && list->findByDict(annot->getDict()) == annot ? list : nullptr;
}

// Along one axis: where the view goes so that the point at (offset into
// the page's displayed extent) shows, by screens of the drawing area.
double screenStart(double at, double pageExtent, double area) {
    if (pageExtent < area) return 0;
    if (area > pageExtent - at) return pageExtent - area;
    return area * std::trunc(at / area);
}

}  // namespace

// ---- Arming and placing ------------------------------------------------------

void TfrmMain::chooseSealAndArm(QAction& action, int sealMode, int straddle) {
    // The click checked the action already; it is checked again only once
    // a seal waits for its place.
    action.setChecked(false);
    if (!IsOpen()) return;
    const int result = session_->seals().ChooseSeal(session_->state().getDoc(), sealMode, straddle);
    if (result != 0) {
        if (result > 0) ShowMessage(result, true, false);
        return;
    }
    armPlacement(canvas_, TViewCanvas::kPlaceSeal, &action);
}

void TfrmMain::armPlacement(TViewCanvas* canvas, int kind, QAction* action) {
    if (!canvas) return;
    canvas->setSealCursor(sealCursor());
    canvas->setPendingPlacement(kind);
    if (action) action->setChecked(true);
}

QCursor TfrmMain::sealCursor() {
    const Picture picture = session_->seals().MakeSealCursor();
    if (picture.isNull()) return QCursor(Qt::PointingHandCursor);
    QImage image(picture.width(), picture.height(), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) image.setPixel(x, y, picture.pixel(x, y));
    // The pointer's tip is the seal's centre, where the seal goes.
    return QCursor(QPixmap::fromImage(image), picture.width() / 2, picture.height() / 2);
}

int TfrmMain::placePending(int kind, int page, double x, double y) {
    PDFDoc* doc = IsOpen() ? session_->state().getDoc() : nullptr;
    if (!doc) return 0;
    if (kind == TViewCanvas::kPlaceSeal) return session_->seals().PlaceSeal(doc, page, 0, 1, x, y);
    return session_->seals().PlacePostil(doc, page, x, y);
}

int TfrmMain::PlaceSealAt(int screenX, int screenY, bool seal) {
    TViewCanvas* c = GetFullScreen() && fullCanvas_ ? fullCanvas_.data() : canvas_;
    DisplayModelSplash* m = c ? c->sdm() : nullptr;
    PDFDoc* doc = m ? m->getDoc() : nullptr;
    if (!doc) return 0;
    const QPoint at = c->mapFromGlobal(QPoint(screenX, screenY));
    int page = 0;
    double x = at.x(), y = at.y();
    m->cvtScreenToUser(&page, &x, &y);
    if (page < 1) return 0;
    // Above actual size the seal shrinks so that it keeps its size on
    // screen; below it the seal object keeps it at its full size.
    const double zoom = c->get_ZoomValue();
    if (zoom != kActualSizeZoom) session_->seals().SetSealZoom(1.0 / ((zoom - 30) * 0.01));
    const int result = seal ? session_->seals().PlaceSeal(doc, page, 0, 1, x, y)
                            : session_->seals().PlacePostil(doc, page, x, y);
    c->repaint();
    if (result > 0) ShowMessage(result, true, false);
    return result;
}

int TfrmMain::WheelSealScale(int steps) {
    if (!canvas_ || canvas_->pendingPlacement() == TViewCanvas::kPlaceNone) return 0;
    const double current = session_->seals().GetSealZoom();
    const double wanted = current + steps * kWheelScaleStep;
    if (wanted == current) return 1;
    session_->seals().SetSealZoom(wanted);
    canvas_->setSealCursor(sealCursor());
    return 1;
}

// ---- The seal context menu and its commands ----------------------------------

TViewCanvas* TfrmMain::canvasOf(DisplayModelSplash* model) const {
    if (fullCanvas_ && model && fullCanvas_->sdm() == model) return fullCanvas_.data();
    return canvas_;
}

Annot* TfrmMain::menuAnnot() const {
    // The canvas whose menu the command was chosen from: full screen on a
    // second screen has a canvas of its own.
    auto* from = qobject_cast<TViewCanvas*>(actionComponent_.data());
    TViewCanvas* c = from ? from : canvas_;
    return c ? c->clickedAnnot() : nullptr;
}

bool TfrmMain::BuildSealMenu(DisplayModelSplash* model, QMenu* menu) {
    TViewCanvas* c = canvasOf(model);
    Annot* annot = c ? c->clickedAnnot() : nullptr;
    PDFDoc* doc = model ? model->getDoc() : nullptr;
    if (!annot || !doc || !menu) return false;
    auto shown = [this](CommandId command) {
        QAction* a = actions_->action(command);
        return a && a->isVisible() ? a : nullptr;
    };
    auto add = [&](CommandId command) {
        if (QAction* a = shown(command)) menu->addAction(a);
    };
    if (annot->isSubtype("Postil")) {
        add(CommandId::DelPostil);
        return true;
    }
    if (!session_->seals().ReadSealInfo(doc, annot, true)) return false;
    const SealInfo record = session_->seals().record();
    session_->seals().LoadDocSealState(doc);
    const DocSealCounters counters = session_->seals().docCounters();
    const bool newer = record.proVersion > 2;
    const bool engine = session_->seals().keySession().ready();
    const bool valid = record.bEffect != 0;

    add(CommandId::SignCheck);
    if (engine && counters.sealNum == record.sealIndex + 1) add(CommandId::SignDelete);
    if (engine && newer && record.typeSign != kSealKindBarcode && record.doffSign == 0 &&
        (record.bProtectDoc == 0 || valid))
        add(CommandId::SignDoff);
    if (engine && !record.bCertSign && valid && newer) {
        menu->addSeparator();
        add(CommandId::SignCert);
    } else if (engine && record.bCertSign) {
        if (newer) {
            menu->addSeparator();
            add(CommandId::CertCheck);
        } else if (shown(CommandId::CertView)) {
            menu->addSeparator();
        }
        add(CommandId::CertView);
    }
    return true;
}

bool TfrmMain::confirm(int textId, bool captioned) {
    UiSeam* seam = uiSeamOf(this);
    if (!seam) return false;
    const std::u16string caption =
        captioned ? ResGetText(kTextSealCaption) : windowTitle().toStdU16String();
    return seam->messageBox(ResGetText(textId), caption, UiSeam::kButtonsOkCancel,
                            UiSeam::kIconQuestion) == UiSeam::kAnswerOk;
}

void TfrmMain::actSignParamExecute() {
    if (const int result = session_->seals().ShowSealParams(); result > 0)
        ShowMessage(result, true, false);
}

void TfrmMain::actSignLookExecute() {
    if (!IsOpen()) return;
    const int result = session_->seals().CheckAllSeals(session_->state().getDoc());
    if (result > 0) ShowMessage(result, true, false);
    if (result == 0) canvas_->repaint();
}

void TfrmMain::actSignCheckExecute() {
    Annot* annot = menuAnnot();
    if (!IsOpen() || !annot) return;
    session_->seals().ShowSealCheck(session_->state().getDoc(), annot);
    canvas_->repaint();
}

void TfrmMain::actSignDeleteExecute() {
    Annot* annot = menuAnnot();
    if (!IsOpen() || !annot) return;
    const int result = session_->seals().WithdrawSeal(session_->state().getDoc(), annot);
    if (result > 0) ShowMessage(result, true, false);
    canvas_->repaint();
}

void TfrmMain::actSignDoffExecute() {
    Annot* annot = menuAnnot();
    if (!IsOpen() || !annot) return;
    if (confirm(kTextAskDoff, false)) {
        const int result = session_->seals().DoffSeal(session_->state().getDoc(), annot, true);
        if (result > 0) ShowMessage(result, true, false);
    }
    canvas_->repaint();
}

void TfrmMain::actSignCertExecute() {
    Annot* annot = menuAnnot();
    if (!IsOpen() || !annot) return;
    // The key's certificate opens only with its PIN, asked for each time in
    // this window's own box (a host's to answer inside one).
    UiSeam* seam = uiSeamOf(this);
    std::string typed;
    if (seam && seam->passwordBox(ResGetText(kTextSignCertCaption), ResGetText(kTextSealPinPrompt),
                                  &typed)) {
        std::u16string pin = ResUtf8ToWide(typed);
        session_->seals().DigitalSignAndReport(session_->state().getDoc(), annot, pin);
        std::fill(pin.begin(), pin.end(), u'\0');
    } else {
        ShowMessage(kTextSignCertCancelled, true, false);
    }
    std::fill(typed.begin(), typed.end(), '\0');
    canvas_->repaint();
}

void TfrmMain::actCertCheckExecute() {
    Annot* annot = menuAnnot();
    if (!IsOpen() || !annot) return;
    session_->seals().VerifyDigitalSign(session_->state().getDoc(), annot);
    canvas_->repaint();
}

void TfrmMain::actCertViewExecute() {
    Annot* annot = menuAnnot();
    if (!IsOpen() || !annot) return;
    session_->seals().ViewCertificate(session_->state().getDoc(), annot);
    canvas_->repaint();
}

void TfrmMain::actDelPostilExecute() {
    Annot* annot = menuAnnot();
    if (!IsOpen() || !annot) return;
    if (confirm(kTextAskDelPostil, true)) {
        // The parts first, each page drawn again; then the postil itself.
        std::vector<Annot*> parts;
        Annot* part = nullptr;
        for (int i = 0; annot->getChild(i, &part); ++i)
            if (part && part != annot && std::find(parts.begin(), parts.end(), part) == parts.end())
                parts.push_back(part);
        for (Annot* p : parts) {
            Page* page = p->getPage();
            if (Annots* list = listHolding(p); list && list->removeAnnot(p) && page)
                page->notifyChanged();
        }
        Page* page = annot->getPage();
        if (Annots* list = listHolding(annot); list && list->removeAnnot(annot) && page)
            page->notifyChanged();
    }
    canvas_->repaint();
}

// ---- Going to a seal -----------------------------------------------------------

int TfrmMain::GotoSignature(int index) {
    DisplayModelSplash* m = canvas_ ? canvas_->sdm() : nullptr;
    PDFDoc* doc = m ? m->getDoc() : nullptr;
    if (!doc || index < 0) return 0;
    session_->seals().RefreshSealList(doc, false);
    Annot* annot = session_->seals().SealListAnnot(doc, static_cast<size_t>(index));
    if (!annot) return 0;
    CenterOnAnnot(m, annot);
    return 1;
}

void TfrmMain::CenterOnAnnot(DisplayModelSplash* model, Annot* annotation) {
    if (!model || !annotation) return;
    const int page = annotation->getPageNum();
    const PdfPageInfo* info = model->getPageInfo(page);
    if (!info) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annotation->getRect(&x1, &y1, &x2, &y2);
    double x = (x1 + x2) / 2, y = (y1 + y2) / 2;
    // Into the page's own pixels: the page need not be in sight.
    model->pageToBitmap(page, &x, &y);
    // Measured from the page's displayed extent (with its margins) on the
    // canvas, so that a page after the first is gone to and not the first.
    const double left = info->currentX - DisplayModel::kBorderLeft;
    const double top = info->currentY - DisplayModel::kBorderTop;
    const double width = std::trunc(info->currentWidth + 2 * DisplayModel::kBorderLeft);
    const double height = std::trunc(info->currentHeight + 2 * DisplayModel::kBorderTop);
    const DoubleSize area = model->getDrawArea();
    const double atX = x - info->cropOffsetXPx + DisplayModel::kBorderLeft;
    const double atY = y - info->cropOffsetYPx + DisplayModel::kBorderTop;
    model->scrollXTo(left + screenStart(atX, width, area.width));
    model->scrollYTo(top + screenStart(atY, height, area.height));
    if (TViewCanvas* c = canvasOf(model)) c->repaint();
}

// ---- What the host calls -------------------------------------------------------

std::u16string TfrmMain::GetKeySealNames() {
    return session_->keySealNames();
}

int TfrmMain::GetSignatureCount() {
    return session_->sealCount();
}

bool TfrmMain::SetSignatureParam(const std::u16string& name, const std::u16string& value,
                                 const std::u16string& attributes) {
    return session_->setSealSetting(name, value, attributes);
}

bool TfrmMain::SetPublicParam(const std::u16string& name, const std::u16string& value,
                              const std::u16string& attributes) {
    return session_->setPublicSetting(name, value, attributes);
}

int TfrmMain::ShedCryptoDocument(bool ask) {
    if (!IsOpen()) return 33;
    PDFDoc* doc = session_->state().getDoc();
    std::u16string target;
    if (ask) {
        UiSeam* seam = uiSeamOf(this);
        if (!seam || !seam->saveFileName(CommandCaption(CommandId::SaveAs), pdfFilter(),
                                         std::u16string(), &target))
            return -1;
    }
    // Graying reads each seal again: the list is taken first.
    session_->seals().RefreshSealList(doc, true);
    std::vector<Object*> seals;
    for (const DocumentSealEntry& e : session_->seals().sealList()) seals.push_back(e.annotation);
    bool allGrayed = true;
    for (Object* dict : seals) {
        Annot* annot = doc->getCatalog()->findAnnot(dict);
        if (!annot) {
            allGrayed = false;
            continue;
        }
        session_->seals().DoffSeal(doc, annot, false);
        // Whether it took is what the record says now.
        if (!session_->seals().ReadSealInfo(doc, annot, false) ||
            session_->seals().record().doffSign == 0)
            allGrayed = false;
    }
    // A failed save keeps the grayed document open unsaved; the save has
    // shown why, and the caller hears it failed.
    bool saved = true;
    if (allGrayed && ask) saved = SaveFile(target, std::u16string());
    canvas_->repaint();
    return allGrayed && saved ? 0 : -1;
}

bool TfrmMain::InsertImageByCursor(const std::u16string& name, bool fromWeb) {
    if (!session_->seals().LoadSealImage(name, fromWeb)) return false;
    armPlacement(canvas_, TViewCanvas::kPlacePostil, nullptr);
    return true;
}

// ---- Handwriting -----------------------------------------------------------------

namespace {

TSignature::ScreenRect screenRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The first annotation, over the pages in order, whose field name ("T", a
// text string) is name.
Annot* FindAnnotByName(PDFDoc* doc, std::u16string_view name) {
    Catalog* catalog = doc ? doc->getCatalog() : nullptr;
    for (int p = 1; catalog && p <= catalog->getNumPages(); ++p) {
        Page* page = catalog->getPage(p);
        Annots* list = page ? page->getAnnots() : nullptr;
        for (int a = 0; list && a < list->getNumAnnots(); ++a) {
            Annot* annot = list->getAnnot(a);
            Object* dict = annot ? annot->getDict() : nullptr;
            Object* title = dict && dict->isDict() ? dict->dictGet("T") : nullptr;
            if (title && title->isString() && OutlineItem::decodeTitle(title->getString()) == name)
                return annot;
        }
    }
    return nullptr;
}

// Lets the window work for ms milliseconds.
void pauseFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

void TfrmMain::actSignWriteExecute(QAction& action) {
    action.setChecked(false);
    if (!IsOpen()) return;
    const int result = session_->seals().HandWrite(session_->state().getDoc(), 0, true, nullptr);
    if (result != 0) {
        if (result > 0) ShowMessage(result, true, false);
        return;
    }
    armPlacement(canvas_, TViewCanvas::kPlaceSeal, &action);
}

bool TfrmMain::choosePostilPage(TViewCanvas* c, bool pause, int* page, QRect* rect) {
    DisplayModelSplash* m = c ? c->sdm() : nullptr;
    if (!m) return false;
    if (c->get_ZoomValue() != kActualSizeZoom) {
        UiSeam* seam = uiSeamOf(this);
        if (!seam ||
            seam->messageBox(ResGetText(kTextAskPostilZoom), ResGetText(kTextSealCaption),
                             UiSeam::kButtonsOkCancel, UiSeam::kIconQuestion) != UiSeam::kAnswerOk)
            return false;
    }
    int chosen = m->getCurrentPageNo();
    const PdfPageInfo* next = m->getPageInfo(chosen + 1);
    bool first = true;
    if (next && next->shown && next->visible) {
        UiSeam* seam = uiSeamOf(this);
        first = seam && seam->messageBox(ResFormatText(kTextAskPostilPage, {chosen, chosen + 1}),
                                         ResGetText(kTextSealCaption), UiSeam::kButtonsOkCancel,
                                         UiSeam::kIconQuestion) == UiSeam::kAnswerOk;
        if (!first) ++chosen;
    }
    if (first && pause) pauseFor(kPostilPauseMs);
    const PdfPageInfo* info = m->getPageInfo(chosen);
    if (!info || !info->shown || !info->visible || info->bitmapDx <= 0 || info->bitmapDy <= 0)
        return false;
    *page = chosen;
    *rect = QRect(c->mapToGlobal(QPoint(info->screenX, info->screenY)),
                  QSize(info->bitmapDx, info->bitmapDy));
    return true;
}

void TfrmMain::actSignPostilExecute() {
    if (!IsOpen()) return;
    const bool full = GetFullScreen() && fullCanvas_;
    TViewCanvas* c = full ? fullCanvas_.data() : canvas_;
    DisplayModelSplash* m = c ? c->sdm() : nullptr;
    PDFDoc* doc = session_->state().getDoc();
    if (!m) return;
    QRect target;
    Annot* field = full ? FindAnnotByName(doc, u"Signature2") : nullptr;
    if (field) {
        // Written over the signature field, shown at actual size.
        c->set_ZoomValue(kActualSizeZoom);
        CenterOnAnnot(m, field);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        field->getRect(&x1, &y1, &x2, &y2);
        const DoubleRect r =
            m->rectCvtUserToScreen(field->getPageNum(), {x1, y1, x2 - x1, y2 - y1});
        target = QRect(c->mapToGlobal(QPoint(static_cast<int>(r.x), static_cast<int>(r.y))),
                       QSize(static_cast<int>(r.w), static_cast<int>(r.h)));
    } else {
        int page = 0;
        if (!choosePostilPage(c, false, &page, &target)) return;
    }
    c->waitRefreshen();
    TSignature::ScreenRect rect = screenRect(target);
    const int result = session_->seals().HandWrite(doc, 1, true, &rect);
    if (result == 0) {
        PlaceSealAt(rect.left, rect.top, true);
    } else if (result > 0) {
        ShowMessage(result, true, false);
    }
}

bool TfrmMain::HandWriter(int mode) {
    if (!IsOpen() || !session_->host().EnableHandWriter) return false;
    PDFDoc* doc = session_->state().getDoc();
    int page = 0;
    QRect target;
    if (mode == 1 && !choosePostilPage(canvas_, true, &page, &target)) return false;
    TSignature::ScreenRect rect = screenRect(target);
    const int result =
        session_->seals().HandWrite(doc, mode == 1 ? page : 0, false, mode == 1 ? &rect : nullptr);
    if (result > 0) ShowMessage(result, true, false);
    if (result != 0) return false;
    if (mode == 1) {
        PlaceSealAt(rect.left, rect.top, false);
    } else {
        armPlacement(canvas_, TViewCanvas::kPlacePostil, nullptr);
    }
    return true;
}

void TfrmMain::CancelSignature() {
    if (HandwritingComponent* pen = session_->seals().handwriter()) pen->Cancel();
}

}  // namespace quillon
