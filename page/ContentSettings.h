#pragma once

#include "page/DigestManifest.h"

#include <string>

namespace tulvaro {

// What the content pages take from the build: the content server's base address, the address
// the reachability monitor probes, and the expected digests of every content movie. Each page is
// given the settings where it is made.
struct ContentSettings {
    std::string contentBaseAddress;
    std::string probeAddress;
    DigestManifest digests;

    // The settings the build was made with.
    static ContentSettings ofBuild();
};

} // namespace tulvaro
