/*
 * Wraps a libcrypto digest context whose first failure is remembered: later updates do nothing,
 * and finish() reports it.
 */
#include "runtime/crypto/Sha256Hasher.h"

#include <openssl/evp.h>

namespace tulvaro {

Sha256Hasher::Sha256Hasher() : context_(EVP_MD_CTX_new()) {
    failed_ = context_ == nullptr || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1;
}

Sha256Hasher::~Sha256Hasher() {
    EVP_MD_CTX_free(context_);
}

void Sha256Hasher::update(std::span<const std::uint8_t> bytes) {
    // An empty piece is skipped, as its data pointer may be null and it adds nothing to the
    // digest.
    if (!failed_ && !bytes.empty())
        failed_ = EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1;
}

Result<Sha256Digest> Sha256Hasher::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (failed_ || EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 || length != digest.size())
        return ErrorCode::NoMemory;
    return digest;
}

} // namespace tulvaro
