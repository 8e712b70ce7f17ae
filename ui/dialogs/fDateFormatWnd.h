#pragma once
// TfrmDateFmt: the date stamp's format, font, size, colour and position.
// It only shows and collects; the seal object fills it through its
// presenter and keeps what it answers. The size box takes a typed size;
// OK turns one that is no number into the automatic size.

#include <QDialog>
#include <cstdint>

#include "seals/SealPresenter.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quillon {

class TfrmDateFmt final : public QDialog {
    Q_OBJECT

  public:
    explicit TfrmDateFmt(QWidget* parent = nullptr);

    void LoadCaptions();
    // Shows what the seal object opens the dialog with; after OK, takeChoice
    // answers what the person chose (a typed size that is no number keeps
    // the size the choice had).
    void showChoice(const DateFormatChoice& choice);
    void takeChoice(DateFormatChoice& choice) const;
    // Adds a font family to cbbFontName unless it is there already, keeping
    // the list in code-unit order.
    void EnumFontProc(const QString& fullName);
    // The colour 0x00BBGGRR: selects its entry, adding one for a colour the
    // list does not hold.
    void selectColor(std::uint32_t color);
    // The selected colour, 0x00BBGGRR.
    std::uint32_t selectedColor() const;
    // Whether the size box stands at the automatic size.
    bool autoSize() const;
    // OK's fix-ups, before the dialog closes.
    void btnOkClick();
    void accept() override;

    // The size box's automatic entry (entry 0); not a language text.
    static constexpr const char* kAutoSize = "Auto";

    QLabel* lblFmt = nullptr;
    QListWidget* lstFmts = nullptr;
    QLabel* lblFontName = nullptr;
    QComboBox* cbbFontName = nullptr;
    QLabel* lblFontSize = nullptr;
    QComboBox* cbbFontSize = nullptr;
    QLabel* lblFontColor = nullptr;
    QComboBox* cbbFontColor = nullptr;
    QLabel* lblFontHPos = nullptr;
    QComboBox* cbbFontHAlign = nullptr;
    QLabel* lblFontVPos = nullptr;
    QComboBox* cbbFontVAlign = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void cbbFontColorChange(int index);
    int addColor(std::uint32_t color, const QString& name);

    int customEntry_ = -1;
    int lastColorIndex_ = 0;
};

}  // namespace quillon
