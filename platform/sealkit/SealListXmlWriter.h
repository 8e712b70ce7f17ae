#pragma once
// Writes the seal list the host reads: one root element, one element per
// seal and in it one element of text per field. Every text is escaped as
// XML needs, whatever it holds: names and units come from keys and
// documents.

#include <memory>
#include <string>

namespace quillon {

class SealListXmlWriter {
  public:
    // The declaration line alone, for a list of no document.
    static constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

    explicit SealListXmlWriter(const std::string& rootName);
    ~SealListXmlWriter();
    SealListXmlWriter(const SealListXmlWriter&) = delete;
    SealListXmlWriter& operator=(const SealListXmlWriter&) = delete;

    // A new element under the root; the following texts go into it.
    void BeginItem(const std::string& name);
    // An element with text (UTF-8; characters XML cannot carry become "?").
    void AddText(const std::string& name, const std::string& text);
    // The document, indented, with its declaration.
    std::string Text() const;

  private:
    struct Document;
    std::unique_ptr<Document> doc_;
};

}  // namespace quillon
