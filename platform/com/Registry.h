#pragma once
// The per-user registry: a tree of keys, each with named text values (the
// unnamed one is the key's default value), kept in one XML file under the
// user's config folder. Registration of the control writes its keys here and
// creation by ProgID reads them. The file is replaced whole on every save,
// so a reader never sees half of a registration.
//
// Key paths use "\" between their parts, as registry paths are written
// ("CLSID\{...}\InprocServer32"); parts compare without letter case.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class RegistryFile {
  public:
    // configFolder()/registry.xml; empty when the folder cannot be made.
    static std::string defaultPath();

    // Reads path; a missing file is an empty registry. A file that is not a
    // registry leaves the object empty and ok() false, so that nothing saves
    // over what may be someone else's data.
    explicit RegistryFile(std::string path);
    ~RegistryFile();
    RegistryFile(const RegistryFile&) = delete;
    RegistryFile& operator=(const RegistryFile&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

    // Creates the key and the keys above it when missing, then sets the
    // value (name empty: the default value). False for an empty key part.
    bool setValue(std::string_view key, std::string_view name, std::string_view value);
    // Creates the key (and those above it) without a value.
    bool createKey(std::string_view key);
    bool hasKey(std::string_view key) const;
    // The value; none when the key or the value is missing.
    std::optional<std::string> value(std::string_view key, std::string_view name = {}) const;
    // The names of the key's direct subkeys, in the order they were made.
    std::vector<std::string> subkeys(std::string_view key) const;
    // Removes the key with every subkey; false when there was none.
    bool deleteTree(std::string_view key);

    // Writes the whole registry to path (atomically, mode 0600). False when
    // the file could not be written or the object is not ok().
    bool save() const;

  private:
    struct Key;
    Key* find(std::string_view key) const;
    Key* make(std::string_view key);

    std::string path_;
    bool ok_ = true;
    std::unique_ptr<Key> root_;
};

}  // namespace quillon
