/*
 * Turns a password into a scrypt text that carries its own parameters, and checks passwords
 * against such texts. Hash draws a salt and Verify parses cost and salt back out of the stored
 * text; both then call Derive, which holds one of the shared slots while scrypt runs. The
 * constructor itself calls Hash, so the cost check and the slots must come before that.
 */
#include "backend/service/PasswordHasher.h"

#include "backend/service/Crypto.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Zor::Backend::Service {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

// Keeps empty parts: "a$$b" gives "a", "" and "b", and a trailing '$' adds an empty last part,
// which Verify notices by the count.
std::vector<std::string_view> SplitDollar(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('$', start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The whole text must be the number: "8x", an empty text or a value too large for int gives false.
bool ParseInt(std::string_view text, int& out)
{
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

// A counting gate: at most `count` hashes at once.
struct PasswordHasher::Slots {
    explicit Slots(unsigned count) : free(count) {}
    void Acquire()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return free > 0; });
        --free;
    }
    void Release()
    {
        {
            const std::lock_guard lock(mutex);
            ++free;
        }
        changed.notify_one();
    }
    std::mutex mutex;
    std::condition_variable changed;
    unsigned free;
};

// hardware_concurrency() may return 0 when the count is unknown; max keeps at least one slot, as
// with none Acquire would wait forever.
PasswordHasher::PasswordHasher(Cost cost, unsigned concurrency)
    : cost_(cost),
      slots_(std::make_unique<Slots>(concurrency ? concurrency : std::max(1u, std::thread::hardware_concurrency())))
{
    if (cost_.log2N < 1 || cost_.log2N > kMaxLog2N || cost_.r < 1 || cost_.p < 1 || cost_.r * cost_.p > 64) {
        throw std::invalid_argument("unusable scrypt cost");
    }
    // Made with this hasher's own cost, so Burn takes as long as checking a hash of the current
    // cost.
    burnHash_ = Hash("");
}

PasswordHasher::~PasswordHasher() = default;

std::string PasswordHasher::Derive(std::string_view password, std::string_view salt, const Cost& cost) const
{
    // For the default cost N is 2^14 = 16384, and the limit becomes 128 * 8 * (16384 + 1 + 2) +
    // 1048576 = 17828864 bytes, about 17 MiB.
    const std::uint64_t n = std::uint64_t{1} << cost.log2N;
    // scrypt needs 128 * r * N * p bytes (plus a little); allow exactly that much.
    const std::uint64_t maxMemory = 128ULL * cost.r * (n + cost.p + 2) + 1024 * 1024;
    unsigned char key[kKeyBytes];
    slots_->Acquire();
    const int ok = EVP_PBE_scrypt(password.data(), password.size(), reinterpret_cast<const unsigned char*>(salt.data()),
                                  salt.size(), n, static_cast<std::uint64_t>(cost.r),
                                  static_cast<std::uint64_t>(cost.p), maxMemory, key, sizeof key);
    // Released before the result is looked at, so the throw below cannot keep a slot.
    slots_->Release();
    if (ok != 1) {
        throw std::runtime_error("scrypt failed");
    }
    return std::string(reinterpret_cast<const char*>(key), sizeof key);
}

std::string PasswordHasher::Hash(std::string_view password) const
{
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, sizeof salt) != 1) {
        throw std::runtime_error("random generator failed");
    }
    // The length is given because a random salt may contain zero bytes.
    const std::string saltText(reinterpret_cast<const char*>(salt), sizeof salt);
    const std::string key = Derive(password, saltText, cost_);
    return fmt::format("scrypt${}${}${}${}${}", cost_.log2N, cost_.r, cost_.p, Crypto::Base64(saltText),
                       Crypto::Base64(key));
}

bool PasswordHasher::Verify(std::string_view password, std::string_view stored) const
{
    const auto parts = SplitDollar(stored);
    Cost cost;
    if (parts.size() != 6 || parts[0] != "scrypt" || !ParseInt(parts[1], cost.log2N) || !ParseInt(parts[2], cost.r) ||
        !ParseInt(parts[3], cost.p)) {
        return false;
    }
    // Checked before Derive, which shifts by log2N and sizes its memory limit from these stored
    // numbers.
    if (cost.log2N < 1 || cost.log2N > kMaxLog2N || cost.r < 1 || cost.p < 1 || cost.r * cost.p > 64) {
        return false;
    }
    const auto salt = Crypto::FromBase64(parts[4]);
    const auto expected = Crypto::FromBase64(parts[5]);
    if (!salt || !expected || expected->size() != kKeyBytes) {
        return false;
    }
    return Crypto::ConstantTimeEquals(Derive(password, *salt, cost), *expected);
}

void PasswordHasher::Burn(std::string_view password) const { Verify(password, burnHash_); }

} // namespace Zor::Backend::Service
