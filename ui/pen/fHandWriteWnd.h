#pragma once
// TfrmHandWrite: the pen window of the page mode. The person writes on the
// pad, picks the ink's colour and width, and may put a usual phrase on the
// pad in the phrases' font; OK, Cancel and Clear. Whether anything was
// written is the pad's to say.

#include <QColor>
#include <QFont>
#include <QSize>
#include <QStringList>

#include "ui/dialogs/fBasicWnd.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace quillon {

class PenPad;

class TfrmHandWrite final : public TfrmBasic {
    Q_OBJECT

  public:
    explicit TfrmHandWrite(QWidget* parent = nullptr);

    // language: as penLanguage answers it.
    void LoadCaptions(int language);

    // The ink colour; one not among the offered colours is offered as well.
    void setColour(const QColor& colour);
    QColor colour() const;
    // The width list's entries and the chosen one (held to the list); an
    // empty list offers five widths named by their number.
    void setWidths(const QStringList& names, int chosen);
    int chosenWidth() const;
    // The usual phrases (empty lines left out) and the font they are
    // written in.
    void setPhrases(const QStringList& phrases, const QFont& font);
    // The pad's size in pixels.
    void setPadSize(QSize size);

    PenPad* pad = nullptr;
    QLabel* lblColor = nullptr;
    QComboBox* cbbColor = nullptr;
    QLabel* lblWidth = nullptr;
    QComboBox* cbbWidth = nullptr;
    QLabel* lblUsually = nullptr;
    QComboBox* cbbUsually = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  private:
    void phraseChosen(int index);

    QFont phraseFont_;
};

}  // namespace quillon
