#pragma once

#include "page/DigestManifest.h"

#include <string>

namespace tulvaro {

// What the content pages take from the build: the content server's base address, the address
// the reachability monitor probes, and the expected digests of every content movie.
struct ContentSettings {
    std::string contentBaseAddress;
    std::string probeAddress;
    DigestManifest digests;

    // The build's own settings, unless the host has put others in their place.
    static const ContentSettings& current();
    static void override(ContentSettings settings);
    static void restoreBuildSettings();
};

} // namespace tulvaro
