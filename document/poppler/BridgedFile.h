#pragma once
// A PDF file opened through our cross-reference table and bridged to the PDF
// library: the tools, tests and benchmarks open documents with it where the
// full document class is not needed. Like any host they call startEngine
// (EngineStartup.h) first.

#include <memory>
#include <string>

#include "core/pdf/Object.h"

namespace quillon {

class BaseStream;
class PopplerDocument;
class XRef;

class BridgedFile {
  public:
    BridgedFile();
    ~BridgedFile();
    BridgedFile(const BridgedFile&) = delete;
    BridgedFile& operator=(const BridgedFile&) = delete;

    // False with a reason in error() when the file cannot be read.
    bool open(const std::string& path, const char* password = nullptr);
    const std::string& error() const { return error_; }

    XRef* xref() const { return xref_.get(); }
    PopplerDocument* bridge() const { return bridge_.get(); }

  private:
    Retained<BaseStream> stream_;
    std::unique_ptr<XRef> xref_;
    std::unique_ptr<PopplerDocument> bridge_;
    std::string error_;
};

}  // namespace quillon
