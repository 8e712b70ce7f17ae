#pragma once
// The document of a seal command, in a document session: the seal commands
// place, sign, move, delete and check seals through the session's own
// operations and seal object, as the window and the host do.

#include <memory>
#include <string>

#include "tools/quillon/EditSupport.h"

namespace quillon {
class DocumentSession;
class PDFDoc;
class TSignature;
}  // namespace quillon

namespace quillon::tool {

class CommandLine;

class SessionInput {
  public:
    SessionInput();
    ~SessionInput();
    SessionInput(const SessionInput&) = delete;
    SessionInput& operator=(const SessionInput&) = delete;

    // The --password of the command line, for opening.
    void takePassword(const CommandLine& line) { input_.takePassword(line); }
    const GString* password() const { return input_.password(); }
    // Opens path as EditedInput::open does and hands it to a new session
    // whose seal object works with the key in folder key (the settings' key
    // when empty). False after a message on standard error.
    bool open(const char* command, const std::string& path, const std::string& key,
              EditedInput::Needs needs = EditedInput::Needs::changes);
    DocumentSession& session() { return *session_; }
    TSignature& seals();
    PDFDoc* doc() const;
    // As EditedInput::save, for the session's document.
    int save(const char* command, const std::string& out, bool full);

  private:
    EditedInput input_;
    std::unique_ptr<DocumentSession> session_;
};

}  // namespace quillon::tool
