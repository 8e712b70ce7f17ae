// `quillon key info DIR [--pin PIN]`: the serial and seals of a key, its
// certificate's subject and validity, and whether a PIN opens it. A PIN
// given here is checked like any other: a wrong one counts towards locking
// the key.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sealkit/FolderKeyEngine.h"
#include "platform/sealkit/GifProbe.h"
#include "platform/sealkit/OpenSslCertificateComponent.h"
#include "platform/sealkit/SealKeyFolder.h"
#include "platform/sealkit/SealKitCodes.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {
namespace {

// Prints what a seal key folder holds, then optionally checks a PIN, in a fixed order.
// FolderKeyEngine opens the key and supplies its serial, its items and each item's picture.
// SealKeyFolder and OpenSslCertificateComponent read and describe the stored certificate. The PIN
// check runs last, so the listing is printed even when the check then fails or locks the key. The
// exit status is 1 when the key cannot be opened, the PIN is not accepted or cannot be tried, or
// standard output cannot be flushed.
constexpr Option kOptions[] = {
    {"--pin", "PIN", "checks the PIN (a wrong one counts towards locking the key)"},
};
constexpr CommandSyntax kSyntax{"key info", "DIR", kOptions,
                                "what a software seal key holds; whether the PIN opens it"};

int runKeyInfo(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::string& folderPath = line.words()[0];
    const bool havePin = line.has("--pin");
    const std::string pin = line.value("--pin");
    if (folderPath.empty()) return usageError(kSyntax);

    SealKitOptions options;
    options.keyLocation = folderPath;
    FolderKeyEngine engine(options);
    // Only kSealKitNoKey is reported as a missing key; any other nonzero result is reported as
    // damage.
    const int opened = engine.OpenKey(true);
    if (opened == kSealKitNoKey) {
        std::fprintf(stderr, "quillon key info: no seal key in %s\n", folderPath.c_str());
        return 1;
    }
    if (opened != 0) {
        std::fprintf(stderr, "quillon key info: the key in %s is damaged\n", folderPath.c_str());
        return 1;
    }
    std::string serial;
    engine.KeySerial(&serial);
    int count = 0;
    engine.ItemCount(&count);
    std::printf("serial: %s\nitems: %d\n", serial.c_str(), count);
    for (int i = 0; i < count; ++i) {
        SealKeyItem item;
        // An item that cannot be read is skipped without a line, so fewer than count item lines
        // may be printed.
        if (!engine.GetItem(i, &item)) continue;
        GifInfo gif;
        const std::string picture = engine.Picture(item.pictureRef);
        // Stays "unreadable" when the stored picture does not probe as a GIF.
        std::string pixels = "unreadable";
        if (probeGif(picture, &gif)) {
            pixels = std::to_string(gif.width) + "x" + std::to_string(gif.height);
        }
        std::printf(
            "item %d: name=%s; seal-serial=%s; unit=%s; user=%s; size=%sx%s cm; "
            "picture=%s %s\n",
            i, item.name.c_str(), item.sealSerial.c_str(), item.unit.c_str(), item.user.c_str(),
            item.width.c_str(), item.height.c_str(), item.pictureRef.c_str(), pixels.c_str());
    }

    // Takes the first key that findKeys returns. When none is found, the folder is built with an
    // empty path.
    const std::vector<std::string> keys = SealKeyFolder::findKeys(folderPath, 1);
    SealKeyFolder folder(keys.empty() ? std::string() : keys.front());
    std::string pem;
    OpenSslCertificateComponent certificates(folderPath, std::string());
    CertificateSummary summary;
    if (folder.readFile(SealKeyFolder::kCertificateName,
                        OpenSslCertificateComponent::kMaxCertificateBytes, &pem) &&
        certificates.Describe(pem, &summary)) {
        std::printf(
            "subject: %s\nissuer: %s\ncertificate-serial: %s\nnot-before: %s\n"
            "not-after: %s\n",
            summary.subject.c_str(), summary.issuer.c_str(), summary.serial.c_str(),
            summary.notBefore.c_str(), summary.notAfter.c_str());
    } else {
        // Covers both a certificate file that cannot be read and one that cannot be described.
        std::printf("subject: unreadable\n");
    }

    int status = 0;
    // Without --pin the status stays 0, so a key that opens is reported as success.
    if (!havePin) {
        std::printf("pin: not checked\n");
    } else if (engine.PinFailures() >= engine.maxPinFailures()) {
        // A locked key refuses the right PIN as well: the PIN was not tried.
        std::printf("pin: not checked, the key is locked\n");
        status = 1;
    } else {
        int result = 0;
        // The outcome is taken from result, not from the call's return value; 0 means the PIN is
        // right.
        engine.CheckPin(pin, 0, &result);
        if (result == 0) {
            std::printf("pin: right\n");
        } else if (result == kSealKitWrongPin) {
            // The tries left are read after CheckPin. For example, a maximum of 5 with 3 failures
            // recorded prints "2 of 5 tries left".
            std::printf("pin: wrong (%d of %d tries left)\n",
                        engine.maxPinFailures() - engine.PinFailures(), engine.maxPinFailures());
            status = 1;
        } else if (result == kSealKitKeyLocked) {
            std::printf("pin: wrong, the key is locked now\n");
            status = 1;
        } else {
            std::printf("pin: cannot be checked (the key's bundle is damaged)\n");
            status = 1;
        }
    }
    // A failed flush returns 1 even when the PIN check succeeded.
    if (std::fflush(stdout) != 0) return 1;
    return status;
}

// Registers the command under kSyntax's name at static initialization.
const QuillonCommand kKeyInfo(kSyntax, runKeyInfo);

}  // namespace
}  // namespace quillon::tool
