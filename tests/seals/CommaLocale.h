#pragma once
// A locale that writes numbers with a decimal comma, set for one scope:
// what the engine writes into documents must not follow it. Built into a
// folder of the test's own when the machine has none installed (before the
// C library is pointed there: it remembers a folder where it found none).

#include <clocale>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TestSupport.h"

namespace quillon::test {

class CommaLocale {
  public:
    explicit CommaLocale(const std::filesystem::path& folder)
        : saved_(std::setlocale(LC_ALL, nullptr)) {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
            std::filesystem::create_directories(folder);
            runCommand(
                {"localedef", "-i", "de_DE", "-f", "UTF-8", (folder / "de_DE.UTF-8").string()});
            locpath_.emplace("LOCPATH", folder.string());
        }
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when no such locale could be made (the caller skips).
    bool active() const { return active_; }

  private:
    std::string saved_;
    std::optional<ScopedEnv> locpath_;
    bool active_ = false;
};

}  // namespace quillon::test
