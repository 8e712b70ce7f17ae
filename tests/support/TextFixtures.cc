/*
 * Runs the text-fixture script once per process into a folder kept until exit. A failure yields an
 * empty path rather than throwing, so tests can skip.
 */
#include "support/TextFixtures.h"

#include "support/TestSupport.h"

namespace quillon::test {

const std::filesystem::path& textFixtures() {
    static TempDir holder;
    static const std::filesystem::path dir = [] {
        CommandResult r =
            runCommand({"python3", (sourceDir() / "tests/fixtures/make_text_fixtures.py").string(),
                        holder.path().string()});
        return r.exitCode == 0 ? holder.path() : std::filesystem::path();
    }();
    return dir;
}

}  // namespace quillon::test
