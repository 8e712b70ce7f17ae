#pragma once
// Replacing a file so that a reader, or a crash, sees either the old file or
// the whole new one, never a part. The new bytes go to a temporary file made
// exclusively beside the target; only once they are on disk is the temporary
// file renamed over the target, and the folder is synced so the new name
// survives a crash as well (unless the file is one that is made again at
// will: see Durability). Whatever fails before the rename leaves the target
// as it was and no temporary file behind.
//
// Where the filesystem allows, the temporary file has no name until its
// bytes are complete, so a process killed while writing leaves nothing
// behind; it gets a hidden name beside the target only for the moment
// before the rename. Elsewhere it is named from the start. Either name is
// ".NAME.<16 hex digits>-<process id>" (NAME the target's name, cut to 200
// bytes), and the writer holds an flock on the file as long as it lives. A
// file of exactly that form for the same target, whose process is gone and
// which nobody holds a lock on, is what a killed writer left: the next
// AtomicFile for that target removes it. Nothing else is ever removed.
//
// A symbolic link as target is followed: the link stays and its destination
// gets the new bytes. An existing target keeps its permission bits; a new one
// gets the mode asked for, less the process's umask. A target that exists and
// is not a regular file (a device, a FIFO, a folder) is never replaced.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace quillon {

class AtomicFile {
  public:
    // What commit waits for besides the replacement itself.
    enum class Durability {
        // The new bytes and the new name are on disk before commit returns,
        // so a crash right after keeps them: documents, keys, settings.
        Synced,
        // Readers still see the old file or the whole new one, but a crash
        // soon after may leave the old file, or an empty one: for output
        // that is simply made again, such as a rendered picture, where the
        // two syncs would cost more than making it.
        Unsynced,
    };

    // Makes the temporary file beside target; isOpen() tells whether that
    // worked (it does not when the folder is missing or not writable, or
    // the target is not a regular file).
    // newFileMode is for a target that does not exist yet.
    explicit AtomicFile(const std::string& target, mode_t newFileMode = 0666,
                        Durability durability = Durability::Synced);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The temporary file, open for reading and writing; it stays ours and is
    // closed by commit or the destructor. -1 when not open.
    int descriptor() const { return fd_; }
    // A second descriptor of the temporary file (close-on-exec) for a writer
    // that closes what it writes through; commit still syncs what went
    // through it. -1 when not open or out of descriptors.
    int duplicateDescriptor() const;

    // Flushes the temporary file to disk (when Synced) and renames it over
    // the target.
    // False when that did not happen (the target is then untouched and the
    // temporary file removed), and for a second call. Once renamed the file
    // is in place: a folder that cannot be synced afterwards does not make
    // it false.
    bool commit();

    // Whether a temporary file may be made without a name where the
    // filesystem allows (the default). Tests turn it off to run the named
    // temporary file other filesystems get.
    static void allowUnnamedTemporaryFiles(bool allow);

  private:
    std::string target_;  // after following a symbolic link
    std::string prefix_;  // of the temporary names: folder, '.', name, '.'
    std::string temp_;    // the named temporary file; empty while it has no
                          // name, and once renamed or removed
    int fd_ = -1;
    Durability durability_;
};

// The one-call form: replaces target by bytes. False when target was left as
// it was.
bool writeFileAtomically(const std::string& target, std::string_view bytes,
                         mode_t newFileMode = 0666);

}  // namespace quillon
