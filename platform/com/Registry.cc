/*
 * An in-memory registry tree read from and written to an XML file. The constructor parses a
 * <registry> element with nested <key> and <value> elements into Key nodes. find and make walk
 * backslash-separated paths through Key::child, and save writes the whole tree back. Changes stay
 * in memory until save, and a file that failed to parse is never saved over.
 */
#include "platform/com/Registry.h"

#include <strings.h>

#include <pugixml.hpp>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Folders.h"

namespace quillon {

// One key: its name as written, its values by name (the default value under
// the empty name) and its subkeys in the order they were made.
struct RegistryFile::Key {
    // Kept with its original spelling: lookups ignore ASCII case, but a write keeps the name as
    // written.
    std::string name;
    // Value names, unlike key names, match exactly.
    std::map<std::string, std::string> values;
    std::vector<std::unique_ptr<Key>> children;

    Key* child(std::string_view part) const {
        for (const auto& c : children) {
            // Comparing the lengths first makes strncasecmp cover both names whole. The first
            // match in creation order wins, so of two keys that differ only in case, the later one
            // cannot be reached.
            if (c->name.size() == part.size() &&
                strncasecmp(c->name.data(), part.data(), part.size()) == 0)
                return c.get();
        }
        return nullptr;
    }
};

namespace {

// The parts of a key path; empty when a part is empty (a doubled, leading or
// trailing separator), which no registry key can be.
std::vector<std::string_view> splitKey(std::string_view key) {
    std::vector<std::string_view> parts;
    while (true) {
        const size_t cut = key.find('\\');
        const std::string_view part = key.substr(0, cut);
        // A\B gives two parts, while A\\B or an empty path gives none.
        if (part.empty()) return {};
        parts.push_back(part);
        if (cut == std::string_view::npos) break;
        key.remove_prefix(cut + 1);
    }
    return parts;
}

// A registry of hostile depth would otherwise recurse without end.
constexpr int kMaxDepth = 64;

}  // namespace

std::string RegistryFile::defaultPath() {
    const std::string folder = configFolder();
    return folder.empty() ? std::string() : folder + "/registry.xml";
}

namespace {

template <typename KeyT>
bool readKeyInto(pugi::xml_node node, KeyT* key, int depth) {
    // The root is read at depth 0, so keys nest at most 64 deep; make keeps the same limit for new
    // keys, so a saved tree reads back.
    if (depth > kMaxDepth) return false;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        const std::string_view tag = n.name();
        if (tag == "value") {
            // A value without a name attribute reads as the default value, and a repeated name
            // keeps the last text.
            key->values[n.attribute("name").value()] = n.text().get();
        } else if (tag == "key") {
            const std::string name = n.attribute("name").value();
            // A name with a backslash could not be reached by any path, so the whole file is
            // refused.
            if (name.empty() || name.find('\\') != std::string::npos) return false;
            auto child = std::make_unique<KeyT>();
            child->name = name;
            if (!readKeyInto(n, child.get(), depth + 1)) return false;
            key->children.push_back(std::move(child));
        } else {
            // Any other element makes the whole file unreadable rather than being dropped.
            return false;
        }
    }
    return true;
}

template <typename KeyT>
void writeKey(pugi::xml_node node, const KeyT& key) {
    for (const auto& [name, value] : key.values) {
        pugi::xml_node v = node.append_child("value");
        // The default value is written without a name attribute, which readKeyInto reads back as
        // the empty name.
        if (!name.empty()) v.append_attribute("name") = name.c_str();
        v.text() = value.c_str();
    }
    for (const auto& c : key.children) {
        pugi::xml_node k = node.append_child("key");
        k.append_attribute("name") = c->name.c_str();
        writeKey(k, *c);
    }
}

}  // namespace

RegistryFile::RegistryFile(std::string path)
    : path_(std::move(path)), root_(std::make_unique<Key>()) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path_.c_str());
    // A missing file is not an error: the tree stays empty and ok_ is left as initialised.
    if (parsed.status == pugi::status_file_not_found) return;
    pugi::xml_node top = doc.child("registry");
    if (!parsed || !top || !readKeyInto(top, root_.get(), 0)) {
        ok_ = false;
        // Drops any keys read before the failure, so a bad file reads as empty rather than
        // half-read.
        root_ = std::make_unique<Key>();
    }
}

RegistryFile::~RegistryFile() = default;

RegistryFile::Key* RegistryFile::find(std::string_view key) const {
    const auto parts = splitKey(key);
    if (parts.empty()) return nullptr;
    Key* k = root_.get();
    for (std::string_view part : parts) {
        k = k->child(part);
        if (!k) return nullptr;
    }
    return k;
}

RegistryFile::Key* RegistryFile::make(std::string_view key) {
    const auto parts = splitKey(key);
    if (parts.empty() || parts.size() > kMaxDepth) return nullptr;
    Key* k = root_.get();
    for (std::string_view part : parts) {
        Key* next = k->child(part);
        // Missing parts are created along the way, so setValue on a new path makes every key above
        // it.
        if (!next) {
            auto fresh = std::make_unique<Key>();
            fresh->name = std::string(part);
            next = fresh.get();
            k->children.push_back(std::move(fresh));
        }
        k = next;
    }
    return k;
}

bool RegistryFile::setValue(std::string_view key, std::string_view name, std::string_view value) {
    Key* k = make(key);
    if (!k) return false;
    k->values[std::string(name)] = std::string(value);
    return true;
}

bool RegistryFile::createKey(std::string_view key) {
    return make(key) != nullptr;
}

bool RegistryFile::hasKey(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<std::string> RegistryFile::value(std::string_view key, std::string_view name) const {
    const Key* k = find(key);
    if (!k) return std::nullopt;
    const auto it = k->values.find(std::string(name));
    if (it == k->values.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> RegistryFile::subkeys(std::string_view key) const {
    std::vector<std::string> names;
    if (const Key* k = find(key)) {
        for (const auto& c : k->children) names.push_back(c->name);
    }
    return names;
}

bool RegistryFile::deleteTree(std::string_view key) {
    auto parts = splitKey(key);
    // The root itself cannot be deleted, because an empty path gives no parts.
    if (parts.empty()) return false;
    const std::string_view last = parts.back();
    parts.pop_back();
    Key* parent = root_.get();
    for (std::string_view part : parts) {
        parent = parent->child(part);
        if (!parent) return false;
    }
    Key* target = parent->child(last);
    if (!target) return false;
    auto& c = parent->children;
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (it->get() == target) {
            // Erasing the owning pointer frees the key and every subkey under it.
            c.erase(it);
            return true;
        }
    }
    return false;
}

bool RegistryFile::save() const {
    // Refused after a parse failure, so the unreadable file is left as it was.
    if (!ok_ || path_.empty()) return false;
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    writeKey(doc.append_child("registry"), *root_);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    // The whole document is built in memory first and handed over in one call, with mode 0600.
    return writeFileAtomically(path_, out.str(), 0600);
}

}  // namespace quillon
