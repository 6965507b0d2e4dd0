#pragma once
// The server's secrets: random tokens, one-way hashes of tokens, signed addresses and password hashes, all
// through libsodium. Init() must succeed once before any other call.

#include <cstdint>
#include <string>
#include <string_view>

namespace rieles::server::crypto {

[[nodiscard]] bool Init();

// `bytes` random bytes as URL-safe Base64 without padding.
std::string RandomToken(size_t bytes = 32);
// Lower-case hex of the SHA-256 of `text` (what the store keeps of a token or a device id).
std::string Sha256Hex(std::string_view text);
// Lower-case hex of the HMAC-SHA-256 of `message` under `key` (any length).
std::string HmacHex(std::string_view key, std::string_view message);
// Compares two strings in time that depends only on their length.
bool SameSecret(std::string_view a, std::string_view b);

struct PasswordCost {
    unsigned long long ops = 2;           // argon2id passes
    size_t memBytes = 19u * 1024 * 1024;  // argon2id memory
};
// An argon2id hash string (salt and parameters inside); empty when hashing failed (out of memory).
std::string HashPassword(std::string_view password, const PasswordCost& cost);
bool VerifyPassword(const std::string& hash, std::string_view password);

}  // namespace rieles::server::crypto
