/*
 * Copies the build's two addresses and its digest table into one value that owns all of its text.
 */
#include "page/ContentSettings.h"

#include "page/BuildSettings.h"
#include "page/EmbeddedDigests.h"

namespace tulvaro {

ContentSettings ContentSettings::ofBuild() {
    return ContentSettings{std::string(settings::contentBaseAddress()), std::string(settings::probeAddress()),
                           DigestManifest(embeddedDigests())};
}

} // namespace tulvaro
