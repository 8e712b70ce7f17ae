#pragma once
// A seal key on disk: one folder holding the manifest, the PKCS #12 bundle
// (certificate and private key under the PIN), the public certificate, the
// seal pictures and the count of wrong PINs. Everything in it is untrusted:
// files are read only by plain names directly inside the folder, never
// through a symbolic link, and never beyond a size bound.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class SealKeyFolder {
  public:
    static constexpr const char* kManifestName = "SealKey.xml";
    static constexpr const char* kBundleName = "SealKey.p12";
    static constexpr const char* kCertificateName = "SealKey.pem";
    static constexpr const char* kPinStateName = "PinState";

    // Opens the folder; isOpen() is false when it is not a folder.
    explicit SealKeyFolder(std::string path);
    ~SealKeyFolder();
    SealKeyFolder(const SealKeyFolder&) = delete;
    SealKeyFolder& operator=(const SealKeyFolder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // A name that stays in the folder: not empty, at most 128 bytes, no '/',
    // no control character, not starting with '.'.
    static bool isPlainName(std::string_view name);
    // A regular file of at most maxBytes directly in the folder; false for a
    // name that is not plain, a link, anything but a regular file, a larger
    // file or a read error.
    bool readFile(std::string_view name, size_t maxBytes, std::string* out) const;
    // Replaces a file of the folder whole (temporary file and rename).
    bool writeFile(std::string_view name, std::string_view bytes, unsigned mode) const;
    bool hasFile(std::string_view name) const;
    // Waits for the folder's lock and holds it until this object is gone:
    // the folder is locked itself (its files are replaced whole, so a lock
    // on one of them would not outlive the next write). Each holder opens
    // the folder on its own, so holders in one process exclude each other
    // as holders in different processes do. Advisory: it binds only those
    // who take it. False when the folder's file system cannot lock.
    bool lock();
    // Anything by that name (a link, a folder, a file).
    bool hasEntry(std::string_view name) const;
    // The plain names directly in the folder, sorted; at most maxEntries
    // entries are looked at.
    std::vector<std::string> names(size_t maxEntries) const;
    // Removes an entry that is not a folder; false when there is none or it
    // cannot be removed.
    bool removeFile(std::string_view name) const;

    // The key folders at a location: the location itself when it is a key
    // folder or a file in one; else the key folders directly inside it,
    // sorted by name (at most maxKeys; at most 4096 entries are looked at).
    static std::vector<std::string> findKeys(const std::string& location, size_t maxKeys = 64);

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace quillon
