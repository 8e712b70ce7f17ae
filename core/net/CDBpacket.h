#pragma once
// The message packet exchanged with the document server: named text fields,
// an error text and a binary body behind a fixed 64-byte header, posted as the
// body of one synchronous HTTP request; the server answers in the same format.
//
// Wire format (8-bit texts in the system code page, see platform/AnsiCodePage.h):
//   0   16  protocol version, left-aligned, space padded ("VORDEX V3.0")
//   16  16  length F of the field section, decimal, left-aligned, space padded
//   32  16  length E of the error text, the same way
//   48  16  length B of the body, the same way
//   64  F   one line per field: NAME "=" Base64(value) CR LF
//   64+F E  error text
//   ..  B   body

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/HttpClient.h"

namespace quillon {

// Language-text numbers of the exchange's outcomes, with the English text of
// the language table. Only the packet uses them, so they live here rather
// than with the engine's in core/base/TextNumbers.h.
// "An error occurred at %s / Do you want to see the error information?" (the
// server URL for "%s", a line break before the question)
inline constexpr int kTextServerErrorAsk = 283;
// "The connection to the server failed." (an HTTP status other than 200)
inline constexpr int kTextServerHttpFailed = 284;
inline constexpr int kTextServerExchangeFailed = 285;  // "Failed to connect to the server."
// "Failed to create the server connection. Please try again."
inline constexpr int kTextServerNoClient = 286;
inline constexpr int kTextServerErrorCaption = 287;  // "Error"

// What the user is offered when the server answers with something other than
// a packet: the question (caption and message text numbers, the URL for the
// message's "%s") and the answer as plain text. The page is never handed to a
// browser: it came from the network and may carry script.
struct ServerErrorPage {
    int captionText = kTextServerErrorCaption;
    int messageText = kTextServerErrorAsk;
    std::u16string url;
    long httpStatus = 0;
    std::u16string pageText;
};

class CDBpacket {
  public:
    CDBpacket();
    ~CDBpacket();
    CDBpacket(const CDBpacket&) = delete;
    CDBpacket& operator=(const CDBpacket&) = delete;

    // The outcome of the last post, for display. When the transport itself
    // produced it, StatusTextNumber is the language-text number behind it and
    // StatusText is that text when TextLookup is set (empty otherwise); when
    // the server's "STATUS" field produced it, StatusTextNumber is 0.
    std::u16string StatusText;
    int StatusTextNumber = 0;
    // The reply's error text (8-bit); sent with the request as well.
    std::string ErrorText;
    // Kept for the host, never sent.
    std::u16string ExtParam1;
    std::u16string ExtParam2;

    // Replaces the field whose name matches without regard to case, or adds
    // one at the end. A name holding CR, LF or '=' cannot travel in the field
    // section and is refused (false). Name and value are 8-bit texts.
    bool SetMsgByName(const std::string& name, const std::string& value);
    // The decoded value of the first matching field; empty when there is none
    // or it does not decode.
    std::string GetMsgByName(const std::string& name) const;
    void ClearMsg();
    // The field lines NAME=Base64(value), in order.
    const std::vector<std::string>& GetMsgLines() const { return fields_; }

    // Empties the body and fills it with the file's bytes; the new size, 0
    // when the file cannot be read.
    size_t LoadBodyFromFile(const std::string& path);
    void ClearBody() { body_.clear(); }
    size_t GetBodySize() const { return body_.size(); }
    const unsigned char* GetBodyMemory() const {
        return reinterpret_cast<const unsigned char*>(body_.data());
    }

    void SetWebUrl(const std::u16string& url) { webUrl_ = url; }
    const std::u16string& GetWebUrl() const { return webUrl_; }
    const std::string& GetVersionSend() const { return versionSend_; }
    const std::string& GetVersionReceived() const { return versionReceived_; }

    // The encoded request before a post, the reply until it is decoded.
    std::string& WireStream() { return wire_; }

    // Wire stream := header, field section, error text, body. False only when
    // a section is too large for the header's numbers.
    bool EncodePacket();
    // Replaces fields, error text and body by those of the packet in the wire
    // stream and empties it. False when the stream holds no packet or a broken
    // one; the packet is then unchanged.
    bool DecodePacket();
    // Posts the packet to the server URL and decodes the reply into it. True
    // when the server answered with a packet without an error text.
    bool PostPacket();

    // Connection, transfer and size limits of the post; from the settings
    // store (core/net/HttpSettings.h) when the packet is made.
    HttpOptions Http;
    // Why the last post got no answer from the server, when it got none:
    // the kind, and the transport's own text (English, UTF-8) that tells a
    // refused connection from a time-out, a stalled transfer or an answer
    // over the size cap. None and empty otherwise.
    HttpResult::Failure TransportFailure = HttpResult::Failure::None;
    std::string TransportError;
    // Turns a language-text number into its text; without it StatusText stays
    // empty for the transport's own outcomes.
    std::function<std::u16string(int)> TextLookup;
    // Asked after a failed exchange whether to show the server's answer; no
    // answer (unset) means no.
    std::function<bool(const ServerErrorPage&)> AskShowErrorPage;
    // Shows the server's answer as text after a yes.
    std::function<void(const ServerErrorPage&)> ShowErrorPage;

    // The HTTP Content-Type of every request.
    static const char* const kContentType;

  private:
    enum class Decoded { Ok, NotAPacket, Broken };
    Decoded decode();
    void setStatusNumber(int number);

    std::string versionSend_;
    std::string wire_;
    std::vector<std::string> fields_;
    std::string body_;
    std::string versionReceived_;
    std::u16string webUrl_;
};

}  // namespace quillon
