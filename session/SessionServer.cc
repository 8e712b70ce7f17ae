// DocumentSession: the exchanges of documents with the document server. Each
// is one post of the session's message packet: the exchange's named fields,
// the document as the body where one goes out, and the reply read back into
// the same packet. The body never outlives its exchange. A document on its
// way out is written to a file of the session's own in the private temporary
// folder, which is gone again whichever way the exchange ends; and what
// reaches the server is never less than the whole document: a write that
// fails or reads back empty sends nothing, so that the server's copy cannot
// be replaced by nothing.

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/base/CheckedInt.h"
#include "core/base/FileUtil.h"
#include "core/net/CDBpacket.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "session/DocumentSession.h"

namespace quillon {

namespace {

// A temporary file of ours, removed when the scope ends if not before.
class TemporaryFile {
  public:
    // A new empty file in the private temporary folder, made exclusively;
    // the path is empty when none could be made.
    TemporaryFile() : path_(GetTempFileWithExt("")) {}
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    void remove() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove(std::filesystem::u8path(path_), ec);
        path_.clear();
    }

  private:
    std::string path_;
};

}  // namespace

bool DocumentSession::exchangeFailed(const char* what) {
    // An exception is a failure of an exchange like any other: the host
    // hears its message and the exchange answers false.
    return refuse(ResSetUserMessage(ResUtf8ToWide(what)));
}

void DocumentSession::setExchangeFields(const char* option) {
    CDBpacket& p = *packet_;
    p.SetMsgByName("VORDEX", "VORDEX");
    p.SetMsgByName("OPTION", option);
    // An empty type is left out; one set before stays in the packet.
    if (!host_.FileType.empty()) p.SetMsgByName("FILETYPE", host_.FileType);
    p.SetMsgByName("USERNAME", WideToAnsi(host_.UserName));
    p.SetMsgByName("RECORDID", WideToAnsi(host_.RecordID));
    p.SetMsgByName("FILENAME", WideToAnsi(host_.FileName));
    // The host's value goes along with every exchange, in its place.
    p.SetMsgByName("EXTPARAM", p.GetMsgByName("EXTPARAM"));
}

bool DocumentSession::sendPacket() {
    if (packet_->PostPacket()) return true;
    // The transport's reason goes along, so that a person can tell a server
    // that is down from one that hangs, trickles or answers too much.
    std::u16string text = packet_->StatusText;
    if (!packet_->TransportError.empty())
        text += (text.empty() ? u"" : u" (") + ResUtf8ToWide(packet_->TransportError) +
                (text.empty() ? u"" : u")");
    return refuse(ResSetUserMessage(text));
}

bool DocumentSession::webOpen() {
    bool result = false;
    try {
        setExchangeFields("LOADFILE");
        result = sendPacket();
        // No body: the server has no document for the record, and the open
        // one stays.
        if (result && packet_->GetBodySize() > 0) {
            int64_t length = 0;
            Retained<VirtualMemStream> copy;
            if (checkedCast(packet_->GetBodySize(), &length))
                copy = Retained<VirtualMemStream>(
                    new VirtualMemStream(packet_->GetBodyMemory(), length, nullptr));
            // A body that is no document has been reported by the engine,
            // and the open document stays; the host hears false.
            result = copy && openStream(copy.get());
            if (result) {
                signature_->DocumentOpened(host_.FileName);
                setFileName(host_.FileName);
            }
        }
    } catch (const std::exception& e) {
        result = exchangeFailed(e.what());
    }
    packet_->ClearBody();
    return result;
}

bool DocumentSession::webSave() {
    if (!isOpen()) return refuse(kTextServerNoDoc);
    if (!host_.SaveRight) return refuse(kTextServerSaveRight);
    return sendDocument("SAVEFILE", win_->getDoc(), true);
}

bool DocumentSession::webSaveAccessory() {
    if (!accessoryDoc_) return refuse(kTextServerNoDoc);
    return sendDocument("SAVEACCESSORY", accessoryDoc_.get(), false);
}

bool DocumentSession::sendDocument(const char* option, PDFDoc* doc, bool open) {
    if (host_.RecordID.empty()) return refuse(kTextServerNoRecord);
    if (host_.FileName.empty()) host_.FileName = host_.RecordID;
    bool result = false;
    try {
        TemporaryFile file;
        if (file.path().empty()) return refuse(kTextServerWriteFailed);
        const std::u16string ownName = open ? fileName() : std::u16string();
        // The open document is written as every save writes it, its engine
        // text reported on failure; the accessory document reports 188 alone.
        const int64_t written = open ? win_->saveAs(file.path()) : doc->saveAs(file.path());
        // Writing took the temporary file for the document's own: the name
        // goes back to the one it had (none for a document without a local
        // file), so that a local save writes there and not to a file about
        // to go. Put back by name, the document no longer counts as read
        // from that file, so a save over it writes the document whole.
        if (open && written > 0) setFileName(ownName);
        if (open && written > 0) rejudgeSeals();
        if (open) changed();
        if (written <= 0) return refuse(kTextServerWriteFailed);
        if (host_.MaxFileSize != 0 && host_.MaxFileSize < written / 1024)
            return refuse(kTextServerTooLarge);
        const bool loaded = packet_->LoadBodyFromFile(file.path()) != 0;
        file.remove();
        if (!loaded) {
            packet_->ClearBody();
            return refuse(kTextServerWriteFailed);
        }
        setExchangeFields(option);
        result = sendPacket();
    } catch (const std::exception& e) {
        result = exchangeFailed(e.what());
    }
    packet_->ClearBody();
    return result;
}

std::u16string DocumentSession::extParam() const {
    return AnsiToWide(packet_->GetMsgByName("EXTPARAM"));
}

}  // namespace quillon
