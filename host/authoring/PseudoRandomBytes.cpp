/*
 * Hashes the seed text into a 64-bit state and steps a mixing generator once for every eight bytes
 * of output, so a shorter result is the beginning of a longer one from the same seed.
 */
#include "host/authoring/PseudoRandomBytes.h"

#include "runtime/crypto/Sha256.h"

namespace tulvaro {

// A splitmix64 stream seeded from the seed's digest, written out least significant byte first.
Bytes pseudoRandomBytes(std::size_t size, std::string_view seed) {
    Sha256Digest digest = sha256({reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()}).value();
    std::uint64_t state = 0;
    for (int i = 0; i < 8; ++i)
        state = (state << 8) | digest[static_cast<std::size_t>(i)];
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; i += 8) {
        state += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // The last block may be partial: for size 10, the second value gives only its two lowest
        // bytes.
        for (std::size_t b = 0; b < 8 && i + b < size; ++b)
            bytes[i + b] = static_cast<std::uint8_t>(z >> (8 * b));
    }
    return bytes;
}

} // namespace tulvaro
