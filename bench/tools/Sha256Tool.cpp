// SHA-256 throughput of the runtime's hasher, measured like `openssl speed -evp sha256 -bytes
// 16384`: one 16 KiB buffer hashed over and over for about a second, in memory, so that the
// figure is libcrypto's as the app calls it and not the disk's:
//   bytes_per_second <b> digest_of_one <hex>
#include "runtime/crypto/Sha256.h"
#include "runtime/crypto/Sha256Hasher.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

int main() {
    constexpr std::size_t pieceBytes = 16384;
    std::vector<std::uint8_t> piece(pieceBytes);
    for (std::size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<std::uint8_t>(i * 131 + 7);

    using Clock = std::chrono::steady_clock;
    tulvaro::Sha256Hasher hasher;
    std::uint64_t hashed = 0;
    auto start = Clock::now();
    Clock::duration spent{};
    while (spent < std::chrono::seconds(1)) {
        for (int i = 0; i < 256; ++i)
            hasher.update(piece);
        hashed += 256 * pieceBytes;
        spent = Clock::now() - start;
    }
    tulvaro::Result<tulvaro::Sha256Digest> digest = hasher.finish();
    tulvaro::Result<tulvaro::Sha256Digest> one = tulvaro::sha256(piece);
    if (!digest || !one) {
        std::fprintf(stderr, "SHA-256 failed: %s\n", (digest ? one : digest).error().word().c_str());
        return 1;
    }
    std::printf("bytes_per_second %.0f digest_of_one %s\n",
                static_cast<double>(hashed) / std::chrono::duration<double>(spent).count(),
                tulvaro::toHex(*one).c_str());
    return 0;
}
