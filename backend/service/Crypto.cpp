/*
 * Makes random ids and tokens, hashes text and converts to and from Base64, on top of OpenSSL.
 * Random output goes through Fill and hexadecimal output through ToHex, while the URL form of a
 * hash is built from Base64. A failed random or hash call throws, so no caller receives a partly
 * filled value; undecodable Base64 text gives an empty optional instead. The functions keep no
 * state of their own.
 */
#include "backend/service/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace Zor::Backend::Service {

namespace {

std::string ToHex(const unsigned char* data, std::size_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0xa7 gives 10, so 'a', then 7, so '7'.
        hex.push_back(kDigits[data[i] >> 4]);
        hex.push_back(kDigits[data[i] & 0x0f]);
    }
    return hex;
}

void Fill(unsigned char* data, std::size_t size)
{
    // RAND_bytes reports success only as 1; other results leave the buffer unusable. It takes an
    // int, so the size must fit in one.
    if (RAND_bytes(data, static_cast<int>(size)) != 1) {
        throw std::runtime_error("random generator failed");
    }
}

} // namespace

std::string Crypto::RandomHex(std::size_t bytes)
{
    std::vector<unsigned char> data(bytes);
    Fill(data.data(), data.size());
    return ToHex(data.data(), data.size());
}

std::string Crypto::NewId()
{
    unsigned char data[16];
    Fill(data, sizeof data);
    // Sets the version digit to 4 and keeps the low half: 0xc7 becomes 0x47.
    data[6] = static_cast<unsigned char>((data[6] & 0x0f) | 0x40);
    // Sets the top two bits to 10, the standard variant: 0xff becomes 0xbf, so the fourth group
    // starts with 8, 9, a or b.
    data[8] = static_cast<unsigned char>((data[8] & 0x3f) | 0x80);
    const std::string hex = ToHex(data, sizeof data);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

std::string Crypto::Sha256Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("sha256 failed");
    }
    return ToHex(digest, size);
}

std::string Crypto::Sha256Base64Url(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("sha256 failed");
    }
    // 32 digest bytes encode to 44 characters with one '=', which leaves 43 after the padding is
    // cut.
    std::string encoded = Base64(std::string_view(reinterpret_cast<const char*>(digest), size));
    while (!encoded.empty() && encoded.back() == '=') {
        encoded.pop_back();
    }
    for (char& c : encoded) {
        c = c == '+' ? '-' : (c == '/' ? '_' : c);
    }
    return encoded;
}

std::string Crypto::Base64(std::string_view bytes)
{
    // Four characters for each started group of three bytes: 4 bytes need 8. EVP_EncodeBlock also
    // writes a terminating zero, which falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::optional<std::string> Crypto::FromBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out(3 * (text.size() / 4), '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as data: drop one byte per '='.
    std::size_t size = static_cast<std::size_t>(written);
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) {
        --size;
    }
    out.resize(size);
    // Encoding again refuses text that decodes but is not the standard form. "TR==" decodes to "M"
    // like "TQ==" does, but only "TQ==" is what Base64 returns for it.
    if (Base64(out) != text) {
        return std::nullopt;
    }
    return out;
}

bool Crypto::ConstantTimeEquals(std::string_view a, std::string_view b)
{
    // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
    // both; it does not stop at the first difference.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace Zor::Backend::Service
