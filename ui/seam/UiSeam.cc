/*
 * Keeps the process's seam in an atomic pointer and each window's seam in a dynamic property
 * holding a raw pointer. uiSeamOf walks the parent chain for the nearest property and only then
 * falls back to the process's seam.
 */
#include "ui/seam/UiSeam.h"

#include <QObject>
#include <QVariant>
#include <atomic>

namespace quillon {

namespace {

std::atomic<UiSeam*> g_seam{nullptr};

// The dynamic property that holds a window's seam.
constexpr const char* kSeamProperty = "quillonUiSeam";

}  // namespace

UiSeam* currentUiSeam() {
    return g_seam.load();
}

UiSeam* setUiSeam(UiSeam* seam) {
    return g_seam.exchange(seam);
}

void setUiSeamOf(QObject* window, UiSeam* seam) {
    if (!window) return;
    window->setProperty(kSeamProperty,
                        seam ? QVariant::fromValue(static_cast<void*>(seam)) : QVariant());
}

UiSeam* uiSeamOf(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent()) {
        const QVariant held = o->property(kSeamProperty);
        // A property cleared by setUiSeamOf with null is invalid, so the walk goes on to the
        // parent.
        if (held.isValid()) return static_cast<UiSeam*>(held.value<void*>());
    }
    return currentUiSeam();
}

}  // namespace quillon
