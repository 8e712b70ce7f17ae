// The seal object's seal key: the key session's work at the key's location,
// with the current record following the key in use, and the seal dialog
// that chooses a seal.

#include "core/base/StringUtil.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"

namespace quillon {

// Opens the key at KeyLocation(); ListKeySeals and ChooseSeal pass 0 and -1 and return any nonzero
// result as their own error code.
int TSignature::OpenKey(int openItems, int extra) {
    return keys_.OpenKey(KeyLocation(), openItems, extra);
}

int TSignature::ListKeySeals(std::vector<KeySealEntry>& list, int sealMode) {
    if (!keys_.ready()) return kTextNoSealModule;
    if (int result = OpenKey(0, -1)) return result;
    std::string serial;
    if (!keys_.KeySerial(&serial)) return kTextSealModuleFailed;
    // When no serial is recorded or the key's serial differs from it, the record takes the new
    // serial and keyItemIndex is reset to -1, so a choice made on another key is not carried over.
    if (FSealInfo.KeySerial.empty() || !stringsEqual(FSealInfo.KeySerial.c_str(), serial.c_str())) {
        FSealInfo.SetText(SealInfo::kKeySerial, serial);
        FSealInfo.keyItemIndex = -1;
    }
    return keys_.ListSeals(sealMode, list);
}

int TSignature::ChooseSeal(PDFDoc* document, int sealMode, int straddle) {
    if (!keys_.ready()) return kTextNoSealModule;
    if (int result = OpenKey(0, -1)) return result;
    std::string serial;
    if (!keys_.KeySerial(&serial) || serial.empty()) return kTextNoKey;
    SealDialogRequest request;
    request.document = document;
    request.straddle = straddle;
    // Seal mode 1 maps to dialog mode 2, mode 6 to mode 3, and every other mode to 0.
    request.mode = sealMode == 1 ? 2 : sealMode == 6 ? 3 : 0;
    request.viewer = FViewer;
    request.sealObject = this;
    int result = ListKeySeals(request.seals, sealMode);
    if (result == 0) {
        SealDialogAnswer answer;
        // Without a Presenter, a default-constructed answer is used, and its password and ok flag
        // still decide the outcome.
        if (Presenter) answer = Presenter->RunSealDialog(request);
        // The password is stored whether or not the dialog was confirmed.
        FPassword = answer.password;
        // A declined dialog gives -1, which is kept apart from the text codes returned above.
        result = answer.ok ? 0 : -1;
    }
    return result;
}

bool TSignature::IsSameKey() {
    return keys_.IsSameKey(KeyLocation(), FSealInfo.KeySerial);
}

int TSignature::VerifyPin(const std::u16string& pin, bool sameKey, bool skip) {
    return keys_.VerifyPin(KeyLocation(), FSealInfo.KeySerial, pin, sameKey, skip);
}

int TSignature::SetPinTag() {
    return keys_.SetPinTag();
}

bool TSignature::HasPinTag() {
    return keys_.HasPinTag();
}

int TSignature::ClearPinTag() {
    return keys_.ClearPinTag();
}

int TSignature::SavePin(const std::u16string& pin) {
    return keys_.SavePin(pin);
}

std::u16string TSignature::LoadPin() {
    return keys_.LoadPin();
}

int TSignature::GetKeyCount() {
    return keys_.KeyCount(KeyLocation());
}

int TSignature::ShowSealParams() {
    if (!keys_.ready()) return kTextNoSealModule;
    // Options are reloaded only when the parameter dialog returns true; once the module is ready,
    // the result is 0 either way.
    if (Presenter && Presenter->RunSealParamDialog(*this)) LoadOptions();
    return 0;
}

}  // namespace quillon
