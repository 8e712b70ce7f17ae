// `quillon digest` and `quillon base64`: the engine's digests and Base64
// coder over a file or standard input.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/crypto/Base64.h"
#include "core/crypto/Md5.h"
#include "core/crypto/Sha1.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

constexpr CommandSyntax kDigest{
    "digest", "md5|sha1 FILE", {}, "(FILE may be - for standard input)"};

constexpr Option kBase64Options[] = {
    {"--alphabet", "standard|digest",
     "the standard Base64 alphabet (the default) or the digest one"},
};
constexpr CommandSyntax kBase64{"base64", "encode|decode [FILE]", kBase64Options, ""};

// Prints "<algorithm> <lower-case hex> <digest text>" on one line; the digest
// text is the form the engine writes into documents.
int runDigest(const std::vector<std::string>& allArgs) {
    CommandLine line;
    if (!line.parse(kDigest, allArgs)) return usageError(kDigest);
    const std::vector<std::string>& args = line.words();
    if (args[0] != "md5" && args[0] != "sha1") return usageError(kDigest);
    std::string data;
    if (!readInput("digest", args[1], data)) return 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::string hex;
    char text[29] = {};
    if (args[0] == "md5") {
        unsigned char raw[16];
        md5Digest(bytes, data.size(), raw, sizeof raw);
        appendLowerHex(hex, raw, sizeof raw);
        md5Digest(bytes, data.size(), reinterpret_cast<unsigned char*>(text), 25);
    } else {
        CSHA1 sha;
        unsigned char raw[20];
        sha.Update(bytes, data.size());
        sha.Final();
        sha.GetHash(raw, sizeof raw, false);
        appendLowerHex(hex, raw, sizeof raw);
        sha.Update(bytes, data.size());
        sha.Final();
        sha.GetHash(reinterpret_cast<unsigned char*>(text), sizeof text, true);
    }
    std::printf("%s %s %s\n", args[0].c_str(), hex.c_str(), text);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runBase64(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kBase64, args)) return usageError(kBase64);
    const std::string& mode = line.words()[0];
    const std::string file = line.words().size() > 1 ? line.words()[1] : "-";
    const std::string name = line.value("--alphabet", "standard");
    if ((mode != "encode" && mode != "decode") || (name != "standard" && name != "digest"))
        return usageError(kBase64);
    const char* alphabet = name == "digest" ? digestAlphabet : standardBase64Alphabet;
    std::string data;
    if (!readInput("base64", file, data)) return 1;
    std::string result;
    if (mode == "encode") {
        result = EncodeBase64(data, alphabet);
    } else {
        // Text saved by an editor or another tool usually ends in a line
        // break, which the decoder would read as a pad.
        while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.pop_back();
        result = DecodeBase64(data, alphabet);
    }
    if (!result.empty() && std::fwrite(result.data(), 1, result.size(), stdout) != result.size())
        return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const QuillonCommand digestCommand(kDigest, runDigest);
const QuillonCommand base64Command(kBase64, runBase64);

}  // namespace
}  // namespace quillon::tool
