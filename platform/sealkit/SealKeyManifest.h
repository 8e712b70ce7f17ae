#pragma once
// The manifest of a seal key (SealKey.xml): the key's serial and, for each
// seal on it, its name, seal serial, unit, user, size in centimetres and
// picture file. It is read from a folder we do not trust: anything that is
// not a sound manifest within the bounds below is refused whole.
//
//   <SealKey version="2" serial="..." bundleDigest="...">
//     <Item name="..." sealSerial="..." unit="..." user="..."
//           width="4.00" height="4.00" picture="seal1.gif"/>
//   </SealKey>
//
// Version 2 is what keys are made with now: its bundleDigest is the SHA-256
// of SealKey.p12 as made (64 lower-case hexadecimal digits), the tell that
// the bundle was damaged since, and its serial is the serial number of the
// bundle's certificate. Version 1 (older keys) has no bundleDigest, and its
// serial is not tied to the certificate. In both, each item's unit and user
// are the certificate subject's O and CN.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct SealKeyManifestItem {
    std::string name;
    std::string sealSerial;
    std::string unit;
    std::string user;
    std::string width;  // centimetres, decimal text
    std::string height;
    std::string picture;  // a plain file name in the key folder
};

class SealKeyManifest {
  public:
    static constexpr size_t kMaxBytes = 256 * 1024;
    static constexpr size_t kMaxItems = 64;
    static constexpr size_t kMaxText = 256;
    static constexpr size_t kMaxSerial = 64;
    // Sizes are at most this many centimetres.
    static constexpr double kMaxSize = 100.0;

    std::string serial;
    // Empty in a version 1 manifest; serialise() writes version 2 when set.
    std::string bundleDigest;
    std::vector<SealKeyManifestItem> items;

    // Replaces the contents; false (contents cleared) for anything but a sound
    // manifest: a document type declaration (no entities are ever read), an
    // unknown root, version or element, a bundleDigest missing from version 2
    // or present in version 1 or not a digest, a missing, overlong or
    // control-holding text, a
    // size that is not a positive number up to kMaxSize, a picture that is not
    // a plain file name, too many items or bytes.
    bool parse(std::string_view xml);
    // The UTF-8 XML text; parse() reads it back unchanged.
    std::string serialise() const;

    // A serial is 1 to kMaxSerial letters, digits, '-' or '_'.
    static bool isSerial(std::string_view text);
    // A size text: a positive decimal number up to kMaxSize.
    static bool isSize(std::string_view text);
    // A bundle digest: 64 lower-case hexadecimal digits.
    static bool isDigest(std::string_view text);
};

}  // namespace quillon
