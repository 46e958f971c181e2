// Hashes one file with the runtime's SHA-256 and reports the digest and the time the hashing took,
// the reading of the file left out, so that the figure is libcrypto's and not the disk's:
//   sha256 <hex> seconds <s> bytes <n>
#include "runtime/base/Bytes.h"
#include "runtime/crypto/Sha256.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot be opened\n", argv[1]);
        return 1;
    }
    tulvaro::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }

    auto start = std::chrono::steady_clock::now();
    tulvaro::Result<tulvaro::Sha256Digest> digest = tulvaro::sha256(bytes);
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (!digest) {
        std::fprintf(stderr, "%s: %s\n", argv[1], digest.error().word().c_str());
        return 1;
    }

    std::printf("sha256 %s seconds %.6f bytes %zu\n", tulvaro::toHex(*digest).c_str(), seconds.count(),
                bytes.size());
    return 0;
}
