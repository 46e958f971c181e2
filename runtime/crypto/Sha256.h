#pragma once

#include "runtime/base/Result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tulvaro {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Fails only where libcrypto finds no memory for its context ("out-of-memory").
Result<Sha256Digest> sha256(std::span<const std::uint8_t> bytes);

// Lowercase, 64 digits: the form sha256sum prints.
std::string toHex(const Sha256Digest& digest);
// Exactly 64 hex digits of either case; anything else gives nothing.
std::optional<Sha256Digest> sha256FromHex(std::string_view hex);

} // namespace tulvaro
