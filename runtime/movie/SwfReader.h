#pragma once

#include "runtime/base/Result.h"
#include "runtime/movie/MovieDefinition.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tulvaro {

// Larger movies are refused, and no body is ever inflated beyond this, whatever its header claims.
inline constexpr std::size_t kMaxMovieBytes = std::size_t{1} << 30;

// Reads the container of a packaged movie ("FWS", zlib "CWS" or LZMA "ZWS"). A malformed file is a
// Malformed error whose message says, in one line, what is wrong with it.
Result<MovieDefinition> parseSwf(std::span<const std::uint8_t> bytes);

} // namespace tulvaro
