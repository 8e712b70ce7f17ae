#pragma once
// Bytes from the kernel's random generator, for whatever must not be guessed
// or repeated: names of temporary files, identifiers, initialisation
// vectors. Every reader of random bytes goes through here, so they all retry
// and fail alike.

#include <cstddef>

namespace quillon {

// Fills all n bytes of out from the kernel's generator (getrandom), retrying
// after an interruption or a short read; where the kernel has no getrandom
// the bytes come from /dev/urandom instead. False when the bytes cannot be
// had: out may then hold some of them and must not be used. Never waits on
// a failing source: any failure other than an interruption ends it.
bool randomBytes(void* out, std::size_t n);

// What randomBytes does, with the system call and the fallback file given,
// so that interruptions, short reads and failures can be driven in tests.
// call behaves as getrandom without flags: the bytes written, or -1 with
// errno set.
using RandomCall = long (*)(void* out, std::size_t n);
bool randomBytesFrom(RandomCall call, const char* fallbackPath, void* out, std::size_t n);

}  // namespace quillon
