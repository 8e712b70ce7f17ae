#include "platform/ModulePath.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace quillon {

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    // The loader keeps the name it was given, which may be relative to the
    // folder the process was in then; a host reading the path later needs
    // it whole.
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string() : whole.lexically_normal().string();
}

}  // namespace quillon
