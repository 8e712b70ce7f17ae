// DocumentSession: its parts, its observers, and the engine's reports passed
// on to them.

#include "session/DocumentSession.h"

#include <algorithm>
#include <cstdarg>
#include <unordered_map>

#include "core/base/GString.h"
#include "core/base/Mutex.h"
#include "core/net/CDBpacket.h"
#include "core/net/HttpSettings.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/PdfEngine.h"
#include "document/TRenderThread.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "seals/verify/SealVerifier.h"

namespace quillon {

namespace {

// The progress texts that take arguments, and how many integers each reads.
// A caller's argument list says only that arguments follow, never how many:
// a text not listed here is shown as written and nothing is read.
struct ProgressFormat {
    int text;
    int integers;
};
constexpr ProgressFormat kProgressFormats[] = {
    {WindowInfo::kTextPrintProgress, 3},  // copy, page within the copy, pages a copy
};

int integersOf(int textId) {
    for (const ProgressFormat& f : kProgressFormats)
        if (f.text == textId) return f.integers;
    return 0;
}

}  // namespace

DocumentSession::DocumentSession(SessionParts parts)
    : downloadOptions(httpOptionsFromSettings()), readSealsOnOpen_(parts.readSealsOnOpen) {
    packet_ = std::make_unique<CDBpacket>();
    // The transport's own failures are reported in the language of the texts.
    packet_->TextLookup = [](int number) { return ResGetText(number); };
    // The seal object comes right after the packet, whose server address it
    // sets from the settings.
    signature_ = std::make_unique<TSignature>(viewer(), packet_.get(), std::move(parts.sealKit));
    signature_->SetOnSealAdded([this](int index) { tell([&](auto* o) { o->sealAdded(index); }); });
    signature_->SetOnSealDeleted(
        [this](int index) { tell([&](auto* o) { o->sealDeleted(index); }); });
    signature_->SetOnSealModified([this](int index, int valid) {
        tell([&](auto* o) { o->sealChanged(index, valid != 0); });
    });
    // The marks reading the seals leaves, and the seal-changed event with
    // them, follow the verdict every surface shows. A seal the check could
    // compare with no revision of the file (one placed since the last save,
    // or in a file written whole since) is left to its stored fingerprints,
    // which are all that was checked of it: a seal just placed is not struck
    // through for not being in the file yet.
    signature_->SetSealJudge([this](PDFDoc* doc) {
        return sealHoldsByObject(quillon::verifySeals(doc, *signature_, {}), false);
    });
    // Made once every member it reports to exists: it reports at once.
    win_ = std::make_unique<WindowInfo>(viewer());
    win_->setViewFactory(std::move(parts.viewFactory));
    win_->setRenderingEngine(parts.engine);
}

DocumentSession::~DocumentSession() {
    // The document state ends its render thread first; the seal object
    // reports to the session and uses the packet: it goes before the packet.
    observers_.clear();
    view_ = nullptr;
    win_.reset();
    signature_.reset();
    packet_.reset();
    accessoryDoc_.reset();
}

void DocumentSession::addObserver(SessionObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DocumentSession::removeObserver(SessionObserver* observer) {
    std::replace(observers_.begin(), observers_.end(), observer,
                 static_cast<SessionObserver*>(nullptr));
    if (view_ == observer) view_ = nullptr;
}

template <typename Notice>
void DocumentSession::tell(Notice notice) {
    // By index: an observer may add or remove observers while it is told.
    for (size_t i = 0; i < observers_.size(); ++i)
        if (SessionObserver* o = observers_[i]) notice(o);
    std::erase(observers_, nullptr);
}

void DocumentSession::setPasswordPrompt(AuthPrompt prompt) {
    win_->setPasswordPrompt(std::move(prompt));
}

void DocumentSession::setClipboard(Clipboard* clipboard) {
    win_->setClipboard(clipboard);
}

void DocumentSession::setSealPresenter(SealPresenter* presenter) {
    signature_->SetPresenter(presenter);
}

void DocumentSession::setSealPrintHost(SealPrintHost* host) {
    signature_->SetPrintHost(host);
}

PDFDoc* DocumentSession::document() const {
    return win_ ? win_->getDoc() : nullptr;
}

bool DocumentSession::isOpen() const {
    return win_ && win_->hasDocument();
}

bool DocumentSession::hasUnsavedEdits() const {
    // The marks reading the seals leaves are no edit of the person's.
    return isOpen() && win_->getModCount() != 0 && !signature_->Unedited(document());
}

void DocumentSession::changed() {
    const bool modified = hasUnsavedEdits();
    tell([&](auto* o) { o->documentChanged(modified); });
}

bool DocumentSession::refuse(int textId) {
    ShowMessage(textId, true, false);
    return false;
}

// ---- TPDFViewer ----------------------------------------------------------------

void DocumentSession::PageChanged(int currentPage, int pageCount) {
    if (view_) view_->viewPageChanged(currentPage, pageCount);
}

void DocumentSession::ZoomChanged(double zoom) {
    if (view_) view_->viewZoomChanged(zoom);
}

void DocumentSession::DisplayModeChanged(int displayMode) {
    if (view_) view_->viewDisplayModeChanged(displayMode);
}

void DocumentSession::RequestRepaint(bool deferred) {
    // May come from the render thread: only the view hears it, and it hands
    // a request from another thread to its own.
    if (SessionObserver* v = view_) v->repaintRequested(deferred);
}

int DocumentSession::SetScrollRange(const ScrollInfo* info, int bar) {
    return view_ ? view_->setScrollRange(info, bar) : 0;
}

int DocumentSession::GetScrollRange(ScrollInfo* info, int bar) {
    return view_ ? view_->getScrollRange(info, bar) : 0;
}

void DocumentSession::PageContentChanged(int pageNumber) {
    tell([&](auto* o) { o->pageContentChanged(pageNumber); });
}

int DocumentSession::DocumentOpened(const char16_t* title) {
    // Before anyone hears of the document, so that the host reads this
    // document's extra parameters and not the last one's.
    takeExtParams();
    // The seal list is read for this document next, so that the seal count
    // and the seal commands see its seals, and the pages are drawn as the
    // check of its seals left them.
    if (readSealsOnOpen_) signature_->RefreshSealList(document(), true);
    const std::u16string name = title ? title : u"";
    tell([&](auto* o) { o->documentOpened(name); });
    return 0;
}

void DocumentSession::DocumentClosed(int) {
    tell([](auto* o) { o->documentClosed(); });
}

void DocumentSession::ShowEngineError(int errorCode) {
    tell([&](auto* o) { o->engineErrorReported(errorCode); });
}

int DocumentSession::ShowMessage(int textId, bool show, bool force) {
    // A number without a text reports nothing.
    if (ResGetText(textId).empty()) return 1;
    tell([&](auto* o) { o->statusReported(textId, show, force); });
    return 0;
}

void DocumentSession::ClipboardCopied() {
    if (view_) view_->clipboardCopied();
}

int DocumentSession::ShowProgress(int textId, int pos, int max, int hasArgs, ...) {
    std::vector<ResFormatArg> args;
    if (hasArgs != 0) {
        va_list list;
        va_start(list, hasArgs);
        for (int k = integersOf(textId); k > 0; --k) args.emplace_back(va_arg(list, int));
        va_end(list);
    }
    tell([&](auto* o) { o->progressReported(textId, pos, max, args); });
    return 0;
}

void DocumentSession::RefreshActions(bool modified) {
    tell([&](auto* o) { o->documentChanged(modified); });
}

void DocumentSession::BeginBusy() {
    if (TRenderThread* t = win_ ? win_->getRenderThread() : nullptr) t->beginBusy();
}

void DocumentSession::EndBusy() {
    if (TRenderThread* t = win_ ? win_->getRenderThread() : nullptr) t->endBusy();
}

double DocumentSession::GetZoomFactor() {
    return view_ ? view_->viewZoomFactor() : 1.0;
}

// ---- The packet's extra parameters ---------------------------------------------

void DocumentSession::takeExtParams() {
    packet_->ExtParam1.clear();
    packet_->ExtParam2.clear();
    PDFDoc* doc = document();
    Catalog* catalog = doc ? doc->getCatalog() : nullptr;
    Object* root = catalog ? catalog->getDict() : nullptr;
    if (!root || !root->isDict()) return;
    // The render thread may be reading the document meanwhile.
    const LockIfAny<XRef> hold(doc->getXRef());
    auto take = [root](const char* key, std::u16string* out) {
        ObjSlot value;
        root->dictGet(key, value.out());
        // The entry's bytes are text in the system code page.
        if (const GString* text = value->isString() ? value->getString() : nullptr)
            *out = AnsiToWide(
                std::string_view(text->getCString(), static_cast<size_t>(text->getLength())));
    };
    take("ExtParam1", &packet_->ExtParam1);
    take("ExtParam2", &packet_->ExtParam2);
}

}  // namespace quillon
