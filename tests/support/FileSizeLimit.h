#pragma once
// A limit on the size of the files a process writes, the way a full disk
// looks to the code under test: a write past the limit stores what fits and
// then fails with EFBIG (the SIGXFSZ the kernel would send is ignored).

#include <signal.h>
#include <sys/resource.h>

#include <functional>

namespace quillon::test {

// Sets the limit for this process until destroyed (or lift()), then puts the
// earlier limit and the earlier SIGXFSZ handling back.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool ok() const { return ok_; }
    // Files may grow again (as far as before).
    void lift();

  private:
    rlimit old_{};
    struct sigaction oldAction_ {};
    bool ok_ = false;
    bool lifted_ = false;
};

// Runs fn in a child process under a FileSizeLimit of `bytes`, which fn may
// lift; answers fn's result (the child's exit code), or 100 when the child
// did not exit normally. The parent's own limit never changes.
int inSizeLimitedChild(rlim_t bytes, const std::function<int(FileSizeLimit&)>& fn);

}  // namespace quillon::test
