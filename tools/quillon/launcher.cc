// quillon: starts the program beside it that holds the command asked for,
// with the same arguments. quillon-plain holds the commands that draw
// nothing and loads no drawing libraries; quillon-full holds every command
// and answers help, a missing command and an unknown one. The launcher
// calls nothing beyond the C library, linked in statically where the build
// allows it, so that it starts without loading a shared library.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The commands of quillon-plain (made by the build from its list).
constexpr const char* kPlainCommands[] = {
#include "PlainCommands.inc"
};

bool isPlain(const char* command) {
    for (const char* name : kPlainCommands)
        if (std::strcmp(command, name) == 0) return true;
    return false;
}

// A long document's seal check builds tens of megabytes of small values on
// the heap, and each page of memory first touched costs a fault (many
// microseconds on a virtual machine): asked to back the heap with large
// pages, the system takes one fault where it would take 512, as it does for
// the block pools' regions. The C library reads the setting from the
// environment when a program starts, so the program started here gets it,
// after whatever tunables the caller set; a caller that chose its own heap
// pages keeps its choice. A library that knows no such setting ignores it.
void askLargeHeapPages() {
    constexpr const char* kTunables = "GLIBC_TUNABLES";
    constexpr const char* kSetting = "glibc.malloc.hugetlb=1";
    const char* had = std::getenv(kTunables);
    if (!had || !*had) {
        setenv(kTunables, kSetting, 1);
        return;
    }
    if (std::strstr(had, "glibc.malloc.hugetlb")) return;
    char value[4096];
    const int n = std::snprintf(value, sizeof value, "%s:%s", had, kSetting);
    if (n > 0 && static_cast<size_t>(n) < sizeof value) setenv(kTunables, value, 1);
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc >= 2 && isPlain(argv[1]) ? "quillon-plain" : "quillon-full";
    // The folder of this program's own file, whatever path it was started by.
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        std::fprintf(stderr, "quillon: cannot find the folder of its own program file\n");
        return 127;
    }
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    const size_t folder = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folder + std::strlen(program) + 1 > sizeof path) {
        std::fprintf(stderr, "quillon: the path of its program file is too long\n");
        return 127;
    }
    std::strcpy(path + folder, program);
    askLargeHeapPages();
    execv(path, argv);
    std::fprintf(stderr, "quillon: cannot start %s: %s\n", path, std::strerror(errno));
    return 127;
}
