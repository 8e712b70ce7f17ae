#pragma once
// What a host may ask of the window that shows its document, beyond the
// document itself (which it reaches through the window's DocumentSession):
// the view (pages, zoom, rotation, display mode, the mouse tool, full screen,
// the view-state text), the bars, panes and the host's own menus and tools,
// the status and the rights the commands follow, the window's commands, and
// the operations that ask the person (the file dialogs, printing, seals
// placed with the mouse, handwriting, the seal data exchange and business
// templates, whose questions the window asks). The main window implements
// it; the control shell holds nothing else of the window.
//
// Every call is on the user-interface thread; the meanings are the window's
// (fMainWnd.h).

#include <QColor>
#include <string>
#include <string_view>

#include "core/settings/TResManager.h"
#include "ui/actions/CommandId.h"

namespace quillon {

class HostView {
  public:
    // The filter of the window's file dialogs for documents.
    static std::u16string pdfFilter() { return ResGetText(kTextPdfFilter); }
    static constexpr int kTextPdfFilter = 459;

    // ---- The window's commands ------------------------------------------------
    // Runs a command as a click would (nothing while it is disabled).
    virtual void RunCommand(CommandId command) = 0;
    // The command's caption in the language of the texts.
    virtual std::u16string CommandCaption(CommandId command) const = 0;
    virtual int EnableTools(std::u16string_view list, int state) = 0;
    virtual void ApplyLanguage() = 0;
    virtual void ShowAbout() = 0;

    // ---- Asking the person ------------------------------------------------------
    virtual bool OpenLocalDialog() = 0;
    virtual bool SaveAsDialog() = 0;
    virtual bool PrintDocument(int copies, const std::u16string& printerName, int first, int last,
                               bool show) = 0;
    virtual bool InsertImageByCursor(const std::u16string& name, bool fromWeb) = 0;
    virtual bool HandWriter(int mode) = 0;
    virtual void CancelSignature() = 0;
    virtual int ShedCryptoDocument(bool ask) = 0;
    virtual bool SaveSignData() = 0;
    virtual bool LoadSignData() = 0;
    virtual int ImportTemplate(const std::u16string& xml) = 0;

    // ---- The view ---------------------------------------------------------------
    virtual int GetPageCount() const = 0;
    virtual int GetCurPage() const = 0;
    virtual void GotoPage(int page) = 0;
    virtual double GetZoom() = 0;
    virtual void SetZoom(double zoom) = 0;
    virtual int GetRotation() = 0;
    virtual void SetRotation(int degrees) = 0;
    virtual int GetDisplayMode() = 0;
    virtual void SetDisplayMode(int mode) = 0;
    virtual int GetPageSize(int page, int kind) = 0;
    virtual int GetCursorState(int fallback) const = 0;
    virtual void SetCursorState(int state) = 0;
    virtual bool NextScreen() = 0;
    virtual bool PreviousScreen() = 0;
    virtual bool LockScreen() = 0;
    virtual bool UnlockScreen() = 0;
    virtual bool GetFullScreen() const = 0;
    virtual std::u16string GetCoordinate() = 0;
    virtual bool SetCoordinate(std::u16string_view text) = 0;
    virtual int GotoBookMark(const std::u16string& title) = 0;
    virtual int GotoSignature(int index) = 0;

    // ---- Bars, panes, the host's menus and tools --------------------------------
    virtual bool ShowTools() const = 0;
    virtual bool ShowMenus() const = 0;
    virtual bool ShowState() const = 0;
    virtual bool ShowSides() const = 0;
    virtual bool ShowMarks() const = 0;
    virtual bool ShowSigns() const = 0;
    virtual void SetShowTools(bool on) = 0;
    virtual void SetShowMenus(bool on) = 0;
    virtual void SetShowState(bool on) = 0;
    virtual void SetShowSides(bool on) = 0;
    virtual void SetShowMarks(bool on) = 0;
    virtual void SetShowSigns(bool on) = 0;
    virtual int SideWidth() const = 0;
    virtual void SetSideWidth(int width) = 0;
    virtual QColor SideColor() const = 0;
    virtual void AppendMenu(std::u16string_view id, std::u16string_view caption) = 0;
    virtual void AppendTools(std::u16string_view id, std::u16string_view caption, bool fromMenu,
                             int image) = 0;
    virtual void EnableUserMenus(std::u16string_view list, bool enabled) = 0;
    virtual void EnableUserTools(std::u16string_view list, bool enabled) = 0;
    virtual void SetFullSize(bool on) = 0;

    // ---- The status and the rights the commands follow --------------------------
    virtual const std::u16string& Status() const = 0;
    virtual bool AlterUser() const = 0;
    virtual void SetAlterUser(bool on) = 0;
    virtual bool PrintRight() const = 0;
    virtual void SetPrintRight(bool on) = 0;
    virtual bool SaveRight() const = 0;
    virtual void SetSaveRight(bool on) = 0;
    virtual bool PrintScreenBlocked() const = 0;
    virtual void SetPrintScreenBlocked(bool on) = 0;

  protected:
    HostView() = default;
    ~HostView() = default;
    HostView(const HostView&) = default;
    HostView& operator=(const HostView&) = default;
};

}  // namespace quillon
