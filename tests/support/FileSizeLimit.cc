/*
 * Lowers the soft file-size limit with SIGXFSZ ignored and restores both afterwards;
 * inSizeLimitedChild applies the limit only inside a forked child.
 */
#include "support/FileSizeLimit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace quillon::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &oldAction_);
    if (getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    rlimit small = old_;
    // Only the soft limit drops, so lift can raise it back to the saved value.
    small.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    lift();
    sigaction(SIGXFSZ, &oldAction_, nullptr);
}

void FileSizeLimit::lift() {
    if (lifted_ || !ok_) return;
    setrlimit(RLIMIT_FSIZE, &old_);
    lifted_ = true;
}

int inSizeLimitedChild(rlim_t bytes, const std::function<int(FileSizeLimit&)>& fn) {
    const pid_t pid = fork();
    if (pid < 0) return 100;
    if (pid == 0) {
        FileSizeLimit limit(bytes);
        // _exit ends the child without running exit handlers, and fn's result reaches the parent
        // as a status from 0 to 255.
        _exit(limit.ok() ? fn(limit) : 100);
    }
    int status = 0;
    // A signal that reaches the test process meanwhile must not pass for the
    // child's failure.
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid) return 100;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

}  // namespace quillon::test
