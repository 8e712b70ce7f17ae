/*
 * Reads the published mapping tables into plain containers with parsing of its own: a
 * CID-to-Unicode file, one hex value per line, into a vector, and a Unicode map, each line a
 * character or a range of them with a hex byte code, into a map.
 */
#include "support/PublishedMaps.h"

#include <fstream>
#include <sstream>

namespace quillon::test {

std::filesystem::path publishedDataDir() {
#ifdef QUILLON_POPPLER_DATA_DIR
    return QUILLON_POPPLER_DATA_DIR;
#else
    return "/usr/share/poppler";
#endif
}

std::vector<uint32_t> readPublishedCidToUnicode(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<uint32_t> out;
    // Line k holds the value for CID k; std::stoul throws on a line that is not hex.
    for (std::string line; std::getline(in, line);)
        out.push_back(static_cast<uint32_t>(std::stoul(line, nullptr, 16)));
    return out;
}

std::map<uint32_t, std::string> readPublishedUnicodeMap(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::map<uint32_t, std::string> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        // Lines starting with '#' and lines of fewer than two fields are skipped.
        if (f.size() < 2 || f[0][0] == '#') continue;
        const uint32_t first = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
        const uint32_t last =
            f.size() == 3 ? static_cast<uint32_t>(std::stoul(f[1], nullptr, 16)) : first;
        const std::string& hex = f.back();
        // Codes of up to 4 bytes count up over a range; longer ones stand alone.
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoul(hex.substr(i, 2), nullptr, 16));
        for (uint32_t u = first; u <= last; ++u) {
            std::string code = bytes;
            uint32_t carry = u - first;
            // Each code in a range is the first code plus the offset, added from the last byte
            // with carry: bytes 80 FF at offset 1 become 81 00.
            for (size_t k = code.size(); k-- > 0 && carry;) {
                const uint32_t sum = static_cast<unsigned char>(code[k]) + carry;
                code[k] = static_cast<char>(sum & 0xFF);
                carry = sum >> 8;
            }
            out[u] = code;
        }
    }
    return out;
}

}  // namespace quillon::test
