/*
 * Wraps libsodium behind plain strings so that callers never handle raw buffers. Digests and MACs
 * leave through one hex helper, tokens as Base64 text, and password hashes as self-describing
 * strings that only the verify function can check. Nothing is kept between calls.
 */
#include "server/Crypto.h"

#include <sodium.h>

#include <vector>

namespace rieles::server::crypto {
namespace {

std::string Hex(const unsigned char* data, size_t n) {
    // The extra character is for the terminator sodium_bin2hex writes: a 32-byte digest needs 65,
    // and 64 remain after pop_back.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.pop_back();
    return out;
}

}  // namespace

// sodium_init returns 1 when it already ran, so a repeated call still succeeds.
bool Init() { return sodium_init() >= 0; }

std::string RandomToken(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The encoded length counts the terminator: 32 bytes give 43 characters and a buffer of 44,
    // cut back to 43 below.
    std::string out(sodium_base64_ENCODED_LEN(bytes, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(), variant);
    out.resize(out.find('\0'));
    sodium_memzero(raw.data(), raw.size());
    return out;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return Hex(h, sizeof h);
}

std::string HmacHex(std::string_view key, std::string_view message) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
    return Hex(mac, sizeof mac);
}

bool SameSecret(std::string_view a, std::string_view b) {
    // sodium_memcmp reads the same number of bytes from both sides, so unequal lengths must leave
    // first.
    if (a.size() != b.size()) return false;
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Each call draws a new salt, so equal passwords give different strings; check them with
// VerifyPassword, not by comparison.
std::string HashPassword(std::string_view password, const PasswordCost& cost) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost.ops, cost.memBytes,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

// Salt and cost are read from the hash itself, so older hashes still verify after PasswordCost
// changes.
bool VerifyPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace rieles::server::crypto
