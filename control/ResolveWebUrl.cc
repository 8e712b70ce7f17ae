/*
 * Turns a WebUrl value that holds no scheme into a full address, using the page address the host
 * gave.
 */
#include "control/ResolveWebUrl.h"

namespace quillon {

std::string ResolveWebUrl(std::string_view value, const std::optional<std::string>& pageAddress) {
    const std::string asIs(value);
    if (value.find("http://") != std::string_view::npos ||
        value.find("https://") != std::string_view::npos || !pageAddress)
        return asIs;
    const std::string& page = *pageAddress;
    if (value.substr(0, 2) != "//") {
        const size_t lastSlash = page.rfind('/');
        if (lastSlash == std::string::npos) return asIs;
        return page.substr(0, lastSlash + 1) + asIs;
    }
    // The server's root: past the scheme's "://", up to the first "/".
    const size_t colon = page.find(':');
    if (colon == std::string::npos) return asIs;
    const size_t rootSlash = page.find('/', colon + 3);
    if (rootSlash == std::string::npos) return asIs;
    return page.substr(0, rootSlash + 1) + asIs.substr(2);
}

}  // namespace quillon
