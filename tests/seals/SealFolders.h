#pragma once
// The folders a seal object of a test keeps its files in (settings, data):
// a temporary folder of the test's own, set in the environment for the
// test's life. Tests hold it before their seal objects.

#include "support/TestSupport.h"

namespace quillon::test {

struct SealFolders {
    SealFolders()
        : config("XDG_CONFIG_HOME", (temp / "config").string()),
          data("XDG_DATA_HOME", (temp / "data").string()) {}

    TempDir temp;
    ScopedEnv config, data;
};

}  // namespace quillon::test
