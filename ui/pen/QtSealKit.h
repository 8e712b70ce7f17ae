#pragma once
// The seal components of a window: this system's software seal kit, with
// the pen window of QtHandwriting as its handwriting component.

#include <memory>

#include "platform/sealkit/SealComponentFactory.h"

class QWidget;

namespace quillon {

// owner: the window the pen windows centre on (may be null; kept as a
// guarded pointer, so the kit may outlive it).
std::shared_ptr<SealComponentFactory> makeQtSealKit(QWidget* owner);

}  // namespace quillon
