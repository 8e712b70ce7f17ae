#pragma once
// The seal subcommands that sign, place in series and move seals, reached
// through `quillon seal`: each receives the words after its own name and
// returns the exit code.

#include <memory>
#include <string>
#include <vector>

namespace quillon {
class TSignature;
}

namespace quillon::tool {

int runSealSign(const std::vector<std::string>& args);
int runSealSeries(const std::vector<std::string>& args);
int runSealMove(const std::vector<std::string>& args);

// A seal object working with the key in folder key (any key when empty).
std::unique_ptr<TSignature> sealObjectFor(const std::string& key);
// Exit code 3 after "quillon COMMAND: WHAT (CODE) TEXT" on standard error,
// TEXT being the language text of a positive code.
int sealRefused(const char* command, const char* what, int code);

}  // namespace quillon::tool
