#pragma once
// A folder of files the engine makes from data it carries and that later
// processes reuse: a stamp file, written after every other file, records the
// version of the data and, for each file, its digest and its status (size,
// inode, modification and change times). Checking compares the status only,
// so a process that starts reads none of the files. While the stamp and the
// files agree nothing is written; a folder that disagrees (a process killed
// while filling it, a file cut short, changed, replaced or touched) is filled
// again, each file replaced whole so a reader never sees part of one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct StampedFile {
    // Relative to the folder; one level of subfolder at most ("cMap/x/y" is
    // fine too: every folder on the way is made).
    std::string name;
    // The file's bytes; nullopt when they cannot be made.
    std::function<std::optional<std::string>()> make;
};

// A 64-bit digest of bytes, for telling versions of carried data and copies
// of files apart (not against someone who forges them: the folder is
// private to the user).
uint64_t contentDigest(std::string_view bytes, uint64_t seed = 0);

// The stamp's file name inside the folder.
inline constexpr std::string_view kStampFileName = ".stamp";
// The form of the stamp, for users that name their folder after what it
// holds: a folder filled by a build that writes stamps of another form is
// not one this build can use.
inline constexpr uint64_t kStampFormat = 2;

// True when folder holds every file as its stamp for version records them:
// each a regular file whose status is the one recorded when it was made.
bool stampedFolderIsValid(const std::string& folder, std::string_view version,
                          const std::vector<StampedFile>& files);

// Makes folder hold the files of version: nothing is written when it already
// does; otherwise the stamp is removed, every file made and replaced whole
// (readable by the owner only), read back and digested, and a new stamp
// written last. False when a file could not be made, written or read back
// as made (the folder then has no stamp).
bool fillStampedFolder(const std::string& folder, std::string_view version,
                       const std::vector<StampedFile>& files);

}  // namespace quillon
