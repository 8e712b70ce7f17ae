#pragma once
// The dialogs the seal object opens, behind one interface: the user
// interface answers with its real dialogs, tests and the tool with a script.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seals/key/SealKeySession.h"

namespace quillon {

class Annot;
class CertificateComponent;
class PDFDoc;
class TPDFViewer;
class TSignature;

// What the seal dialog is opened with.
struct SealDialogRequest {
    PDFDoc* document = nullptr;
    int straddle = 0;
    // 0 add a seal, 1 withdraw one, 2 add a barcode seal, 3 add a raycode seal.
    int mode = 0;
    std::u16string presetName;
    std::vector<KeySealEntry> seals;
    TPDFViewer* viewer = nullptr;
    TSignature* sealObject = nullptr;
};

struct SealDialogAnswer {
    bool ok = false;          // closed with OK
    std::u16string password;  // the password as typed
    // The user's fingerprint was checked in place of the PIN.
    bool fingerprintVerified = false;
};

// What the seal check dialog is opened with: every seal of the document's
// seal list (seal null), or the one seal whose record the seal object has
// just read.
struct SealCheckRequest {
    PDFDoc* document = nullptr;
    Annot* seal = nullptr;
    TPDFViewer* viewer = nullptr;
    TSignature* sealObject = nullptr;
};

// What the date-format dialog shows and, after OK, answers: the date as each
// format of the list renders it now, and the stamp's format (an index into
// samples), font, size (0 automatic), colour (0x00BBGGRR) and position
// (vertical 0 top, 1 centre, 2 bottom, plus 10 for left or 20 for right).
struct DateFormatChoice {
    std::vector<std::u16string> samples;
    int format = 0;
    std::u16string fontName;
    int fontSize = 0;
    std::uint32_t color = 0;
    int align = 0;
};

class SealPresenter {
  public:
    virtual ~SealPresenter() = default;
    // Shows the seal dialog modally. The dialog itself prepares the seal on
    // OK through the seal object; the answer tells how it closed.
    virtual SealDialogAnswer RunSealDialog(const SealDialogRequest& request) = 0;
    // Shows the seal parameter dialog modally; true when it closed with OK
    // (the dialog has then stored the parameters in the settings).
    virtual bool RunSealParamDialog(TSignature& sealObject) = 0;
    // Shows the date-format dialog modally with choice; on OK (true) choice
    // holds what the person chose. Without a dialog nothing changes.
    virtual bool RunDateFormatDialog(DateFormatChoice& choice) {
        (void)choice;
        return false;
    }
    // Shows the seal check dialog modally; a presenter without one shows
    // nothing.
    virtual void RunSealCheckDialog(const SealCheckRequest& request) { (void)request; }
    // The certificate check dialog of a seal's signature: component holds
    // the seal's certificate (DER, also in certificate); good tells whether
    // the signature verified over the document as it stands. Without a
    // dialog nothing is shown.
    virtual void RunCertCheckDialog(CertificateComponent& component, bool good,
                                    const std::string& certificate) {
        (void)component, (void)good, (void)certificate;
    }
    // Shows a seal's certificate (DER) for reading.
    virtual void ShowCertificate(CertificateComponent& component, const std::string& certificate) {
        (void)component, (void)certificate;
    }
};

}  // namespace quillon
