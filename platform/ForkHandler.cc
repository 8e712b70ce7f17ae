/*
 * Registers a handler that runs only in the child, through pthread_atfork; a null handler is
 * refused.
 */
#include "platform/ForkHandler.h"

#include <pthread.h>

namespace quillon {

bool runInChildAfterFork(void (*handler)()) {
    return handler && pthread_atfork(nullptr, nullptr, handler) == 0;
}

}  // namespace quillon
