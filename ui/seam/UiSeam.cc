#include "ui/seam/UiSeam.h"

#include <atomic>

namespace quillon {

namespace {

std::atomic<UiSeam*> g_seam{nullptr};

}  // namespace

UiSeam* currentUiSeam() {
    return g_seam.load();
}

UiSeam* setUiSeam(UiSeam* seam) {
    return g_seam.exchange(seam);
}

}  // namespace quillon
