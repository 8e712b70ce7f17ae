/*
 * Builds the seal list as a pugixml document kept behind a private struct. The constructor makes
 * the root, BeginItem adds a new element under it and makes it the current item, and AddText
 * appends one text element to the current item, or to the root before any item begins. Every text
 * first passes through xmlCharacters, which replaces what XML cannot carry with "?".
 */
#include "platform/sealkit/SealListXmlWriter.h"

#include <pugixml.hpp>
#include <sstream>

namespace quillon {

namespace {

// XML 1.0 carries no control characters but tab, line feed and carriage
// return, not even as references; invalid UTF-8 would make the text
// unreadable as a whole. Both become "?".
std::string xmlCharacters(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            const bool allowed = c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
            out.push_back(allowed && c != 0x7F ? static_cast<char>(c) : '?');
            ++i;
            continue;
        }
        // The lead byte gives the length: 0xC2 to 0xDF two, 0xE0 to 0xEF three, 0xF0 to 0xF4 four;
        // continuation bytes and 0xC0 or 0xC1 get 0, and 0xF5 and above are refused by the c <
        // 0xF5 test.
        const size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        // Example: "a\xC3" ends before its second byte, so "\xC3" becomes "?".
        bool ok = len > 0 && i + len <= n && c < 0xF5;
        for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok) {
            out.append(text, i, len);
            i += len;
        } else {
            // Only the offending byte is replaced; scanning goes on at the next byte.
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

}  // namespace

struct SealListXmlWriter::Document {
    pugi::xml_document doc;
    pugi::xml_node root;
    pugi::xml_node item;
};

SealListXmlWriter::SealListXmlWriter(const std::string& rootName)
    : doc_(std::make_unique<Document>()) {
    doc_->root = doc_->doc.append_child(rootName.c_str());
}

SealListXmlWriter::~SealListXmlWriter() = default;

void SealListXmlWriter::BeginItem(const std::string& name) {
    doc_->item = doc_->root.append_child(name.c_str());
}

void SealListXmlWriter::AddText(const std::string& name, const std::string& text) {
    // Before the first BeginItem the item node is null, so texts go straight under the root.
    pugi::xml_node parent = doc_->item ? doc_->item : doc_->root;
    parent.append_child(name.c_str()).text().set(xmlCharacters(text).c_str());
}

std::string SealListXmlWriter::Text() const {
    std::ostringstream out;
    doc_->doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace quillon
