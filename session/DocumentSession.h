#pragma once
// DocumentSession: what one open document needs, and every operation on it
// that the window, the control shell and the tool share, so that an opening,
// a save or a seal's verdict is the same whoever asks.
//
// It owns, and makes in this order, the message packet of the document
// server, the seal object, the document state (WindowInfo: the document, its
// views and their render thread) and the accessory document of image pages;
// it keeps the host's fields and the download settings. It is the engine's
// viewer (TPDFViewer): what the engine and the seal object report reaches
// the session's observers (SessionObserver), and what a view is asked goes
// to the session's view. It shows nothing itself and asks nobody: whoever
// shows it (the window) answers the seal object's dialogs through the
// presenter it hands over, and the password prompt through setPasswordPrompt.
//
// Operations answer values or errors; a failure is also reported as a
// status text (statusReported, with show set), which the window shows and
// the host reads, as the engine's errors are (engineErrorReported).
// User-interface thread only, as the document state is.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/AuthPrompt.h"
#include "core/pdf/TPDFViewer.h"
#include "document/WindowInfo.h"
#include "platform/HttpClient.h"
#include "platform/sealkit/SealComponentFactory.h"
#include "seals/verify/SealVerdict.h"
#include "session/HostFields.h"
#include "session/SessionObserver.h"

namespace quillon {

class CDBpacket;
class Clipboard;
class PDFDoc;
class PdfEngine;
class RenderingEngine;
class SealPresenter;
class SealPrintHost;
class TSignature;
class VirtualMemStream;
struct SealVerifyOptions;

// What a session is made with: the parts only its maker can give.
struct SessionParts {
    // Draws and reads the documents it opens; null: they open, nothing is
    // drawn, and a file whose cross-reference data is compressed reads as
    // the core alone reads it.
    RenderingEngine* engine = nullptr;
    // Makes the views of the canvases that show it; empty: no views.
    WindowInfo::ViewFactory viewFactory;
    // The seal components; null: the software seal kit.
    std::shared_ptr<SealComponentFactory> sealKit;
    // Whether an opening reads the document's seals at once, checking each
    // and marking those that no longer hold as the window shows them; a
    // session that only reports on them (the tool's listings and checks)
    // leaves the document as it was read.
    bool readSealsOnOpen = true;
};

class DocumentSession final : private TPDFViewer {
  public:
    // Text numbers of the session's own refusals and reports: no such file,
    // nothing to save, no right to save, saved, the download folder cannot
    // be made, the download's progress; the document
    // server's refusals (nothing to send, no save right, no record, the
    // written file is empty, larger than MaxFileSize).
    static constexpr int kTextNoFile = 180;
    static constexpr int kTextSaveNoDoc = 182;
    static constexpr int kTextSaveRight = 183;
    static constexpr int kTextSaved = 184;
    static constexpr int kTextDownloadFolder = 192;
    static constexpr int kTextDownloading = 197;
    static constexpr int kTextServerNoDoc = 185;
    static constexpr int kTextServerSaveRight = 186;
    static constexpr int kTextServerNoRecord = 187;
    static constexpr int kTextServerWriteFailed = 188;
    static constexpr int kTextServerTooLarge = 189;
    // The text of an engine error code without a text of its own.
    static constexpr int kTextGeneralError = 171;

    explicit DocumentSession(SessionParts parts = {});
    ~DocumentSession();
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    // ---- Who hears it --------------------------------------------------------
    // Observers hear every notice in the order they were added; removing one
    // during a notice is allowed. The view (one of them, or null) alone hears
    // the views' notices and answers their questions.
    void addObserver(SessionObserver* observer);
    void removeObserver(SessionObserver* observer);
    void setView(SessionObserver* view) { view_ = view; }
    // The session as the engine's viewer, for the parts that report to one.
    TPDFViewer* viewer() { return this; }
    // Asks for a document's password (empty: the process-wide prompt).
    void setPasswordPrompt(AuthPrompt prompt);
    void setClipboard(Clipboard* clipboard);
    // The seal object's dialogs and print process, from whoever shows the
    // session (not owned; null: scripted answers, no printing).
    void setSealPresenter(SealPresenter* presenter);
    void setSealPrintHost(SealPrintHost* host);

    // ---- What it holds ---------------------------------------------------------
    WindowInfo& state() { return *win_; }
    const WindowInfo& state() const { return *win_; }
    TSignature& seals() { return *signature_; }
    CDBpacket& packet() { return *packet_; }
    HostFields& host() { return host_; }
    const HostFields& host() const { return host_; }
    // The open document; null when none.
    PDFDoc* document() const;
    bool isOpen() const;
    // True while the open document holds edits no save has written.
    bool hasUnsavedEdits() const;
    // Time limits and size cap of downloads, from the settings store when
    // the session is made.
    HttpOptions downloadOptions;

    // ---- Opening, saving and closing (SessionFile.cc) -------------------------
    // Each opening loads the new document first and switches to it only once
    // it has loaded: a missing or bad file, or a cancelled password, keeps
    // the open document. True when the new document is open.
    bool openFile(const std::u16string& fileName, const std::u16string& password);
    // A whole PDF file in memory (one reference is taken).
    bool openStream(VirtualMemStream* stream);
    // A document its caller has opened (its engine, taken over), in place
    // of the open one; false for none.
    bool adopt(std::unique_ptr<PdfEngine> engine);
    // Downloads the address into a private temporary file, opens it and
    // removes the copy again; the document then has no file of its own.
    bool openUrl(const std::string& url);
    // Fetches an http or https address into *localName (UTF-8; a new
    // private temporary name when empty). Only a whole answer replaces the
    // file; a failure leaves it as it was and reports why.
    bool download(const std::string& url, std::string* localName);
    // True when no document is open afterwards. Nothing is saved.
    bool close();
    // Writes the open document to fileName (WindowInfo::saveAs); with a
    // password the file is written encrypted with it and the document keeps
    // that password for its later saves. Needs the host's save right and the
    // document's permission. True when the file was written; the document is
    // that file afterwards.
    bool saveFile(const std::u16string& fileName, const std::u16string& password);
    // The open document's file name; empty when nothing is open or it has
    // none. Setting it names the file a later save writes.
    std::u16string fileName() const;
    void setFileName(const std::u16string& name);
    // The text of every page, in the system code page's reading; empty
    // without a document.
    std::u16string contentText() const;

    // ---- The document server (SessionServer.cc) -------------------------------
    // Posts the packet; a failure reports the packet's status text. True
    // when the server answered with a packet without an error.
    bool sendPacket();
    // "LOADFILE": opens the document the server returns for RecordID and
    // names it FileName. True when the exchange succeeded and either nothing
    // came back (the open document stays) or what came back opened.
    bool webOpen();
    // "SAVEFILE" / "SAVEACCESSORY": sends the open (accessory) document with
    // all its edits, FileName becoming RecordID when empty. Refused, with
    // nothing sent, without a document (185), the save right (186, the open
    // document only), RecordID (187), when the document cannot be written or
    // reads back empty (188) and when it is larger than MaxFileSize KB (189).
    bool webSave();
    bool webSaveAccessory();
    // The packet's "EXTPARAM" field, widened.
    std::u16string extParam() const;

    // ---- Seals (SessionSeals.cc) ----------------------------------------------
    // The verdict of every seal of the open document: the one check every
    // surface shows. Empty without a document.
    std::vector<SealVerdict> verifySeals(const SealVerifyOptions& options);
    // The seal list a host reads (TSignature::SealListXml: every seal for
    // index -1, else seal-list entry index), each seal's SignatureResult
    // from that verdict (checked with options; null: the settings' trust
    // store). The XML declaration alone without a document.
    std::string sealListXml(int index, const SealVerifyOptions* options = nullptr);
    // The seal the seal object has prepared (ChooseSeal, PrepareSeal) placed
    // on page with its anchor (0 its middle; TSignature::PlaceSeal) at the
    // page-space point (x, y), or the postil picture centred there; 0, -1 or
    // a text number as the seal object answers. 33 without a document.
    int placeSeal(int page, double x, double y, int anchor = 0);
    int placePostil(int page, double x, double y);
    // The number of seals after a refresh of the seal list; 0 without a
    // document.
    int sealCount();
    // The names of the key's seals joined with ";" (an item holding a blank,
    // a double quote or ";" quoted); empty without a key.
    std::u16string keySealNames();
    // Stores a seal setting (the seal object reads its options again) or a
    // public one, then the attribute items of attributes (each introduced
    // by the character 0x14: name="value"); true when the value was stored.
    bool setSealSetting(const std::u16string& name, const std::u16string& value,
                        const std::u16string& attributes);
    bool setPublicSetting(const std::u16string& name, const std::u16string& value,
                          const std::u16string& attributes);

    // ---- Page editing (SessionPages.cc) ---------------------------------------
    // Each edits the open document (left unsaved) and answers 0 without one.
    // Pages first..last (the smaller and larger of the two; below 1 the
    // first, beyond the file's pages the last) of a PDF file inserted before
    // page position. The count imported; -1 when the file has fewer pages
    // than first; 0 when it cannot be opened or nothing was imported.
    int importPages(const std::u16string& fileName, int position, int last, int first);
    // Pages first..last of doc (the open document or the accessory one)
    // deleted, the same bounds applying; pages carrying a seal and the last
    // page stay. The count deleted.
    int deletePages(PDFDoc* doc, int first, int last);
    // Pictures appended as pages to the accessory document (made from the
    // blank document when there is none): with mapping, every JPEG of the
    // host's image list in the shared-memory block name; else the picture
    // file name (.GIF, .JPG or .BMP, in any case). zoom in percent (0 is
    // 100). 1 when the last picture was added; an accessory document made
    // by this call goes again when nothing was.
    int importImagePage(const std::u16string& name, int zoom, bool mapping);
    // One JPEG file's bytes as a page of doc at position. 1 when added.
    int appendImagePage(PDFDoc* doc, std::string_view jpeg, int zoom, int position);
    // The accessory document; null until importImagePage made it.
    PDFDoc* accessoryDocument() const { return accessoryDoc_.get(); }
    // A line of text (8-bit, the system code page) on pages first..last,
    // over the content or (back) under it; x, y -1: centred.
    int addWatermark(int first, int last, const std::string& text, int opacity, int fontSize,
                     int angle, bool back, int x, int y);
    // The picture file imageName drawn in the rectangle on pages
    // first..last, its resource named procSetName.
    int insertImage(int first, int last, const std::u16string& imageName, double x, double y,
                    double width, double height, const char* procSetName);
    // The pages of list (ParsePageList) that exist made readable or not, and
    // text (8-bit) what the views show in place of a page that is not. 1.
    int enablePages(std::string_view list, bool readable, const std::string& text);
    // The first widget of the form field name takes value; its annotation
    // becomes static content ("WContent"). 1 when set.
    int importFieldValue(const std::u16string& name, const std::u16string& value);
    // The value of the field's first widget; empty when there is none.
    std::u16string exportFieldValue(const std::u16string& name);
    // Every page of the open document in gray; the engine's result.
    int grayDocument();

  private:
    // TPDFViewer: the engine's and the seal object's reports, passed on.
    void PageChanged(int currentPage, int pageCount) override;
    void ZoomChanged(double zoom) override;
    void DisplayModeChanged(int displayMode) override;
    void RequestRepaint(bool deferred) override;
    int SetScrollRange(const ScrollInfo* info, int bar) override;
    int GetScrollRange(ScrollInfo* info, int bar) override;
    void PageContentChanged(int pageNumber) override;
    int DocumentOpened(const char16_t* title) override;
    void DocumentClosed(int zero) override;
    void ShowEngineError(int errorCode) override;
    int ShowMessage(int textId, bool show, bool force) override;
    void* GetInstance() override { return nullptr; }
    void ClipboardCopied() override;
    int ShowProgress(int textId, int pos, int max, int hasArgs, ...) override;
    void RefreshActions(bool modified) override;
    void BeginBusy() override;
    void EndBusy() override;
    WindowInfo* GetWindowInfo() override { return win_.get(); }
    double GetZoomFactor() override;

    // Every observer, in order, given to each (one added or removed during
    // the round is or is not called, never called twice).
    template <typename Notice>
    void tell(Notice notice);
    // The document changed in a way that may change the commands.
    void changed();
    // A failure reported as a text the window shows and the host reads.
    bool refuse(int textId);
    // The packet's extra parameters, taken afresh from the open document's
    // catalog ("ExtParam1", "ExtParam2").
    void takeExtParams();
    // After a save: the seal list read again and every seal judged for the
    // document as written (marks that follow are no edit of the person's).
    void rejudgeSeals();
    // The fields of a document exchange, and sending doc written to a
    // private temporary file, with its refusals.
    void setExchangeFields(const char* option);
    bool exchangeFailed(const char* what);
    bool sendDocument(const char* option, PDFDoc* doc, bool open);
    int appendImageStream(PDFDoc* doc, class Object* image, int zoom, int position);

    const bool readSealsOnOpen_;
    std::vector<SessionObserver*> observers_;
    SessionObserver* view_ = nullptr;
    HostFields host_;
    std::unique_ptr<CDBpacket> packet_;
    std::unique_ptr<TSignature> signature_;
    std::unique_ptr<WindowInfo> win_;
    // The accessory document the image-page import makes; none until then.
    std::unique_ptr<PDFDoc> accessoryDoc_;
};

}  // namespace quillon
