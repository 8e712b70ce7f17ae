#pragma once
// A low limit on the number of files this process may hold open, set for a
// scope: room for what is open now plus `spare` more. Shows whether work
// keeps a descriptor per object it makes. Header only.

#include <sys/resource.h>

#include <filesystem>
#include <system_error>

namespace quillon::test {

class OpenFileLimit {
  public:
    explicit OpenFileLimit(rlim_t spare) {
        if (getrlimit(RLIMIT_NOFILE, &old_) != 0) return;
        std::error_code ec;
        rlim_t open = 0;
        for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
             it.increment(ec))
            ++open;
        if (ec) return;
        rlimit lowered = old_;
        // The highest descriptor in use bounds what may be opened, not the
        // count: leave room above the count for gaps.
        lowered.rlim_cur = open + spare + 16;
        if (lowered.rlim_cur >= old_.rlim_cur) return;
        ok_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~OpenFileLimit() {
        if (ok_) setrlimit(RLIMIT_NOFILE, &old_);
    }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

    // False when the limit could not be lowered.
    bool ok() const { return ok_; }

  private:
    rlimit old_{};
    bool ok_ = false;
};

}  // namespace quillon::test
