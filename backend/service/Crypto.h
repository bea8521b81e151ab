#pragma once

#include <cstddef>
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
    // Equality that takes the same time wherever the texts differ (lengths are not secret).
    static bool ConstantTimeEquals(std::string_view a, std::string_view b);
};

} // namespace Zor::Backend::Service
