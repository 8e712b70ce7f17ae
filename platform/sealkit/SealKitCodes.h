#pragma once
// What the seal kit's components answer besides 0 (success). The seal code
// hands these on to the user as they are, so each is the number of a text in
// the language table.

namespace quillon {

// No seal key where the key should be.
inline constexpr int kSealKitNoKey = 1;
// The PIN is wrong; the key stays usable.
inline constexpr int kSealKitWrongPin = 2;
// Too many wrong PINs: the key refuses every further PIN.
inline constexpr int kSealKitKeyLocked = 3;
// There is no fingerprint reader on this system.
inline constexpr int kSealKitNoFingerprint = 4;
// The key's files are damaged or do not make a seal key.
inline constexpr int kSealKitKeyDamaged = 21;

}  // namespace quillon
