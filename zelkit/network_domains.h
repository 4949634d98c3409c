#pragma once

#include <string_view>

namespace zelkit {

// The secure network's mail domains, shared by the plug-in and the client. Each is searched for anywhere in an
// address, ignoring case.

// "@" and the beginning of the network's own mail domain: any address holding it is the network's, and a
// Reply-To holding it marks a message from the network.
inline constexpr std::string_view kNetworkMailDomain = "@zelvaron";
// The network's medical mailboxes: a host that begins with this word, under the organisation's domain.
inline constexpr std::string_view kMedicalMailboxHost = "@medical";
inline constexpr std::string_view kOrganisationDomain = ".korvex.fr";

} // namespace zelkit
