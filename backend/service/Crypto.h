#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Zor::Backend::Service {

// Random values and hashes for credentials, from the system's cryptographic generator (OpenSSL).
class Crypto {
public:
    // `bytes` random bytes as lowercase hexadecimal (2 digits per byte). Throws std::runtime_error when the
    // generator fails.
    static std::string RandomHex(std::size_t bytes);
    // A random (version 4) identifier in the usual 8-4-4-4-12 lowercase form.
    static std::string NewId();
    // SHA-256 of the text as 64 lowercase hexadecimal digits.
    static std::string Sha256Hex(std::string_view text);
    // SHA-256 of the text as unpadded Base64url (the PKCE S256 challenge of a verifier).
    static std::string Sha256Base64Url(std::string_view text);
    // Standard Base64 with padding, and back (none for text that is not exactly that).
    static std::string Base64(std::string_view bytes);
    static std::optional<std::string> FromBase64(std::string_view text);
    // Equality that takes the same time wherever the texts differ (lengths are not secret).
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
};

} // namespace Zor::Backend::Service
