#pragma once
// What a document session tells those who show it or speak for it: the
// window that shows the document, the control shell that tells its host.
// Every call comes on the user-interface thread (a repaint request may come
// from the render thread: see repaintRequested), inside the operation that
// causes it; an observer may call back into the session before it returns.
//
// Each notice has a default that does nothing, so an observer takes only
// what it needs. The questions a view answers (its scroll bars, its zoom)
// are asked of the session's view alone (DocumentSession::setView).

#include <string>
#include <vector>

#include "core/pdf/TPDFViewer.h"
#include "core/settings/WideFormat.h"

namespace quillon {

class SessionObserver {
  public:
    // ---- The document --------------------------------------------------------
    // A document opened (title: its file name, or "Stream"); it closed.
    virtual void documentOpened(const std::u16string& title) { (void)title; }
    virtual void documentClosed() {}
    // Its modification count rose from 0 (true) or was reset by a save
    // (false); the commands that depend on it may change.
    virtual void documentChanged(bool modified) { (void)modified; }
    // The content of a page changed (its views draw it again themselves).
    virtual void pageContentChanged(int page) { (void)page; }

    // ---- Seals (0-based places in the document's seal list) -----------------
    virtual void sealAdded(int index) { (void)index; }
    virtual void sealDeleted(int index) { (void)index; }
    // A seal's state changed; valid as the seal's record now says.
    virtual void sealChanged(int index, bool valid) {
        (void)index;
        (void)valid;
    }

    // ---- Reports ---------------------------------------------------------------
    // A language text reported: kept as the status, shown in a box when show
    // is set (and the observer lets boxes show, or force is set).
    virtual void statusReported(int textId, bool show, bool force) {
        (void)textId;
        (void)show;
        (void)force;
    }
    // Progress of a long operation; position and maximum both 0 or below
    // end it. args: the text's arguments.
    virtual void progressReported(int textId, int pos, int max,
                                  const std::vector<ResFormatArg>& args) {
        (void)textId;
        (void)pos;
        (void)max;
        (void)args;
    }
    // The engine failed with one of PDFDoc's error codes.
    virtual void engineErrorReported(int errorCode) { (void)errorCode; }

    // ---- The views (the session's view alone hears these) -------------------
    virtual void viewPageChanged(int currentPage, int pageCount) {
        (void)currentPage;
        (void)pageCount;
    }
    virtual void viewZoomChanged(double zoom) { (void)zoom; }
    virtual void viewDisplayModeChanged(int displayMode) { (void)displayMode; }
    // deferred: gathered by the view's paint timer; may come from the render
    // thread.
    virtual void repaintRequested(bool deferred) { (void)deferred; }
    virtual int setScrollRange(const ScrollInfo* info, int bar) {
        (void)info;
        (void)bar;
        return 0;
    }
    virtual int getScrollRange(ScrollInfo* info, int bar) {
        (void)info;
        (void)bar;
        return 0;
    }
    // The scale the pages are drawn at ((zoom - 30) x 0.01); 1 without a view.
    virtual double viewZoomFactor() { return 1.0; }
    virtual void clipboardCopied() {}

  protected:
    SessionObserver() = default;
    ~SessionObserver() = default;
    SessionObserver(const SessionObserver&) = default;
    SessionObserver& operator=(const SessionObserver&) = default;
};

}  // namespace quillon
