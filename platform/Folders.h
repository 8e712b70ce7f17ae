#pragma once
// The folders the component keeps its files in. All paths are UTF-8 and
// absolute; an empty text means the folder could not be made or trusted.

#include <string>

namespace quillon {

// The user's private temporary folder: "quillon-<uid>" under $XDG_RUNTIME_DIR,
// else $TMPDIR, else /tmp, made with mode 0700. A folder of that name that is
// not a real directory, not ours or open to others is never used; a fresh
// private folder (made with mkdtemp next to it) is used instead for the rest of
// the process.
std::string privateTempFolder();

// $XDG_CONFIG_HOME/quillon, else ~/.config/quillon; made when missing.
std::string configFolder();

// $XDG_CACHE_HOME/quillon, else ~/.cache/quillon; made when missing, and
// used only when it is private (the engine parses what it keeps there).
std::string cacheFolder();
// $XDG_DATA_HOME/quillon, else ~/.local/share/quillon; made when missing.
std::string dataFolder();

// True when path is a directory (not a symbolic link) owned by the effective
// user with mode exactly 0700.
bool isPrivateFolder(const std::string& path);

}  // namespace quillon
