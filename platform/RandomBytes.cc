#include "platform/RandomBytes.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace quillon {

namespace {

long kernelRandom(void* out, std::size_t n) {
    return getrandom(out, n, 0);
}

// The rest of the bytes from a file that never ends (the generator's device);
// false when it cannot be opened, fails or ends.
bool readFromFile(const char* path, unsigned char* out, std::size_t n) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    std::size_t have = 0;
    while (have < n) {
        const ssize_t got = read(fd, out + have, n - have);
        if (got > 0) {
            have += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    const int saved = errno;
    close(fd);
    errno = saved;
    return have == n;
}

}  // namespace

bool randomBytesFrom(RandomCall call, const char* fallbackPath, void* out, std::size_t n) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t have = 0;
    while (have < n) {
        const long got = call(bytes + have, n - have);
        if (got > 0) {
            // A call never gives more than asked; one that claims to would
            // run past the buffer.
            if (static_cast<unsigned long>(got) > n - have) return false;
            have += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        // Only a kernel without the call sends us to the device: any other
        // failure (or a call that gives nothing) is an answer.
        if (got < 0 && errno == ENOSYS) return readFromFile(fallbackPath, bytes + have, n - have);
        return false;
    }
    return true;
}

bool randomBytes(void* out, std::size_t n) {
    return randomBytesFrom(kernelRandom, "/dev/urandom", out, n);
}

}  // namespace quillon
