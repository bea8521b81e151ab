#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Zor::Backend::Service {

// Password hashes with scrypt (OpenSSL's EVP_PBE_scrypt). A stored hash keeps its parameters and salt:
// "scrypt$<log2 N>$<r>$<p>$<salt, Base64>$<key, Base64>", so a later change of the cost leaves older hashes
// readable. At most one hash runs per core at a time; further callers wait. Thread-safe.
class PasswordHasher {
public:
    // The cost: N = 2^log2N, block size r, parallelism p.
    struct Cost {
        int log2N = 14;
        int r = 8;
        int p = 1;
    };

    // `concurrency` 0: one run per hardware thread.
    explicit PasswordHasher(Cost cost, unsigned concurrency = 0);
    ~PasswordHasher();

    // A new hash of the password with a fresh random salt. Throws std::runtime_error when scrypt fails.
    std::string Hash(std::string_view password) const;
    // True when the password matches the stored hash (compared in constant time). A stored text that is not a
    // hash of this form never matches.
    bool Verify(std::string_view password, std::string_view stored) const;
    // Does the work of one Verify against nothing, so that an unknown account takes as long as a wrong password.
    void Burn(std::string_view password) const;

    const Cost& cost() const { return cost_; }

    // Stored hashes with a larger cost than this are refused (they would take too long or too much memory).
    static constexpr int kMaxLog2N = 20;

private:
    std::string Derive(std::string_view password, std::string_view salt, const Cost& cost) const;

    Cost cost_;
    struct Slots;
    std::unique_ptr<Slots> slots_;
    std::string burnHash_;
};

} // namespace Zor::Backend::Service
