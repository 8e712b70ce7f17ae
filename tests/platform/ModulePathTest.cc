// The file behind an address, checked against the kernel's own map of the
// process (/proc/self/maps).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ModulePath.h"

namespace quillon {
namespace {

// The file /proc/self/maps names for the mapping that holds address.
std::string mappedFile(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode >> path;
        const size_t dash = range.find('-');
        const auto from = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (at >= from && at < to) return path;
    }
    return {};
}

int localFunction() {
    return 1;
}

TEST(ModulePath, NamesTheFileTheKernelMappedAtTheAddress) {
    // One address in this program, one in the C library.
    const void* inProgram = reinterpret_cast<const void*>(&localFunction);
    const void* inLibrary = reinterpret_cast<const void*>(&std::strlen);
    for (const void* address : {inProgram, inLibrary}) {
        const std::string path = ModulePathOf(address);
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
        EXPECT_TRUE(std::filesystem::equivalent(path, mappedFile(address))) << path;
    }
    EXPECT_NE(ModulePathOf(inProgram), ModulePathOf(inLibrary));
}

TEST(ModulePath, AnAddressNoFileHoldsHasNoPath) {
    int onTheStack = 0;
    EXPECT_EQ(ModulePathOf(&onTheStack), "");
    EXPECT_EQ(ModulePathOf(nullptr), "");
}

}  // namespace
}  // namespace quillon
