#pragma once
// State a forked child must not share with its parent, such as bytes kept
// back from the random generator: a handler run in the child right after a
// fork drops it.

namespace quillon {

// Registers handler to run in the child after every fork of this process.
// False when it could not be registered (the caller then keeps no such
// state).
bool runInChildAfterFork(void (*handler)());

}  // namespace quillon
