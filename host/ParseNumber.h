#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace tulvaro::host {

// The number that the whole text spells (digits, and for floating point a fraction), or nothing:
// what the host's commands, its options and its tools read from a person.
template <typename Number> std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace tulvaro::host
