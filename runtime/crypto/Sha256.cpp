/*
 * Hashes a whole buffer in one call by running a Sha256Hasher over it, and converts digests to and
 * from hex text.
 */
#include "runtime/crypto/Sha256.h"

#include "runtime/crypto/Sha256Hasher.h"

namespace tulvaro {

namespace {

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    // Negative, so it cannot be mistaken for a digit's value of 0 to 15.
    return -1;
}

} // namespace

Result<Sha256Digest> sha256(std::span<const std::uint8_t> bytes) {
    Sha256Hasher hasher;
    hasher.update(bytes);
    return hasher.finish();
}

std::string toHex(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (std::uint8_t byte : digest) {
        // High half first: the byte 167 is 10 * 16 + 7 and gives "a7".
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

std::optional<Sha256Digest> sha256FromHex(std::string_view hex) {
    Sha256Digest digest{};
    // Checked before the loop, which then reads index 2 * i + 1 without passing the end.
    if (hex.size() != digest.size() * 2)
        return std::nullopt;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        int high = hexValue(hex[2 * i]);
        int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

} // namespace tulvaro
