#pragma once

#include "page/DigestManifest.h"

#include <span>

namespace tulvaro {

// The digests of the manifest the build was made with (TULVARO_DIGEST_MANIFEST): the table that
// the build's manifest tool wrote once the manifest passed DigestManifest's own checks, so it is
// never empty and holds no quality and movie twice.
std::span<const DigestEntry> embeddedDigests();

} // namespace tulvaro
