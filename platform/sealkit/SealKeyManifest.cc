/*
 * Reads and writes SealKey.xml with pugixml. parse() checks the whole document against one fixed
 * shape: a single SealKey root, version 1 or 2 with exactly its allowed attributes, then only
 * empty Item elements, comments being skipped. It fills the members only after everything has
 * passed, so a refused manifest leaves them empty. serialise() writes the same shape back and
 * picks version 2 exactly when bundleDigest is set. The static checks isSerial, isSize and
 * isDigest are also used by parse() on each field.
 */
#include "platform/sealkit/SealKeyManifest.h"

#include <charconv>
#include <cmath>
#include <pugixml.hpp>
#include <sstream>

#include "platform/sealkit/SealKeyFolder.h"

namespace quillon {

namespace {

// Bytes of 0x80 and above are let through; only C0 controls and DEL are refused.
bool isCleanText(std::string_view text, size_t maxBytes) {
    if (text.empty() || text.size() > maxBytes) return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// An attribute that must be there, once, and clean.
bool takeText(const pugi::xml_node& node, const char* name, size_t maxBytes, std::string* out) {
    // A missing attribute fails here; an empty value fails the clean-text check.
    pugi::xml_attribute a = node.attribute(name);
    if (!a) return false;
    std::string_view v = a.value();
    if (!isCleanText(v, maxBytes)) return false;
    *out = std::string(v);
    return true;
}

// Any attribute outside the list refuses the whole element.
bool onlyAttributes(const pugi::xml_node& node, std::initializer_list<std::string_view> allowed) {
    for (pugi::xml_attribute a : node.attributes()) {
        bool known = false;
        for (std::string_view name : allowed) known = known || name == a.name();
        if (!known) return false;
    }
    return true;
}

}  // namespace

bool SealKeyManifest::isSerial(std::string_view text) {
    if (text.empty() || text.size() > kMaxSerial) return false;
    for (char c : text) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool SealKeyManifest::isSize(std::string_view text) {
    // Example: "4.00" passes, "1.2.3" has two points, "0.00" is not positive and "150" is above
    // kMaxSize.
    if (text.empty() || text.size() > 16) return false;
    // Digits with at most one point; no sign, exponent or blanks.
    int points = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            ++points;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        } else {
            return false;
        }
    }
    if (points > 1 || digits == 0) return false;
    double value = 0;
    // from_chars is locale-independent, so the point is always the decimal separator.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    return std::isfinite(value) && value > 0 && value <= kMaxSize;
}

bool SealKeyManifest::isDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool SealKeyManifest::parse(std::string_view xml) {
    // Cleared first, so every false return leaves the manifest empty.
    serial.clear();
    bundleDigest.clear();
    items.clear();
    // The size bound is checked before pugixml gets the text.
    if (xml.size() > kMaxBytes) return false;
    pugi::xml_document doc;
    // The declaration is parsed so that we can refuse it: a manifest never
    // declares entities, and pugixml would silently skip them otherwise.
    const unsigned options = pugi::parse_default | pugi::parse_doctype;
    if (!doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8)) return false;
    pugi::xml_node root;
    for (pugi::xml_node n : doc.children()) {
        if (n.type() == pugi::node_doctype) return false;
        if (n.type() == pugi::node_element) {
            // A second element at top level refuses the document.
            if (root) return false;
            root = n;
        }
    }
    if (!root || std::string_view(root.name()) != "SealKey") return false;
    // A missing version reads as an empty string and falls to the refusing branch.
    const std::string_view version = root.attribute("version").value();
    std::string s, digest;
    if (version == "1") {
        if (!onlyAttributes(root, {"version", "serial"})) return false;
    } else if (version == "2") {
        if (!onlyAttributes(root, {"version", "serial", "bundleDigest"})) return false;
        // Version 2 requires the digest; version 1 lists no bundleDigest attribute, so one there
        // is refused by onlyAttributes.
        if (!takeText(root, "bundleDigest", 64, &digest) || !isDigest(digest)) return false;
    } else {
        return false;
    }
    if (!takeText(root, "serial", kMaxSerial, &s) || !isSerial(s)) return false;
    std::vector<SealKeyManifestItem> list;
    for (pugi::xml_node n : root.children()) {
        // Text between items is not part of a manifest (blanks never reach
        // us: pugixml drops them).
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return false;
        if (n.type() == pugi::node_comment) continue;
        if (n.type() != pugi::node_element || std::string_view(n.name()) != "Item") return false;
        // The count is checked before adding, so a 65th item is refused; an Item must have no
        // children at all.
        if (list.size() >= kMaxItems || n.first_child()) return false;
        if (!onlyAttributes(n,
                            {"name", "sealSerial", "unit", "user", "width", "height", "picture"})) {
            return false;
        }
        SealKeyManifestItem item;
        if (!takeText(n, "name", kMaxText, &item.name) ||
            !takeText(n, "sealSerial", kMaxText, &item.sealSerial) ||
            !takeText(n, "unit", kMaxText, &item.unit) ||
            !takeText(n, "user", kMaxText, &item.user) ||
            !takeText(n, "width", kMaxText, &item.width) ||
            !takeText(n, "height", kMaxText, &item.height) ||
            !takeText(n, "picture", kMaxText, &item.picture)) {
            return false;
        }
        if (!isSize(item.width) || !isSize(item.height)) return false;
        // The picture must stay inside the key folder and carry an extension.
        if (!SealKeyFolder::isPlainName(item.picture) ||
            item.picture.find('.') == std::string::npos) {
            return false;
        }
        list.push_back(std::move(item));
    }
    // Reached only when every check has passed.
    serial = std::move(s);
    bundleDigest = std::move(digest);
    items = std::move(list);
    return true;
}

std::string SealKeyManifest::serialise() const {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("SealKey");
    // Fields are written as they stand; nothing is checked here, and pugixml escapes the attribute
    // values.
    root.append_attribute("version") = bundleDigest.empty() ? "1" : "2";
    root.append_attribute("serial") = serial.c_str();
    if (!bundleDigest.empty()) root.append_attribute("bundleDigest") = bundleDigest.c_str();
    for (const SealKeyManifestItem& item : items) {
        pugi::xml_node n = root.append_child("Item");
        n.append_attribute("name") = item.name.c_str();
        n.append_attribute("sealSerial") = item.sealSerial.c_str();
        n.append_attribute("unit") = item.unit.c_str();
        n.append_attribute("user") = item.user.c_str();
        n.append_attribute("width") = item.width.c_str();
        n.append_attribute("height") = item.height.c_str();
        n.append_attribute("picture") = item.picture.c_str();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace quillon
