#include "platform/SharedMemory.h"

namespace quillon {

SharedMemoryView::~SharedMemoryView() {
    close();
}

std::string SharedMemoryView::plainName(std::string_view) {
    return {};
}

bool SharedMemoryView::open(std::string_view) {
    return false;
}

void SharedMemoryView::close() {}

}  // namespace quillon
