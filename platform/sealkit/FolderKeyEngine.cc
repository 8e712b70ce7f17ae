/*
 * Serves seal keys stored as folders under location_, through the SealKeyEngine calls. OpenKeyEx
 * reads the first key's manifest into manifest_, and ItemCount, GetItem and Picture answer from it
 * only while open_ is set. CheckPin and PinFailures work on the opened folder, or else on the
 * first one found. A PIN check locks the folder, reads the failure count file, the manifest and
 * the bundle, and writes the count back. Saving a PIN and its mark is handed to the shared
 * PinMemory.
 */
#include "platform/sealkit/FolderKeyEngine.h"

#include <algorithm>
#include <charconv>

#include "platform/sealkit/GifProbe.h"
#include "platform/sealkit/SealKeyBundle.h"
#include "platform/sealkit/SealKeyFolder.h"
#include "platform/sealkit/SealKitCodes.h"

namespace quillon {

namespace {

// Returns the text from the last dot on, with ASCII capitals lowered, so "Seal.GIF" gives ".gif".
// A name without a dot gives an empty string.
std::string lowerExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ext;
}

// The count file holds this prefix, the number and a newline, as in "failures=2\n".
constexpr std::string_view kFailuresPrefix = "failures=";

}  // namespace

// The configured limit is clamped, so 0 becomes 1 and 150 becomes 99.
FolderKeyEngine::FolderKeyEngine(const SealKitOptions& options, PinMemory& memory)
    : location_(options.keyLocation),
      maxFailures_(std::clamp(options.maxPinFailures, kMinPinFailures, kMaxPinFailures)),
      memory_(memory) {}

bool FolderKeyEngine::Answers(std::string_view name) const {
    return name == "LoadSignatureEx" || name == "WebExistsGlobalPinTag";
}

// Finding a key here does not open it or change any state.
std::string FolderKeyEngine::currentFolder() const {
    if (open_) return openFolder_;
    std::vector<std::string> keys = SealKeyFolder::findKeys(location_, 1);
    return keys.empty() ? std::string() : keys.front();
}

// Returns true even when there is no key or its manifest does not read; serial is then left empty.
bool FolderKeyEngine::KeySerial(std::string* serial) {
    serial->clear();
    std::vector<std::string> keys = SealKeyFolder::findKeys(location_, 1);
    if (keys.empty()) return true;
    SealKeyFolder folder(keys.front());
    std::string xml;
    SealKeyManifest manifest;
    if (folder.readFile(SealKeyFolder::kManifestName, SealKeyManifest::kMaxBytes, &xml) &&
        manifest.parse(xml)) {
        *serial = manifest.serial;
    }
    return true;
}

int FolderKeyEngine::OpenKey(bool openItems) {
    return OpenKeyEx(openItems, -1);
}

// State is reset before anything is read, so a failed open leaves no key open. Both arguments are
// ignored, and 0 means the key is open.
int FolderKeyEngine::OpenKeyEx(bool, int) {
    open_ = false;
    openFolder_.clear();
    manifest_ = SealKeyManifest{};
    std::vector<std::string> keys = SealKeyFolder::findKeys(location_, 1);
    if (keys.empty()) return kSealKitNoKey;
    SealKeyFolder folder(keys.front());
    std::string xml;
    if (!folder.readFile(SealKeyFolder::kManifestName, SealKeyManifest::kMaxBytes, &xml) ||
        !manifest_.parse(xml)) {
        return kSealKitKeyDamaged;
    }
    open_ = true;
    openFolder_ = keys.front();
    return 0;
}

bool FolderKeyEngine::ItemCount(int* count) {
    *count = open_ ? static_cast<int>(manifest_.items.size()) : 0;
    return true;
}

bool FolderKeyEngine::GetItem(int index, SealKeyItem* item) {
    if (!open_ || index < 0 || static_cast<size_t>(index) >= manifest_.items.size()) return false;
    const SealKeyManifestItem& m = manifest_.items[static_cast<size_t>(index)];
    // A picture named "A.GIF" gives ".gif", and one without a dot gives an empty type.
    item->fileType = lowerExtension(m.picture);
    item->name = m.name;
    item->sealSerial = m.sealSerial;
    item->unit = m.unit;
    item->user = m.user;
    item->width = m.width;
    item->height = m.height;
    item->pictureRef = m.picture;
    return true;
}

std::string FolderKeyEngine::Picture(const std::string& pictureRef) {
    if (!open_) return {};
    // Only pictures the manifest lists are read, so a caller cannot name any other file in the
    // folder.
    bool listed =
        std::any_of(manifest_.items.begin(), manifest_.items.end(),
                    [&](const SealKeyManifestItem& m) { return m.picture == pictureRef; });
    if (!listed) return {};
    SealKeyFolder folder(openFolder_);
    std::string bytes;
    if (!folder.readFile(pictureRef, kMaxSealPictureBytes, &bytes)) return {};
    GifInfo info;
    // Only ".gif" pictures are checked by probeGif; pictures of other types are returned as read.
    if (lowerExtension(pictureRef) == ".gif" && !probeGif(bytes, &info)) return {};
    return bytes;
}

int FolderKeyEngine::readFailures(const SealKeyFolder& folder) const {
    int counted = 0;
    std::string text;
    // Whatever stands in the count file's place without reading as a count
    // (a link, a folder, a damaged file) counts as locked.
    if (folder.hasEntry(SealKeyFolder::kPinStateName)) {
        // Reads at most 64 bytes. A single trailing newline is dropped, then the rest must be the
        // prefix followed by a non-negative number, and nothing else. For example "failures=-1"
        // and "failures=" both count as maxFailures_.
        if (!folder.readFile(SealKeyFolder::kPinStateName, 64, &text)) return maxFailures_;
        std::string_view v = text;
        if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
        if (v.substr(0, kFailuresPrefix.size()) != kFailuresPrefix) return maxFailures_;
        v.remove_prefix(kFailuresPrefix.size());
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), counted);
        if (v.empty() || ec != std::errc() || end != v.data() + v.size() || counted < 0) {
            return maxFailures_;
        }
    }
    // A count that could not be written earlier still holds for that folder, and the larger of the
    // two counts is used.
    if (folder.path() == unwritableFolder_) counted = std::max(counted, unwritableFailures_);
    return counted;
}

void FolderKeyEngine::writeFailures(const SealKeyFolder& folder, int failures) {
    const std::string text = std::string(kFailuresPrefix) + std::to_string(failures) + "\n";
    // On success the remembered count for that folder is dropped, because the file now holds it.
    // On failure only this one folder and its count are remembered.
    if (folder.writeFile(SealKeyFolder::kPinStateName, text, 0600)) {
        if (folder.path() == unwritableFolder_) unwritableFolder_.clear();
        return;
    }
    unwritableFolder_ = folder.path();
    unwritableFailures_ = failures;
}

int FolderKeyEngine::PinFailures() {
    std::string path = currentFolder();
    // A return of -1 means there is no key, which is different from a count of 0.
    if (path.empty()) return -1;
    SealKeyFolder folder(path);
    return readFailures(folder);
}

// Always returns true. The outcome goes to result, and the second argument is ignored.
bool FolderKeyEngine::CheckPin(const std::string& pin, int, int* result) {
    std::string path = currentFolder();
    if (path.empty()) {
        *result = kSealKitNoKey;
        return true;
    }
    SealKeyFolder folder(path);
    // Tries on one key take turns, from whichever engine or process: the
    // count read, the PIN tried and the count written are one step, so no
    // more PINs are tried than the count allows. Where the file system has
    // no locks the tries go on unguarded, as the count is no safeguard
    // against whoever can write the folder anyway.
    folder.lock();
    *result = checkPinLocked(folder, pin);
    return true;
}

int FolderKeyEngine::checkPinLocked(const SealKeyFolder& folder, const std::string& pin) {
    const int failures = readFailures(folder);
    // A locked key is refused before the bundle is read or a PIN is tried.
    if (failures >= maxFailures_) return kSealKitKeyLocked;
    std::string xml, bundle;
    SealKeyManifest manifest;
    if (!folder.readFile(SealKeyFolder::kManifestName, SealKeyManifest::kMaxBytes, &xml) ||
        !manifest.parse(xml) ||
        !folder.readFile(SealKeyFolder::kBundleName, SealKeyBundle::kMaxBytes, &bundle)) {
        return kSealKitKeyDamaged;
    }
    // A bundle changed since the key was made fails the integrity code under
    // every PIN; the digest tells that apart without trying one, so damage
    // is never counted as a wrong PIN. Older manifests have no digest: there
    // only a bundle that does not read as one is known to be damaged.
    if (!manifest.bundleDigest.empty() && SealKeyBundle::digest(bundle) != manifest.bundleDigest) {
        return kSealKitKeyDamaged;
    }
    std::string certificate;
    switch (SealKeyBundle::certificate(bundle, pin, &certificate)) {
        case SealKeyBundle::Result::Ok:
            break;
        case SealKeyBundle::Result::WrongPin:
            // With a limit of 3 and 2 failures, a wrong PIN writes 3 and reports locked rather
            // than wrong.
            writeFailures(folder, failures + 1);
            return failures + 1 >= maxFailures_ ? kSealKitKeyLocked : kSealKitWrongPin;
        case SealKeyBundle::Result::Damaged:
            return kSealKitKeyDamaged;
    }
    // A certificate that does not match the manifest is damage, and the count is not raised.
    if (!certificateMatches(certificate, manifest)) return kSealKitKeyDamaged;
    // The count is written only when it is not already 0, which saves a write on each right PIN.
    if (failures > 0) writeFailures(folder, 0);
    return 0;
}

bool FolderKeyEngine::certificateMatches(const std::string& certificateDer,
                                         const SealKeyManifest& manifest) {
    SealKeyBundleSubject subject;
    if (!SealKeyBundle::subjectOf(certificateDer, &subject)) return false;
    // The serial is compared only for manifests that carry a bundle digest. With no items, all_of
    // gives true.
    if (!manifest.bundleDigest.empty() && subject.serial != manifest.serial) return false;
    return std::all_of(
        manifest.items.begin(), manifest.items.end(), [&](const SealKeyManifestItem& item) {
            return item.unit == subject.organisation && item.user == subject.commonName;
        });
}

int FolderKeyEngine::CheckFingerprint() {
    return kSealKitNoFingerprint;
}

int FolderKeyEngine::SavePin(const std::string& pin) {
    // Returns 1 whatever the PinMemory does with the PIN.
    memory_.save(pin);
    return 1;
}

std::string FolderKeyEngine::LoadPin() {
    return memory_.load();
}

int FolderKeyEngine::SetPinTag() {
    return memory_.setMark();
}

bool FolderKeyEngine::HasPinTag() {
    return memory_.hasMark();
}

int FolderKeyEngine::ClearPinTag() {
    return memory_.clearMark();
}

int FolderKeyEngine::KeyCount() {
    // Called without the limit of 1 that the other lookups pass, so every key found is counted.
    return static_cast<int>(SealKeyFolder::findKeys(location_).size());
}

}  // namespace quillon
