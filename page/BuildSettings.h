#pragma once

#include <string_view>

namespace tulvaro::settings {

// Scheme and host of the content server, without a closing "/".
std::string_view contentBaseAddress();
// The web page the reachability monitor probes before each download or play.
std::string_view probeAddress();

} // namespace tulvaro::settings
