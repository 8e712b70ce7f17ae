// quillon packet send URL NAME=VALUE...: posts one message packet to a
// document server and prints what came back, for trying a server by hand.
// Arguments and output are UTF-8; fields travel in the system code page.

#include <cstdio>
#include <string>
#include <vector>

#include "core/crypto/Base64.h"
#include "core/net/CDBpacket.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {

namespace {

std::string ansiToUtf8(const std::string& ansi) {
    return WideToUtf8(AnsiToWide(ansi));
}

constexpr CommandSyntax kSyntax{"packet", "send URL [NAME=VALUE...]", {}, ""};

int runPacket(const std::vector<std::string>& allArgs) {
    CommandLine line;
    if (!line.parse(kSyntax, allArgs)) return usageError(kSyntax);
    const std::vector<std::string>& args = line.words();
    if (args[0] != "send") return usageError(kSyntax);
    CDBpacket packet;
    packet.SetWebUrl(Utf8ToWide(args[1]));
    for (size_t i = 2; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0) return usageError(kSyntax);
        const std::string name = WideToAnsi(Utf8ToWide(args[i].substr(0, eq)));
        const std::string value = WideToAnsi(Utf8ToWide(args[i].substr(eq + 1)));
        if (!packet.SetMsgByName(name, value)) {
            std::fprintf(stderr, "quillon packet: field name '%s' cannot be sent\n",
                         args[i].substr(0, eq).c_str());
            return 2;
        }
    }
    // A person is at the terminal: show the server's answer as text when it
    // is not a packet.
    packet.AskShowErrorPage = [](const ServerErrorPage&) { return true; };
    packet.ShowErrorPage = [](const ServerErrorPage& page) {
        std::fprintf(stderr, "server answer (HTTP %ld):\n%s\n", page.httpStatus,
                     WideToUtf8(page.pageText).c_str());
    };

    const bool ok = packet.PostPacket();
    std::printf("result: %s\n", ok ? "ok" : "failed");
    if (packet.StatusTextNumber != 0)
        std::printf("status: text %d\n", packet.StatusTextNumber);
    else
        std::printf("status: %s\n", WideToUtf8(packet.StatusText).c_str());
    if (!packet.TransportError.empty())
        std::fprintf(stderr, "quillon packet: %s\n", packet.TransportError.c_str());
    // The reply's contents, when a reply packet was decoded.
    if (ok || !packet.ErrorText.empty()) {
        for (const auto& line : packet.GetMsgLines()) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::printf("field %s=%s\n", ansiToUtf8(line.substr(0, eq)).c_str(),
                        ansiToUtf8(DecodeBase64(line.substr(eq + 1))).c_str());
        }
        if (!packet.ErrorText.empty())
            std::printf("error: %s\n", ansiToUtf8(packet.ErrorText).c_str());
        std::printf("body: %zu bytes\n", packet.GetBodySize());
    }
    return ok ? 0 : 1;
}

const QuillonCommand registration(kSyntax, runPacket);

}  // namespace

}  // namespace quillon::tool
