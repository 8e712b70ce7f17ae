#pragma once
// What the commands that read the trust store share: the option that names
// its folder, and the folder a command line asks for.

#include <string>

#include "tools/quillon/CommandLine.h"

namespace quillon::tool {

inline constexpr Option kTrustOption{
    "--trust", "DIR",
    "the trust store's folder (else the setting TrustFolder, else trust in the configuration "
    "folder)"};

// The folder of --trust when given, else TSignature::TrustFolder() (the
// settings are read for it).
std::string trustFolderOf(const CommandLine& line);

}  // namespace quillon::tool
