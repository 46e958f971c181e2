#pragma once

#include <cstdint>
#include <vector>

namespace tulvaro {

// A byte buffer: file contents, download bodies, packaged movies.
using Bytes = std::vector<std::uint8_t>;

} // namespace tulvaro
