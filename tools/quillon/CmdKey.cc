// `quillon key`: software seal keys. `key create` makes one, `key info`
// tells what a key holds and whether a PIN opens it.

#include <string>
#include <vector>

#include "tools/quillon/Command.h"

namespace quillon::tool {

int runKeyCreate(const std::vector<std::string>& args);
int runKeyInfo(const std::vector<std::string>& args);

namespace {

int runKey(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "create") {
        return runKeyCreate(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (!args.empty() && args[0] == "info") {
        return runKeyInfo(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    return usageError("key");
}

const QuillonCommand command(
    "key",
    "key create DIR --pin PIN --unit UNIT --user USER --seal NAME=PICTURE... [--days N]\n"
    "         | key info DIR [--pin PIN]   make a software seal key; show one",
    runKey);

}  // namespace
}  // namespace quillon::tool
