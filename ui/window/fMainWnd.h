#pragma once
// TfrmMain: the whole user interface of one control, an embeddable widget.
// It holds the bars (the menu bar, the standard, seal and host tool bars), the
// panes area, the page area with the main page canvas and its own scroll bars,
// the status bar, the popup menus, the fields the host reads and writes, and
// the actions, whose state it keeps in step with the document and the host.
// It is the engine's viewer: page, zoom and scroll changes, repaints, status
// texts and engine errors reach it through TPDFViewer.
//
// It owns, and makes in this order, the message packet of the document
// server, the seal object (with the presenter of its dialogs), the document
// state (WindowInfo) and the main page canvas, and lets them go in the
// opposite order. What the host reads and writes is one record (host());
// what the host hears goes to one ControlEvents interface.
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

#include "core/net/HttpSettings.h"
#include "core/pdf/TPDFViewer.h"
#include "core/settings/WideFormat.h"
#include "platform/HttpClient.h"
#include "platform/PrintKeyBlock.h"
#include "platform/gfx/SystemClipboard.h"
#include "ui/actions/CommandRegistry.h"
#include "ui/actions/MainActions.h"
#include "ui/canvas/uCanvas.h"
#include "ui/dialogs/fScheduleWnd.h"
#include "ui/seam/MessageChannel.h"
#include "ui/window/ControlEvents.h"
#include "ui/window/HostFields.h"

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
class SealPrinting;
class TemplateHashCache;
struct TemplateSource;
class TSignature;
class VirtualMemStream;
class WindowInfo;

class TfrmMain final : public QWidget, public TPDFViewer {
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
    // The side pane's width: at least this, and at most half the window.
    static constexpr int kMinSideWidth = 20;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    bool IsOpen() const;
    TViewCanvas* FirstCanvas() const { return canvas_; }
    MainActions& actions() { return *actions_; }
    MessageChannel& messages() { return messages_; }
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
    bool AlterUser() const { return messages_.alterUser(); }
    void SetAlterUser(bool on) { messages_.setAlterUser(on); }
    const std::u16string& Status() const { return messages_.status(); }
    bool PrintRight() const { return host_.PrintRight; }
    void SetPrintRight(bool on);
    bool SaveRight() const { return host_.SaveRight; }
    void SetSaveRight(bool on);
    // Print-screen blocking (fMainWndPrintScreen.cc): the state the host or
    // the options dialog asked for, kept whether or not the block is in
    // force. Blocking holds the Print key on an X11 display, handed over
    // between controls; where it is not in force (no X11 display, or
    // another program holds the key) the host hears so through OnStatus,
    // once for each time it comes to that.
    bool PrintScreenBlocked() const { return printScreenBlocked_; }
    void SetPrintScreenBlocked(bool on);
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
    // The rights are set through SetPrintRight and SetSaveRight, which
    // refresh the actions.
    HostFields& host() { return host_; }
    const HostFields& host() const { return host_; }
    // The message packet of every exchange with the document server.
    CDBpacket& GetPacket() { return *packet_; }
    // The seal object, for the window's whole life.
    TSignature* GetSignature() const { return signature_.get(); }
    // The about box, modal.
    void ShowAbout();

    // ---- The document server (fMainWndServer.cc) --------------------------
    // Text numbers of the refusals of WebSave and WebSaveAccessory: nothing
    // to save, no save right, no record, the written file is empty, it is
    // larger than MaxFileSize.
    static constexpr int kTextServerNoDoc = 185;
    static constexpr int kTextServerSaveRight = 186;
    static constexpr int kTextServerNoRecord = 187;
    static constexpr int kTextServerWriteFailed = 188;
    static constexpr int kTextServerTooLarge = 189;
    // The free user message, which carries a text from outside.
    static constexpr int kTextUserMessage = 1123000;
    // Posts the packet; a failure shows the packet's status text. True when
    // the server answered with a packet without an error.
    bool SendPacket();
    // "LOADFILE": opens the document the server returns for RecordID and
    // names it (and the seal object's document) FileName. True when the
    // exchange succeeded and either nothing came back (the open document
    // stays) or what came back opened; false when it is no document.
    bool WebOpen();
    // "SAVEFILE": sends the open document with all its edits, FileName
    // becoming RecordID when empty. True when the server took it. Refused
    // (and nothing sent) without a document (185), without the save right
    // (186), without RecordID (187), when the document cannot be written or
    // reads back empty (188) and when it is larger than MaxFileSize KB (189).
    bool WebSave();
    // "SAVEACCESSORY": sends the accessory document, under the same rules
    // but for the save right; 185 without an accessory document.
    bool WebSaveAccessory();
    // The packet's "EXTPARAM" field, widened.
    std::u16string GetExtParam() const;

    // ---- Opening, saving and closing (fMainWndFile.cc) --------------------
    // Text numbers: opening cancelled, no such file, nothing to save as or
    // save, no right to save, saved, the question about unsaved edits, the
    // download folder cannot be made, the download's progress.
    static constexpr int kTextOpenCancelled = 179;
    static constexpr int kTextNoFile = 180;
    static constexpr int kTextSaveAsNoDoc = 181;
    static constexpr int kTextSaveNoDoc = 182;
    static constexpr int kTextSaveRight = 183;
    static constexpr int kTextSaved = 184;
    static constexpr int kTextAskSaveEdits = 190;
    // The password box's prompts: the document's password, its permissions
    // password.
    static constexpr int kTextPasswordPrompt = 193;
    static constexpr int kTextOwnerPasswordPrompt = 194;
    static constexpr int kTextDownloadFolder = 192;
    static constexpr int kTextDownloading = 197;
    // The filter of the window's file dialogs for documents.
    static constexpr const char16_t* kPdfFilter = u"PDF文件 (*.pdf *.PDF)";
    // Each opening loads the new document first and switches to it only once
    // it has loaded: a missing or bad file, or a cancelled password, keeps
    // the open document. True when a document is open afterwards.
    bool OpenLocalDialog();
    bool OpenFile(const std::u16string& fileName, const std::u16string& password);
    // A whole PDF file in memory (one reference is taken).
    bool OpenStream(VirtualMemStream* stream);
    // Downloads the address into a private temporary file, opens it and
    // removes the copy again; the document then has no file of its own, so
    // Save asks for a name.
    bool OpenUrl(const std::string& url);
    // True when no document is open afterwards. Nothing is saved or asked.
    bool CloseDocument();
    bool SaveAsDialog();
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
    // Time limits and size cap of downloads, from the settings store when
    // the window is made.
    HttpOptions DownloadOptions = httpOptionsFromSettings();

    // Bars and panes the host shows or hides, and their getters.
    void SetShowTools(bool on);
    void SetShowMenus(bool on);
    void SetShowState(bool on);
    void SetShowSides(bool on);
    void SetShowMarks(bool on);
    void SetShowSigns(bool on);
    bool ShowTools() const;
    bool ShowMenus() const;
    bool ShowState() const;
    bool ShowSides() const;
    bool ShowMarks() const;
    bool ShowSigns() const;
    void SetSideWidth(int width);
    int SideWidth() const;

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
    void AppendMenu(std::u16string_view id, std::u16string_view caption);
    // A tool button (caption "-": a separator) on the host's tool bar, which
    // is shown from then on. image: which of the kHostToolImages pictures
    // it shows, the first for an index out of range. fromMenu: it mirrors a
    // menu item and clicks as one.
    void AppendTools(std::u16string_view id, std::u16string_view caption, bool fromMenu, int image);
    // Enables or disables the host's menu items (with their tool buttons)
    // and the host's tool buttons that a ";"-separated list of ids names;
    // ids not there are skipped.
    void EnableUserMenus(std::u16string_view list, bool enabled);
    void EnableUserTools(std::u16string_view list, bool enabled);
    // The pictures of host tool buttons: small drawn squares, one colour
    // each (the window's own bars show captions, without pictures).
    static constexpr int kHostToolImages = 8;
    static QIcon hostToolImage(int index);
    // Full size: the window alone in a maximised top-level window of its own
    // ("frmFullSize"; closing it switches back), and back into the widget
    // and the place it came from. Each switch tells the host OnMenuClick
    // (-1, ...) before and after; asking for the state it is in does
    // nothing.
    void SetFullSize(bool on);
    QWidget* fullSizeForm() const { return fullSizeForm_; }
    // The colour the side tab set is painted with.
    QColor SideColor() const;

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
    int EnableTools(std::u16string_view list, int state);
    void ApplyLanguage();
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
    void ClipboardCopied() override {}
    int ShowProgress(int textId, int pos, int max, int hasArgs, ...) override;
    void RefreshActions(bool) override { UpdateActions(); }
    void BeginBusy() override;
    void EndBusy() override;
    WindowInfo* GetWindowInfo() override { return win_.get(); }
    double GetZoomFactor() override;

    // The navigation panes (fMainWndPanes.cc): the bookmark tree rebuilt
    // for the open document, the signature tree for doc (1), and the first
    // bookmark titled title acted on and selected (1; 0 when none).
    void FillBookmarkTree();
    int FillSignatureTree(PDFDoc* doc);
    int GotoBookMark(const std::u16string& title);

    // Printing (fMainWndPrint.cc): the open document printed on a printer
    // chosen in the print dialog (shown when show is set; a printer name,
    // a range other than 0..0 and copies other than 0 are the host's and
    // fixed); true when the job printed. CancelPrint ends a running job
    // after the page it is printing.
    bool PrintDocument(int copies, const std::u16string& printerName, int first, int last,
                       bool show);
    void CancelPrint() { printCancelled_ = true; }

    // The progress window while it is shown, else null.
    TfrmSchedule* progressWindow() const { return progress_; }

    // View commands (fMainWndView.cc), on the main canvas. Each does nothing
    // without an open document unless it says otherwise.
    int GetPageCount() const;
    int GetCurPage() const;
    void GotoPage(int page);
    double GetZoom();
    double GetRequestedZoom();
    // Refused with a box (text 195) outside the zooms a canvas takes.
    void SetZoom(double zoom);
    int GetRotation();
    void SetRotation(int degrees);
    int GetDisplayMode();
    void SetDisplayMode(int mode);
    int GetPageSize(int page, int kind);
    // 0 drag, 1 select text, 2 snapshot: the tool whose action is checked.
    int GetCursorState(int fallback) const;
    void SetCursorState(int state);
    // Scrolls by one screen; false without a document.
    bool NextScreen();
    bool PreviousScreen();
    // Every canvas ignores the mouse and the bars go; and back. Both true.
    bool LockScreen();
    bool UnlockScreen();
    // Full screen: the page area alone on a whole screen, left with Esc.
    // With one screen the main canvas moves there and the window waits;
    // with several a second canvas shows the document on the last screen
    // while the window stays usable on its own.
    void ToggleFullScreen();
    // Esc in full screen: leaves it a moment later, once the key's own
    // events have ended on the form that is about to go.
    void ToggleFullScreenLater();
    bool GetFullScreen() const;
    QWidget* fullScreenForm() const { return fullScreenForm_; }
    // The second canvas of full screen on several screens, else null.
    TViewCanvas* fullScreenCanvas() const { return fullCanvas_; }
    // The view-state text: lines name=value, each ended by CR LF, numbers in
    // the C locale whatever the desktop's; and putting it back. A text that
    // lacks a value, or holds one that is malformed or out of range, is
    // refused (false) and changes nothing. A text that names another record
    // loads that record's document from the document server first.
    std::u16string GetCoordinate();
    bool SetCoordinate(std::u16string_view text);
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
    int GotoSignature(int index);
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
    int ShedCryptoDocument(bool ask);
    // Loads a picture file (or web address) as the seal picture and lets
    // the person place it with the seal cursor; true when it loaded.
    bool InsertImageByCursor(const std::u16string& name, bool fromWeb);
    // Handwriting for the host and the hidden menu items (mode 0 a
    // handwritten picture the person then places, 1 written over the page
    // shown and placed there as a postil), without the key; only while the
    // host allows it (EnableHandWriter). True when something was written.
    bool HandWriter(int mode);
    bool EnableHandWriter() const { return host_.EnableHandWriter; }
    void SetEnableHandWriter(bool on) { host_.EnableHandWriter = on; }
    // Ends a running handwriting or straddle setup of the handwriting
    // component, as its Cancel button does.
    void CancelSignature();

    // ---- Seal data on the document server (fMainWndSignData.cc) ----------
    // The setting that holds the key the seal data is enciphered with; the
    // server must use the same. It only obscures the data.
    static constexpr const char16_t* kSignDataKeySetting = u"SignDataKey";
    static constexpr const char* kSignDataDefaultKey = "Quillon-SealData";
    // Sends the seals placed since the last successful save to the server
    // ("SAVESIGNATURE"); true when the server answered "OK". False without a
    // document or a placed seal, without contacting the server.
    bool SaveSignData();
    // Asks the server for the seal data of the record ("LOADSIGNATURE") and
    // re-creates every seal it returns in the open document: all of them or,
    // when any piece is unusable, none. True when the server answered "OK"
    // and every seal was re-created.
    bool LoadSignData();

    // ---- Page editing (fMainWndPages.cc) ----------------------------------
    // Each edits the open document (left unsaved, for the host to save) and
    // answers 0 without one; the views are rebuilt and the window repainted
    // after an edit. Nothing is shown to the person.
    // The open document; null when none.
    PDFDoc* GetDocument() const;
    // Pages first..last (the smaller and the larger of the two; below 1 the
    // first, beyond the file's pages the last) of a PDF file inserted before
    // page position. The count imported; -1 when the file has fewer pages
    // than first; 0 when it cannot be opened or nothing was imported.
    int ImportPages(const std::u16string& fileName, int position, int last, int first);
    // Pages first..last of doc (the open document or the accessory one)
    // deleted, the same bounds applying; pages carrying a seal and the last
    // page stay. The count deleted.
    int DeletePages(PDFDoc* doc, int first, int last);
    // Pictures appended as pages to the accessory document (made from the
    // blank document when there is none): with mapping, every JPEG of the
    // host's image list in the shared-memory block name; else the picture
    // file name (.GIF, .JPG or .BMP, in any case). zoom in percent (0 is
    // 100). 1 when the last picture was added; an accessory document made
    // by this call goes again when nothing was.
    int ImportImagePage(const std::u16string& name, int zoom, bool mapping);
    // One JPEG file's bytes as a page of doc at position, zoom in percent
    // (0 is 100). 1 when the page was added.
    int AppendImagePage(PDFDoc* doc, std::string_view jpeg, int zoom, int position);
    // The accessory document; null until ImportImagePage made it.
    PDFDoc* GetAccessoryDocument() const { return accessoryDoc_.get(); }
    // A line of text (8-bit, the system code page) on pages first..last,
    // over the content or (back) under it; x, y -1: centred.
    int AddWatermark(int first, int last, const std::string& text, int opacity, int fontSize,
                     int angle, bool back, int x, int y);
    // The picture file imageName drawn in the rectangle on pages
    // first..last, its resource named procSetName.
    int InsertImage(int first, int last, const std::u16string& imageName, double x, double y,
                    double width, double height, const char* procSetName);
    // The pages of list (ParsePageList) that exist made readable or not, and
    // text (8-bit) what the views show in place of a page that is not. 1.
    int EnablePages(std::string_view list, bool readable, const std::string& text);
    // The first widget of the form field name takes value; its annotation
    // becomes static content ("WContent"). 1 when set.
    int ImportFieldValue(const std::u16string& name, const std::u16string& value);
    // The value of the field's first widget; empty when there is none.
    std::u16string ExportFieldValue(const std::u16string& name);
    // Every page of the open document in gray; the engine's result.
    int GrayDocument();

    // ---- Business templates (fMainWndTemplates.cc) ------------------------
    // A document built from the templates the job (an XML text) names: each
    // fetched into the template folder unless that folder's version file
    // says the file there is current, the first opened, pages 3 on of the
    // others appended, the named fields set and the business text flowed
    // through the content fields. 1 on success, 0 on any failure; what was
    // done before a failure stays.
    int ImportTemplate(const std::u16string& xml);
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
    // The packet's extra parameters, taken afresh from the open document's
    // catalog ("ExtParam1", "ExtParam2").
    void takeExtParams();

    // fMainWndServer.cc: the fields of a document exchange, and sending the
    // document doc (the open one, or the accessory document) written to a
    // private temporary file, with its refusals.
    void setExchangeFields(const char* option);
    // An exception is a failure of an exchange like any other: the host
    // hears its message and the exchange answers false.
    bool exchangeFailed(const std::exception& e);
    bool sendDocument(const char* option, PDFDoc* doc, bool throughWindowInfo);

    ControlEvents* events_ = nullptr;
    bool destroying_ = false;
    HostFields host_;
    std::unique_ptr<CDBpacket> packet_;
    // Prints for the seal object when its handwriting component's print
    // process asks (fMainWndPrint.cc); made before the seal object and let
    // go after it.
    std::unique_ptr<SealPrinting> sealPrinting_;
    std::unique_ptr<QtSealPresenter> sealPresenter_;
    std::unique_ptr<TSignature> signature_;
    // The accessory document the image-page import makes; none until then.
    std::unique_ptr<PDFDoc> accessoryDoc_;
    MessageChannel messages_;
    SystemClipboard clipboard_;
    std::unique_ptr<WindowInfo> win_;
    MainActions* actions_ = nullptr;
    TViewCanvas* canvas_ = nullptr;
    PaintTimer* tmrPaint_ = nullptr;
    bool printScreenBlocked_ = false;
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
    void zoomAccepted(QLineEdit* edit);
    void pageNoAccepted();
    void setTool(int mode, const char* actionName);
    void findNext();
    bool scrollScreen(int direction);
    void enterFullScreen();
    void leaveFullScreen();
    QWidget* fullScreenFormMade();

    // fMainWndPages.cc: an image stream (the caller's) as a page of doc.
    int appendImageStream(PDFDoc* doc, Object* image, int zoom, int position);

    QPointer<QWidget> fullScreenForm_;
    QPoint popupPoint_;
    QPointer<QWidget> actionComponent_;
    QPointer<TViewCanvas> fullCanvas_;

    QPointer<TfrmSchedule> progress_;
    bool progressCursor_ = false;
    // When the progress window last painted.
    std::chrono::steady_clock::time_point progressPainted_;
};

}  // namespace quillon
