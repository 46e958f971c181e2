#pragma once

#include "runtime/movie/MovieDefinition.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tulvaro {

// Larger movies are refused, and no body is ever inflated beyond this, whatever its header claims.
inline constexpr std::size_t kMaxMovieBytes = std::size_t{1} << 30;

// Reads the container of a packaged movie ("FWS", zlib "CWS" or LZMA "ZWS"). A malformed file
// yields nullopt and, when `error` is given, one line saying what is wrong with it.
std::optional<MovieDefinition> parseSwf(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

} // namespace tulvaro
