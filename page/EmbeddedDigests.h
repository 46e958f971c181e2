#pragma once

#include <string_view>

namespace tulvaro {

// The digest manifest the build was configured with (TULVARO_DIGEST_MANIFEST), in the text form
// that DigestManifest parses. The configure step has already rejected a malformed manifest.
std::string_view embeddedDigestManifest();

} // namespace tulvaro
