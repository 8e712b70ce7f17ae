/*
 * Holds one process-wide PIN and a mark behind a mutex, so that engines on different threads see
 * one state. The old PIN's bytes are overwritten before the PIN is replaced or forgotten.
 */
#include "platform/sealkit/PinMemory.h"

#include <openssl/crypto.h>

namespace quillon {

namespace {
void wipe(std::string& s) {
    // OPENSSL_cleanse overwrites the bytes in a way the compiler may not drop, unlike a plain
    // clear().
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}
}  // namespace

PinMemory& PinMemory::processWide() {
    static PinMemory memory;
    return memory;
}

void PinMemory::save(const std::string& pin) {
    std::lock_guard<std::mutex> guard(lock_);
    wipe(pin_);
    pin_ = pin;
}

std::string PinMemory::load() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy, which forget() does not wipe.
    return pin_;
}

int PinMemory::setMark() {
    std::lock_guard<std::mutex> guard(lock_);
    if (mark_) return 0;
    mark_ = true;
    return 1;
}

bool PinMemory::hasMark() const {
    std::lock_guard<std::mutex> guard(lock_);
    return mark_;
}

int PinMemory::clearMark() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!mark_) return 0;
    mark_ = false;
    return 1;
}

void PinMemory::forget() {
    std::lock_guard<std::mutex> guard(lock_);
    wipe(pin_);
    mark_ = false;
}

}  // namespace quillon
