#pragma once

#include "runtime/base/Bytes.h"

#include <cstddef>
#include <string_view>

namespace tulvaro {

// Bytes that depend only on the seed text and come out the same on every machine, and that do not
// compress: the padding that gives a made-up movie its size and contents of its own.
Bytes pseudoRandomBytes(std::size_t size, std::string_view seed);

} // namespace tulvaro
