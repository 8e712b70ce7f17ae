#pragma once
// The document server's address as a host sets it (WebUrl): a relative
// address is taken relative to the page the control is shown in, as the
// page's own links are.

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// value and pageAddress are 8-bit texts. value as it is when it holds
// "http://" or "https://" anywhere, or when there is no page address;
// otherwise a value beginning with "//" is taken from the root of the page's
// server ("//app2/x.jsp" on http://host:8089/app/page.jsp gives
// http://host:8089/app2/x.jsp: the root, not a scheme-relative address),
// any other value from the page's folder (the page address up to its last
// "/"; a value beginning with one "/" is still relative to that folder). A
// page address without "/" (or, for "//", without a ":" and a "/" after
// its host) leaves value as it is.
std::string ResolveWebUrl(std::string_view value, const std::optional<std::string>& pageAddress);

}  // namespace quillon
