#pragma once
// Where the code of this process lives on disk: the file (a program or a
// shared library) that holds a given address, as registration writes it for
// hosts to load.

#include <string>

namespace quillon {

// The absolute path of the file mapped at address; empty when no loaded
// file holds it.
std::string ModulePathOf(const void* address);

}  // namespace quillon
