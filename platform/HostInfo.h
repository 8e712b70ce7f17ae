#pragma once
// What the host may learn about the machine the control runs on: its IP
// address and its network adapter's MAC address, both as text.

#include <string>

namespace quillon {

// The first IPv4 address the local host name resolves to, in dotted form, or
// an empty text when the name does not resolve.
std::u16string GetLocalIP();

// The MAC address of the first network adapter that is up and has one, as six
// upper-case hexadecimal pairs joined by '-', or "11-22-33-44-AA" when no
// adapter has one. Loopback devices are not adapters.
std::u16string GetMacAddress();

}  // namespace quillon
