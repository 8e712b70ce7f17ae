#pragma once
// What the seal subcommands that place, sign, place in series, move and
// delete seals share.

#include <memory>
#include <string>

namespace quillon {
class TSignature;
}

namespace quillon::tool {

// Exit code 3 after "quillon COMMAND: WHAT (CODE) TEXT" on standard error,
// TEXT being the language text of a positive code.
int sealRefused(const char* command, const char* what, int code);

}  // namespace quillon::tool
