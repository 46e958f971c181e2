#pragma once

#include "runtime/base/Bytes.h"
#include "runtime/base/Result.h"
#include "runtime/movie/MovieDefinition.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tulvaro {

// Reads the container of a packaged movie ("FWS", zlib "CWS" or LZMA "ZWS"). Movies over
// kMaxMovieBytes are refused, and no body is inflated beyond it, whatever its header claims. A
// malformed file is a Malformed error whose message says, in one line, what is wrong with it; a
// body that memory cannot hold is NoMemory.
Result<MovieDefinition> parseSwf(std::span<const std::uint8_t> bytes);

} // namespace tulvaro
