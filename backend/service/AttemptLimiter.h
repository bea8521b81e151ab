#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Zor::Backend::Service {

// Counts attempts per key over a sliding window and holds a key back once it has used its allowance: at most
// `limit` counted attempts less than `windowMs` old (a limit of 0 or less holds nothing back). Kept in memory;
// safe to call from any thread.
class AttemptLimiter {
public:
    AttemptLimiter(int limit, std::int64_t windowMs);

    // Takes one attempt for `key` at `nowMs`: 0 when it may go ahead (the attempt now counts), else the
    // milliseconds until the oldest counted attempt leaves the window (nothing is counted then).
    std::int64_t Take(const std::string& key, std::int64_t nowMs);
    // Hands back one attempt taken at `takenAtMs` that turned out not to count.
    void GiveBack(const std::string& key, std::int64_t takenAtMs);

private:
    void Expire(std::vector<std::int64_t>& times, std::int64_t nowMs) const;

    const int limit_;
    const std::int64_t windowMs_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<std::int64_t>> attempts_;
    std::int64_t lastSweepMs_ = 0;
};

} // namespace Zor::Backend::Service
