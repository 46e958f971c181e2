#pragma once

#include "runtime/base/Result.h"
#include "runtime/crypto/Sha256.h"

#include <cstdint>
#include <span>

struct evp_md_ctx_st;

namespace tulvaro {

// SHA-256 over bytes that arrive in pieces: update() with each piece as it comes, then finish(),
// once. A hasher is used from one thread at a time.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything given; "out-of-memory" where libcrypto found no room for its state.
    Result<Sha256Digest> finish();

private:
    evp_md_ctx_st* context_;
    bool failed_ = false;
};

} // namespace tulvaro
