#pragma once
// TfrmMain: the whole user interface of one control, an embeddable widget.
// It holds the bars (the menu bar, the standard, seal and host tool bars), the
// panes area, the page area with the main page canvas and its own scroll bars,
// the status bar, the popup menus, the fields the host reads and writes, and
// the actions, whose state it keeps in step with the document and the host.
// It is the view of one document session (DocumentSession), which it makes
// and owns: the session holds the document, its packet, its seal object and
// the host's fields, and does every operation on them; the window shows what
// the session tells it (SessionObserver: page, zoom and scroll changes,
// repaints, status texts, engine errors, progress) and asks the person what
// the operations need (dialogs, the password box, the seal object's dialogs
// through its presenter). What the host hears goes to one ControlEvents
// interface.
//
// User-interface thread only, but for RequestRepaint, which the render thread
// calls too.

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/WideFormat.h"
#include "platform/HttpClient.h"
#include "platform/PrintKeyBlock.h"
#include "platform/gfx/SystemClipboard.h"
#include "session/DocumentSession.h"
#include "session/SessionObserver.h"
#include "ui/actions/CommandRegistry.h"
#include "ui/actions/MainActions.h"
#include "ui/canvas/uCanvas.h"
#include "ui/dialogs/fScheduleWnd.h"
#include "ui/seam/MessageChannel.h"
#include "ui/seam/ThreadMailbox.h"
#include "ui/window/ControlEvents.h"
#include "ui/window/HostView.h"

class QAction;
class QColor;
class QIcon;
class QRect;
class QCursor;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSplitter;
class QTabBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillon {

struct BarLayout;
class Annot;
class BookmarkTreeView;
class CDBpacket;
class Object;
class DisplayModelSplash;
class PDFDoc;
class PaintTimer;
class QtSealPresenter;
class QtUiSeam;
class SealPrinting;
class TemplateHashCache;
struct TemplateSource;
class TSignature;
class VirtualMemStream;
class WindowInfo;

class TfrmMain final : public QWidget, public SessionObserver, public HostView {
    Q_OBJECT

  public:
    // Text numbers: a document opened; the general error for an engine code
    // without a text of its own; the captions of the three tool bars and of
    // the signature tab.
    static constexpr int kTextOpened = 168;
    static constexpr int kTextGeneralError = 171;
    static constexpr int kTextBarTools = 161;
    static constexpr int kTextBarSigns = 162;
    static constexpr int kTextBarCustom = 163;
    static constexpr int kTextTabDigital = 146;
    // The full-size command's captions: going into full size, and back.
    static constexpr int kTextFullSize = 466;
    static constexpr int kTextFullSizeBack = 467;
    // What stands on a page that cannot be read (shown or printed), and on
    // one whose render failed.
    static constexpr int kTextUnreadablePage = 486;
    static constexpr int kTextPageDrawFailed = 487;
    // The side pane's width: at least this, and at most half the window.
    static constexpr int kMinSideWidth = 20;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    bool IsOpen() const;
    TViewCanvas* FirstCanvas() const { return canvas_; }
    MainActions& actions() { return *actions_; }
    MessageChannel& messages() { return messages_; }
    // Asks through the desktop's own boxes, file dialogs and password box,
    // each owned by this window and modal to it, from now on; until then
    // the window asks through the process's seam (a test's scripted one).
    void UseDesktopDialogs();
    PaintTimer* paintTimer() const { return tmrPaint_; }
    QScrollBar* horizontalBar() const { return scrHScroll_; }
    QScrollBar* verticalBar() const { return scrVScroll_; }
    bool GetSaveStatus() const;
    bool GetPrintStatus() const;
    bool GetCopyStatus() const;
    std::u16string GetErrorString(int code) const;
    // What UpdateActions applies: the window's document, the host's rights
    // and the canvas's search state.
    ActionContext actionContext() const;
    // Every command of the window, one row each: its action's name, design
    // caption, shortcut, texts, the rule that enables and shows it and what
    // it runs. Each group of commands registers its rows from a file of its
    // own (FileCommands.cc, ViewCommands.cc, ...); the bars and menus list
    // them by name (BarLayout).
    static const CommandRegistry<TfrmMain>& commands();

    // Fields behind the host's properties.
    bool AlterUser() const override { return messages_.alterUser(); }
    void SetAlterUser(bool on) override { messages_.setAlterUser(on); }
    const std::u16string& Status() const override { return messages_.status(); }
    bool PrintRight() const override { return host().PrintRight; }
    void SetPrintRight(bool on) override;
    bool SaveRight() const override { return host().SaveRight; }
    void SetSaveRight(bool on) override;
    // Print-screen blocking (fMainWndPrintScreen.cc): the state the host or
    // the options dialog asked for, kept whether or not the block is in
    // force. Blocking holds the Print key on an X11 display, handed over
    // between controls; where it is not in force (no X11 display, or
    // another program holds the key) the host hears so through OnStatus,
    // once for each time it comes to that.
    bool PrintScreenBlocked() const override { return printScreenBlocked_; }
    void SetPrintScreenBlocked(bool on) override;
    // True while the open document holds edits that no save has written:
    // the host asks this before it lets the window go.
    bool HasUnsavedEdits() const;

    // ---- The host (the control shell) -------------------------------------
    // Where the host's events go; null: nobody listens. Not owned: the
    // control shell sets it after construction and clears it before it
    // lets the window go. Once the window's destructor has begun, nothing
    // is raised any more.
    void SetEvents(ControlEvents* events) { events_ = events; }
    ControlEvents* events() const { return events_; }
    // The document session the window shows, for the window's whole life.
    DocumentSession& session() { return *session_; }
    const DocumentSession& session() const { return *session_; }
    // The rights are set through SetPrintRight and SetSaveRight, which
    // refresh the actions.
    HostFields& host() { return session_->host(); }
    const HostFields& host() const { return session_->host(); }
    // The message packet of every exchange with the document server.
    CDBpacket& GetPacket() { return session_->packet(); }
    // The seal object, for the window's whole life.
    TSignature* GetSignature() const { return &session_->seals(); }
    // The about box, modal.
    void ShowAbout() override;
    // A command run as a click runs it (nothing while it is disabled).
    void RunCommand(CommandId command) override;
    std::u16string CommandCaption(CommandId command) const override;

    // ---- The document server (the session's exchanges) --------------------
    // The free user message, which carries a text from outside.
    static constexpr int kTextUserMessage = 1123000;
    bool SendPacket() { return session_->sendPacket(); }
    bool WebOpen() { return session_->webOpen(); }
    bool WebSave() { return session_->webSave(); }
    bool WebSaveAccessory() { return session_->webSaveAccessory(); }
    std::u16string GetExtParam() const { return session_->extParam(); }

    // ---- Opening, saving and closing (fMainWndFile.cc) --------------------
    // Text numbers: opening cancelled, nothing to save as, the question
    // about unsaved edits (the operations' own: DocumentSession).
    static constexpr int kTextOpenCancelled = 179;
    static constexpr int kTextSaveAsNoDoc = 181;
    static constexpr int kTextAskSaveEdits = 190;
    // The password box's prompts: the document's password, its permissions
    // password.
    static constexpr int kTextPasswordPrompt = 193;
    static constexpr int kTextOwnerPasswordPrompt = 194;
    // Each opening loads the new document first and switches to it only once
    // it has loaded: a missing or bad file, or a cancelled password, keeps
    // the open document. True when a document is open afterwards.
    bool OpenLocalDialog() override;
    bool OpenFile(const std::u16string& fileName, const std::u16string& password);
    // A whole PDF file in memory (one reference is taken).
    bool OpenStream(VirtualMemStream* stream);
    // Downloads the address into a private temporary file, opens it and
    // removes the copy again; the document then has no file of its own, so
    // Save asks for a name.
    bool OpenUrl(const std::string& url);
    // True when no document is open afterwards. Nothing is saved or asked.
    bool CloseDocument();
    bool SaveAsDialog() override;
    // Writes the open document to fileName; with a password the file is
    // written encrypted with it, and the document keeps that password for
    // its later saves. True when the file was written.
    bool SaveFile(const std::u16string& fileName, const std::u16string& password);
    // Over the document's own file when it has one that exists, else as
    // SaveAsDialog.
    bool SaveLocal();
    // Fetches an http or https address into localName (UTF-8; a new private
    // temporary name when empty, returned). The bytes go to a temporary file
    // beside the target that replaces it only when the whole answer arrived;
    // a failed download leaves the target as it was and shows its error.
    bool DownloadFile(const std::string& url, std::string* localName);
    // The open document's file name; empty when nothing is open or it has
    // none.
    std::u16string GetLocalFileName() const;
    void SetDocFileName(const std::u16string& name);
    // The text of every page; empty when nothing is open.
    std::u16string GetContentText() const;
    // Asks whether unsaved edits of the open document are to be saved
    // first; true when the person saved them or let them go, false when
    // the person cancelled (or the save failed).
    bool QuerySaveEdits();
    // Time limits and size cap of downloads (the session's).
    HttpOptions& DownloadOptions() { return session_->downloadOptions; }

    // Bars and panes the host shows or hides, and their getters.
    void SetShowTools(bool on) override;
    void SetShowMenus(bool on) override;
    void SetShowState(bool on) override;
    void SetShowSides(bool on) override;
    void SetShowMarks(bool on) override;
    void SetShowSigns(bool on) override;
    bool ShowTools() const override;
    bool ShowMenus() const override;
    bool ShowState() const override;
    bool ShowSides() const override;
    bool ShowMarks() const override;
    bool ShowSigns() const override;
    void SetSideWidth(int width) override;
    int SideWidth() const override;

    // ---- Host menus, host tools and full size (fMainWndHostMenus.cc) ------
    // The host's own menu items and tool buttons, named by id texts. A click
    // tells the host the id as a number (-1 when the id is no number an int
    // holds) and the item's caption: OnMenuClick for a menu item and for a
    // tool button that mirrors one, OnToolsClick for the other tool buttons.
    // Their widgets carry object names scripts and tests find them by: a
    // menu-bar entry's button and each menu item "HostMenu<id>", the popup
    // of a menu-bar entry or submenu "HostPopup<id>", a tool button and its
    // action "HostTool<id>".
    //
    // AppendMenu: an id of digits adds an item (caption "-": a separator) to
    // the menu that takes items now, at first the File menu; digits and ">"
    // add an item that opens a submenu, which takes the next items; an id
    // ending in "<" hands them back to the menu above (at a menu's top:
    // nothing). Any other id is a new menu-bar entry showing the id, right
    // after the File menu, whose popup takes the next items. An item whose
    // id is there already, and an empty id or caption, add nothing. With
    // EvevtTeam set, every item but separators and submenus also gets a
    // tool button, with the picture the id's number names.
    void AppendMenu(std::u16string_view id, std::u16string_view caption) override;
    // A tool button (caption "-": a separator) on the host's tool bar, which
    // is shown from then on. image: which of the kHostToolImages pictures
    // it shows, the first for an index out of range. fromMenu: it mirrors a
    // menu item and clicks as one.
    void AppendTools(std::u16string_view id, std::u16string_view caption, bool fromMenu,
                     int image) override;
    // Enables or disables the host's menu items (with their tool buttons)
    // and the host's tool buttons that a ";"-separated list of ids names;
    // ids not there are skipped.
    void EnableUserMenus(std::u16string_view list, bool enabled) override;
    void EnableUserTools(std::u16string_view list, bool enabled) override;
    // The pictures of host tool buttons: small drawn squares, one colour
    // each (the window's own bars show captions, without pictures).
    static constexpr int kHostToolImages = 8;
    static QIcon hostToolImage(int index);
    // Full size: the window alone in a maximised top-level window of its own
    // ("frmFullSize"; closing it switches back), and back into the widget
    // and the place it came from. Each switch tells the host OnMenuClick
    // (-1, ...) before and after; asking for the state it is in does
    // nothing.
    void SetFullSize(bool on) override;
    QWidget* fullSizeForm() const { return fullSizeForm_; }
    // The colour the side tab set is painted with.
    QColor SideColor() const override;

  private:
    struct HostItem {
        std::u16string id;
        QAction* action = nullptr;  // owned by its menu or bar
        bool fromMenu = false;      // a tool button mirroring a menu item
    };
    static const HostItem* findHostItem(const std::vector<HostItem>& items, std::u16string_view id);
    QMenu* menuParent();
    // What a click on a host item tells the host: the id it is registered
    // under in items, and its caption.
    void hostItemClicked(QAction* item, const std::vector<HostItem>& items, bool menuEvent);
    void fullSizeStep(const char16_t* caption);
    void enterFullSize();
    void leaveFullSize();
    std::vector<HostItem> hostMenuItems_;
    std::vector<HostItem> hostToolItems_;
    // The menu the next host menu item goes into; the File menu when null.
    QPointer<QMenu> menuParent_;
    QPointer<QWidget> fullSizeForm_;
    // Where full size returns the window: its parent, flags, place in the
    // parent's layout and whether it was hidden.
    QPointer<QWidget> savedParent_;
    Qt::WindowFlags savedFlags_;
    int savedIndex_ = -1;
    int savedStretch_ = 0;
    bool savedHidden_ = false;

  public:
    int EnableTools(std::u16string_view list, int state) override;
    void ApplyLanguage() override;
    void UpdateActions();

    // The texts of the status bar: "page/count", the zoom as the person sees
    // it and the page size in inches with the shown rotation.
    std::string pageText() const;
    std::string zoomText() const;
    std::string pageInfoText() const;

    // The popup menu of that object name ("pmFiles"); null when none.
    QMenu* popupMenu(const char* name) const;

    // Popup menus whose command runs once the menu has closed
    // (fMainWndPopups.cc). TrackPopup opens menu at a screen point and
    // waits for the person's choice; the chosen command is then posted to
    // the window: a window action runs with control as the component that
    // fired it (RunPostedAction), another item is clicked
    // (RunPostedMenuItem). PopupAtCursor opens it at the mouse cursor.
    void TrackPopup(QWidget* control, QMenu* menu, const QPoint& point);
    void PopupAtCursor(QWidget* control, QMenu* menu);
    void RunPostedMenuItem(QAction* item, QWidget* control);
    void RunPostedAction(QAction* action, QWidget* control);
    // Where the last popup menu opened, in screen pixels.
    QPoint popupPoint() const { return popupPoint_; }
    // The component that fired the action that runs now (a posted command's
    // control), else null.
    QWidget* actionComponent() const { return actionComponent_; }
    // After a zoom, display-mode or tool command: a tool button of the menu
    // bar that fired it shows the action's checked state as its down state.
    void SyncToolButton(QAction* action);

    // What the session tells its view.
    void documentOpened(const std::u16string& title) override;
    void documentClosed() override;
    void documentChanged(bool modified) override;
    void sealAdded(int index) override;
    void sealDeleted(int index) override;
    void sealChanged(int index, bool valid) override;
    void statusReported(int textId, bool show, bool force) override;
    void progressReported(int textId, int pos, int max,
                          const std::vector<ResFormatArg>& args) override;
    void engineErrorReported(int errorCode) override;
    void viewPageChanged(int currentPage, int pageCount) override;
    void viewZoomChanged(double zoom) override;
    void viewDisplayModeChanged(int displayMode) override;
    void repaintRequested(bool deferred) override;
    int setScrollRange(const ScrollInfo* info, int bar) override;
    int getScrollRange(ScrollInfo* info, int bar) override;
    double viewZoomFactor() override;

    // A language text kept as the status, shown in a box when show is set
    // and AlterUser (or force) allows; 1 when the number has no text.
    int ShowMessage(int textId, bool show, bool force);
    // An engine error code shown as its language text.
    void ShowEngineError(int errorCode);
    // true: through the paint timer (any thread); false: at once.
    void RequestRepaint(bool deferred);
    // (zoom setting - 30) x 0.01 of the main canvas; 1 without one.
    double GetZoomFactor();
    WindowInfo* GetWindowInfo() { return &session_->state(); }
    // The render thread keeps off the document between the two.
    void BeginBusy();
    void EndBusy();

    // The navigation panes (fMainWndPanes.cc): the bookmark tree rebuilt
    // for the open document, the signature tree for doc (1), and the first
    // bookmark titled title acted on and selected (1; 0 when none).
    void FillBookmarkTree();
    int FillSignatureTree(PDFDoc* doc);
    int GotoBookMark(const std::u16string& title) override;

    // Printing (fMainWndPrint.cc): the open document printed on a printer
    // chosen in the print dialog (shown when show is set; a printer name,
    // a range other than 0..0 and copies other than 0 are the host's and
    // fixed); true when the job printed. CancelPrint ends a running job
    // after the page it is printing.
    bool PrintDocument(int copies, const std::u16string& printerName, int first, int last,
                       bool show) override;
    void CancelPrint() { printCancelled_ = true; }

    // The progress window while it is shown, else null.
    TfrmSchedule* progressWindow() const { return progress_; }

    // View commands (fMainWndView.cc), on the main canvas. Each does nothing
    // without an open document unless it says otherwise.
    int GetPageCount() const override;
    int GetCurPage() const override;
    void GotoPage(int page) override;
    double GetZoom() override;
    double GetRequestedZoom();
    // Refused with a box (text 195) outside the zooms a canvas takes.
    void SetZoom(double zoom) override;
    int GetRotation() override;
    void SetRotation(int degrees) override;
    int GetDisplayMode() override;
    void SetDisplayMode(int mode) override;
    int GetPageSize(int page, int kind) override;
    // 0 drag, 1 select text, 2 snapshot: the tool whose action is checked.
    int GetCursorState(int fallback) const override;
    void SetCursorState(int state) override;
    // Scrolls by one screen; false without a document.
    bool NextScreen() override;
    bool PreviousScreen() override;
    // Every canvas ignores the mouse and the bars go; and back. Both true.
    bool LockScreen() override;
    bool UnlockScreen() override;
    // Full screen: the page area alone on a whole screen, left with Esc.
    // With one screen the main canvas moves there and the window waits;
    // with several a second canvas shows the document on the last screen
    // while the window stays usable on its own.
    void ToggleFullScreen();
    // Esc in full screen: leaves it a moment later, once the key's own
    // events have ended on the form that is about to go.
    void ToggleFullScreenLater();
    bool GetFullScreen() const override;
    QWidget* fullScreenForm() const { return fullScreenForm_; }
    // The second canvas of full screen on several screens, else null.
    TViewCanvas* fullScreenCanvas() const { return fullCanvas_; }
    // The view-state text: lines name=value, each ended by CR LF, numbers in
    // the C locale whatever the desktop's; and putting it back. A text that
    // lacks a value, or holds one that is malformed or out of range, is
    // refused (false) and changes nothing. A text that names another record
    // loads that record's document from the document server first.
    std::u16string GetCoordinate() override;
    bool SetCoordinate(std::u16string_view text) override;
    // Places the seal or postil a seal command left waiting for a click on
    // the page area (kind as TViewCanvas::SealPlacer), at the point clicked
    // in page space; a positive answer is a text number to show. The seal
    // commands set it; unset, a click places nothing.
    TViewCanvas::SealPlacer PlaceSealSeam;

    // ---- Seals (fMainWndSeal.cc) ------------------------------------------
    // Places a handwriting result or a full-text postil (seal false) at a
    // screen point of the page area: the seal (or postil) goes to the page
    // under it, scaled so that it keeps its size on screen at zooms above
    // 100 %. The placing result; 0 off every page.
    int PlaceSealAt(int screenX, int screenY, bool seal);
    // Fills menu with the commands that apply to the annotation the canvas
    // recorded for its context menu (a seal or a postil); false when it is
    // neither (the page menu shows instead).
    bool BuildSealMenu(DisplayModelSplash* model, QMenu* menu);
    // Ctrl with the wheel over the page area while a seal waits to be
    // placed: the seal grows or shrinks by steps hundredths. 1 when handled.
    int WheelSealScale(int steps);
    // Centres the main canvas on seal-list entry index: 1 when the view
    // moved, 0 when there is no such seal.
    int GotoSignature(int index) override;
    void CenterOnAnnot(DisplayModelSplash* model, Annot* annotation);
    // The names of the key's seals joined with ";" (an item holding a blank,
    // a double quote or ";" quoted); empty without a key.
    std::u16string GetKeySealNames();
    // The number of seals after a refresh of the seal list; 0 without a
    // document.
    int GetSignatureCount();
    // Stores a seal setting (or a public one), then the attribute items of
    // attributes (each introduced by the character 0x14: name="value");
    // true when the value was stored.
    bool SetSignatureParam(const std::u16string& name, const std::u16string& value,
                           const std::u16string& attributes);
    bool SetPublicParam(const std::u16string& name, const std::u16string& value,
                        const std::u16string& attributes);
    // Grays every seal (their protection ends); with ask, the save dialog
    // first and the document saved under the chosen name afterwards. 0 all
    // grayed (and saved), -1 cancelled, a seal not grayed or the save
    // failed, 33 without a document.
    int ShedCryptoDocument(bool ask) override;
    // Loads a picture file (or web address) as the seal picture and lets
    // the person place it with the seal cursor; true when it loaded.
    bool InsertImageByCursor(const std::u16string& name, bool fromWeb) override;
    // Handwriting for the host and the hidden menu items (mode 0 a
    // handwritten picture the person then places, 1 written over the page
    // shown and placed there as a postil), without the key; only while the
    // host allows it (EnableHandWriter). True when something was written.
    bool HandWriter(int mode) override;
    bool EnableHandWriter() const { return host().EnableHandWriter; }
    void SetEnableHandWriter(bool on) { host().EnableHandWriter = on; }
    // Ends a running handwriting or straddle setup of the handwriting
    // component, as its Cancel button does.
    void CancelSignature() override;

    // ---- Seal data on the document server (fMainWndSignData.cc) ----------
    // The setting that holds the key the seal data is enciphered with; the
    // server must use the same. It only obscures the data.
    static constexpr const char16_t* kSignDataKeySetting = u"SignDataKey";
    static constexpr const char* kSignDataDefaultKey = "Quillon-SealData";
    // Sends the seals placed since the last successful save to the server
    // ("SAVESIGNATURE"); true when the server answered "OK". False without a
    // document or a placed seal, without contacting the server.
    bool SaveSignData() override;
    // Asks the server for the seal data of the record ("LOADSIGNATURE") and
    // re-creates every seal it returns in the open document: all of them or,
    // when any piece is unusable, none. True when the server answered "OK"
    // and every seal was re-created.
    bool LoadSignData() override;

    // ---- Page editing (the session's) -------------------------------------
    PDFDoc* GetDocument() const { return session_->document(); }
    int ImportPages(const std::u16string& fileName, int position, int last, int first) {
        return session_->importPages(fileName, position, last, first);
    }
    int DeletePages(PDFDoc* doc, int first, int last) {
        return session_->deletePages(doc, first, last);
    }
    int ImportImagePage(const std::u16string& name, int zoom, bool mapping) {
        return session_->importImagePage(name, zoom, mapping);
    }
    int AppendImagePage(PDFDoc* doc, std::string_view jpeg, int zoom, int position) {
        return session_->appendImagePage(doc, jpeg, zoom, position);
    }
    PDFDoc* GetAccessoryDocument() const { return session_->accessoryDocument(); }
    int AddWatermark(int first, int last, const std::string& text, int opacity, int fontSize,
                     int angle, bool back, int x, int y) {
        return session_->addWatermark(first, last, text, opacity, fontSize, angle, back, x, y);
    }
    int InsertImage(int first, int last, const std::u16string& imageName, double x, double y,
                    double width, double height, const char* procSetName) {
        return session_->insertImage(first, last, imageName, x, y, width, height, procSetName);
    }
    int EnablePages(std::string_view list, bool readable, const std::string& text) {
        return session_->enablePages(list, readable, text);
    }
    int ImportFieldValue(const std::u16string& name, const std::u16string& value) {
        return session_->importFieldValue(name, value);
    }
    std::u16string ExportFieldValue(const std::u16string& name) {
        return session_->exportFieldValue(name);
    }
    int GrayDocument() { return session_->grayDocument(); }

    // ---- Business templates (fMainWndTemplates.cc) ------------------------
    // A document built from the templates the job (an XML text) names: each
    // fetched into the template folder unless that folder's version file
    // says the file there is current, the first opened, pages 3 on of the
    // others appended, the named fields set and the business text flowed
    // through the content fields. 1 on success, 0 on any failure; what was
    // done before a failure stays.
    int ImportTemplate(const std::u16string& xml) override;
    // Why the last ImportTemplate failed (a TemplateJobError); 0 after a
    // success.
    int GetLastTemplateError() const { return lastTemplateError_; }
    // The business text laid out over "Content0" and "Content", on
    // continuation pages made from the content page as it needs them, with
    // the signature block moved under it and the form made static. The
    // number of parts written; 0 when nothing was done, or when a part could
    // place nothing (what was written then stays).
    int FlowTemplateText(const std::u16string& text);
    // The template folder: "Template/" in the user's data folder.
    static std::string TemplateFolder();
    // The template file of source in folder, fetched unless the file is
    // there and cache names its version; the version is then kept in cache.
    // True with *localPath the file when it is present and current.
    bool DownloadTemplate(const TemplateSource& source, const std::string& folder,
                          TemplateHashCache& cache, std::string* localPath);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // Page Up, Page Down, Home and End that no part of the window took.
    void keyPressEvent(QKeyEvent* event) override;
    // Runs the page command of Page Up, Page Down, Home or End (when it is
    // enabled); false for any other key.
    bool turnPageByKey(int key);

  private:
    int importTemplate(const std::u16string& xml);
    // A copy of page pageNum inserted before it, holding a copy of the
    // template's content widget named "Content<part>" in place of the page's
    // content widget and signature block; the new widget's annotation.
    Annot* continuationWidget(int pageNum, int part, Object* contentDict);
    int lastTemplateError_ = 0;

    void buildBars();
    void buildMenus();
    void buildPanes();
    // The side pane as wide as SideWidth when open, the tabs alone when not.
    void fitSides();
    // The product's caption after the open document's file name.
    void showTitle();
    void buildPageArea();
    void buildStatusBar();
    // Connects each command's action to what its row runs.
    void connectActions();
    // The groups of commands, each registering its rows from its own file.
    static void registerFileCommands(CommandRegistry<TfrmMain>& registry);
    static void registerPrintCommands(CommandRegistry<TfrmMain>& registry);
    static void registerViewCommands(CommandRegistry<TfrmMain>& registry);
    static void registerNavigationCommands(CommandRegistry<TfrmMain>& registry);
    static void registerSearchCommands(CommandRegistry<TfrmMain>& registry);
    static void registerToolCommands(CommandRegistry<TfrmMain>& registry);
    static void registerPaneCommands(CommandRegistry<TfrmMain>& registry);
    static void registerSealCommands(CommandRegistry<TfrmMain>& registry);
    static void registerMenuBarCommands(CommandRegistry<TfrmMain>& registry);
    static void registerAboutCommands(CommandRegistry<TfrmMain>& registry);
    void actDocInfoExecute();
    // A bar or menu as its layout lists it; a bar's line edit goes to edit.
    QToolBar* makeBar(const BarLayout& layout, QLineEdit** edit = nullptr);
    QMenu* makeMenu(const BarLayout& layout);
    void DoMainMenuPopup(QAction* action, QMenu* menu);
    void FormResize();
    void actSetupExecute();
    void actAboutSoftExecute();
    QScrollBar* barOf(int bar) const;
    // Whether a canvas shows a visible page still waiting for its bitmap.
    bool waitingForBitmap() const;
    void scrolled(int bar, int value);
    void setZoomTexts(const QString& text, bool enabled);
    void connectPanes();
    // A mouse button released over the bookmark tree: the right one opens
    // the bookmark menu, the left one follows the selected node when it was
    // released on that node's text.
    void tvBookMarkMouseUp(Qt::MouseButton button, const QPoint& at);
    void followBookmark(QTreeWidgetItem* node);
    // The side tabs: tabSidesChange shows the pane of tab index (-1: none,
    // which closes the side pane) and hides the one shown before; a click
    // released on the tab shown closes the pane (tabSidesMouseDown), so a
    // second click opens it again.
    void tabSidesChange(int index);
    void tabSidesMouseDown(int index);
    void showSideTab(int index, bool shown);
    // The scroll bar the mouse left gives the keyboard back to the canvas.
    void ScrollMouseLeave(QScrollBar* bar);
    // The tab whose pane shows (-1: the pane is closed), and the one that
    // showed before the last change, which tells a click on the shown tab.
    int sideTab_ = -1;
    int sideTabTag_ = -1;
    void actExpandExecute(bool expand);
    void actCopytxtExecute();

    // The progress window (fMainWndCallbacks.cc): a report with the text
    // formatted from the arguments its text takes; closing it gives the
    // window back to the person whatever state the host left it in.
    void showProgressText(int textId, int pos, int max, const std::vector<ResFormatArg>& args);
    void closeProgress();

    // Where an event goes now: null without a listener or once the window
    // is going away.
    ControlEvents* listener() const { return destroying_ ? nullptr : events_; }
    // fMainWndSignData.cc: an exception is a failure of a seal data
    // exchange like any other.
    bool exchangeFailed(const std::exception& e);

    ControlEvents* events_ = nullptr;
    bool destroying_ = false;
    // Prints for the seal object when its handwriting component's print
    // process asks (fMainWndPrint.cc), and its dialogs' presenter; both
    // outlive the session.
    std::unique_ptr<SealPrinting> sealPrinting_;
    std::unique_ptr<QtSealPresenter> sealPresenter_;
    std::unique_ptr<QtUiSeam> desktopSeam_;
    MessageChannel messages_;
    SystemClipboard clipboard_;
    std::unique_ptr<DocumentSession> session_;
    MainActions* actions_ = nullptr;
    TViewCanvas* canvas_ = nullptr;
    PaintTimer* tmrPaint_ = nullptr;
    bool printScreenBlocked_ = false;
    // The block's thread reports through it; declared first, so it goes
    // after the block.
    ThreadMailbox printKeyMailbox_;
    // The key block while blocking is asked for on an X11 display; each new
    // one gets a new generation, so that a state it reported late is told
    // from the current one's.
    std::unique_ptr<PrintKeyBlock> printKeyBlock_;
    unsigned printKeyGeneration_ = 0;
    bool printKeyNotInForceSaid_ = false;
    void printKeyStateChanged(unsigned generation, PrintKeyBlock::State state);
    void sayPrintKeyNotInForce(const char16_t* why);
    bool printCancelled_ = false;

    QToolBar* barMenus_ = nullptr;
    QWidget* dckTop_ = nullptr;
    QToolBar* barTools_ = nullptr;
    QToolBar* barSigns_ = nullptr;
    QToolBar* barCustom_ = nullptr;
    QLineEdit* edtZoom1_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTabBar* tabSides_ = nullptr;
    QWidget* pnlSides_ = nullptr;
    BookmarkTreeView* tvBookMark_ = nullptr;
    QTreeWidget* tvDigital_ = nullptr;
    QWidget* pnlCanvas_ = nullptr;
    QLabel* lblPageInfo_ = nullptr;
    QScrollBar* scrHScroll_ = nullptr;
    QScrollBar* scrVScroll_ = nullptr;
    QWidget* pnlState_ = nullptr;
    QLineEdit* edtZoom2_ = nullptr;
    QWidget* pnl1_ = nullptr;
    QLineEdit* edtPageNo_ = nullptr;

    // fMainWndSeal.cc: the seal commands. Choosing a seal (sealMode 0 key
    // seal, 1 barcode, 6 raycode) and, when chosen, arming placement with
    // action checked; arming canvas for kind (a TViewCanvas::kPlace*) with
    // the seal cursor; the seal cursor made from the seal picture; placing
    // what waited on a canvas (the default PlaceSealSeam); the canvas whose
    // view model is; the annotation the context menu was opened on.
    void chooseSealAndArm(QAction& action, int sealMode, int straddle);
    void armPlacement(TViewCanvas* canvas, int kind, QAction* action);
    QCursor sealCursor();
    int placePending(int kind, int page, double x, double y);
    TViewCanvas* canvasOf(DisplayModelSplash* model) const;
    Annot* menuAnnot() const;
    // The context-menu commands, each on menuAnnot(), and the document-wide
    // ones; each does nothing without an open document.
    void actSignParamExecute();
    void actSignLookExecute();
    void actSignCheckExecute();
    void actSignDeleteExecute();
    void actSignDoffExecute();
    void actSignCertExecute();
    void actCertCheckExecute();
    void actCertViewExecute();
    void actDelPostilExecute();
    // Handwriting with the key: a handwritten signature placed by a click,
    // or a full-text postil written over the page shown.
    void actSignWriteExecute(QAction& action);
    void actSignPostilExecute();
    // Where a postil is written: the visible part of the page the person
    // chooses on canvas (asked when the zoom is not actual size, and when
    // two pages are in sight; pause: a short wait after the first page is
    // chosen, so the question's box has gone from the screen), in screen
    // pixels. False when the person cancelled or no page is in sight.
    bool choosePostilPage(TViewCanvas* canvas, bool pause, int* page, QRect* rect);
    // OK or Cancel on language text textId (caption: text 40 when captioned);
    // true for OK.
    bool confirm(int textId, bool captioned);

    // fMainWndView.cc: the zoom and page edits.
    void connectViewEdits();
    void connectSealPlacement();
    // The seal hooks of a page canvas: placing, the seal menu, the wheel.
    void hookSeals(TViewCanvas* canvas);
    // fMainWndFile.cc: a server's error page offered through the seam.
    void connectServerErrorPage();
    void zoomAccepted(QLineEdit* edit);
    void pageNoAccepted();
    void setTool(int mode, CommandId command);
    void findNext();
    bool scrollScreen(int direction);
    void enterFullScreen();
    void leaveFullScreen();
    QWidget* fullScreenFormMade();

    QPointer<QWidget> fullScreenForm_;
    QPoint popupPoint_;
    QPointer<QWidget> actionComponent_;
    QPointer<TViewCanvas> fullCanvas_;

    QPointer<TfrmSchedule> progress_;
    bool progressCursor_ = false;
    // Disabling the window for a progress box takes the focus from the page
    // area; it goes back there when the box closes.
    QPointer<QWidget> focusBeforeProgress_;
    // When the progress window last painted.
    std::chrono::steady_clock::time_point progressPainted_;
};

}  // namespace quillon
