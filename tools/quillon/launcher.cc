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
    execv(path, argv);
    std::fprintf(stderr, "quillon: cannot start %s: %s\n", path, std::strerror(errno));
    return 127;
}
