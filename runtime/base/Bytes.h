#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tulvaro {

// A byte buffer: file contents, download bodies, packaged movies.
using Bytes = std::vector<std::uint8_t>;

// The largest movie the runtime takes in: downloads, reads from storage and loads refuse anything
// larger.
inline constexpr std::size_t kMaxMovieBytes = std::size_t{1} << 30;

} // namespace tulvaro
