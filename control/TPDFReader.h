#pragma once
// TPDFReader: the control's active form, the widget a host shows. A title
// panel (pnlTitle, 22 pixels high) with the control's small icon (img1; a
// double click shows the about box) and the main window's caption
// (lblCopyRight), and the main window (frmMain) filling the rest. The form
// owns the main window.
//
// Its destruction first tells whoever is to hear it (the control: OnDestroy
// to the sinks still connected), while the main window still exists, and
// then lets the main window go.

#include <QWidget>
#include <functional>

class QLabel;

namespace quillon {

class TfrmMain;

class TPDFReader final : public QWidget {
  public:
    TPDFReader();
    ~TPDFReader() override;
    TPDFReader(const TPDFReader&) = delete;
    TPDFReader& operator=(const TPDFReader&) = delete;

    TfrmMain* mainWindow() const { return frmMain_; }
    QWidget* titlePanel() const { return pnlTitle_; }
    QLabel* icon() const { return img1_; }
    QLabel* caption() const { return lblCopyRight_; }

    // Runs first in the destructor (once).
    void setOnDestroy(std::function<void()> hook) { onDestroy_ = std::move(hook); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void img1DblClick();
    void placeCaption();

    QWidget* pnlTitle_ = nullptr;
    QLabel* img1_ = nullptr;
    QLabel* lblCopyRight_ = nullptr;
    TfrmMain* frmMain_ = nullptr;
    std::function<void()> onDestroy_;
};

}  // namespace quillon
