#pragma once
// TfrmDocInfo: the properties of the open document (its file name and
// folder, the entries of its information dictionary, PDF version, size of
// the first page, page count, permissions and security method), of which
// the title, author, subject and keywords can be changed. OK writes only the
// entries the person edited; Cancel writes nothing.

#include "ui/dialogs/fBasicWnd.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace quillon {

class PDFDoc;
class PDFDocInfo;

class TfrmDocInfo final : public TfrmBasic {
    Q_OBJECT

  public:
    // Text numbers of what the dialog shows: allowed, not allowed, no
    // security, the standard password security.
    static constexpr int kTextAllow = 238;
    static constexpr int kTextNotAllowed = 239;
    static constexpr int kTextNoSecurity = 240;
    static constexpr int kTextPasswordSecurity = 241;

    // Fills every field from doc (not owned; it outlives the dialog).
    TfrmDocInfo(QWidget* owner, PDFDoc* doc);

    void LoadCaptions();
    // The text of the edit or label of that object name; empty when none.
    QString fieldText(const char* name) const;

    QTabWidget* pgc1 = nullptr;
    QWidget* ts1 = nullptr;
    QWidget* ts2 = nullptr;
    QGroupBox* grp1 = nullptr;
    QGroupBox* grp2 = nullptr;
    QGroupBox* grp3 = nullptr;
    QGroupBox* grp4 = nullptr;
    QLabel* lbl1 = nullptr;
    QLineEdit *edtFileName = nullptr, *edtTitle = nullptr, *edtAuthor = nullptr,
              *edtSubject = nullptr, *edtKeywords = nullptr, *edtCreationDate = nullptr,
              *edtModDate = nullptr, *edtCreator = nullptr, *edtProducer = nullptr,
              *edtVersion = nullptr, *edtPath = nullptr, *edtPageSize = nullptr,
              *edtPageCount = nullptr, *edtSecname = nullptr, *edtPremPrint = nullptr,
              *edtPremChange = nullptr, *edtPremCompages = nullptr, *edtPremCopy = nullptr,
              *edtPremDistill = nullptr, *edtPremNote = nullptr, *edtPremForm = nullptr,
              *edtPremSign = nullptr, *edtPremTem = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  private:
    void fill(PDFDoc* doc);
    void btnOkClick();

    PDFDocInfo* info_ = nullptr;
};

}  // namespace quillon
