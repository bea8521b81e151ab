/*
 * Keeps a list of attempt times per key and prunes those a full window old before counting. Take
 * and GiveBack share the map under one mutex; Expire takes no lock itself and relies on Take
 * holding it.
 */
#include "backend/service/AttemptLimiter.h"

#include <algorithm>

namespace Zor::Backend::Service {

AttemptLimiter::AttemptLimiter(int limit, std::int64_t windowMs) : limit_(limit), windowMs_(windowMs) {}

void AttemptLimiter::Expire(std::vector<std::int64_t>& times, std::int64_t nowMs) const
{
    std::erase_if(times, [&](std::int64_t at) { return nowMs - at >= windowMs_; });
}

std::int64_t AttemptLimiter::Take(const std::string& key, std::int64_t nowMs)
{
    // Must leave first: with no allowance, an empty list would reach the min_element below.
    if (limit_ <= 0) {
        return 0;
    }
    const std::lock_guard lock(mutex_);
    // Keys of accounts that stopped trying are dropped once a window has passed.
    if (nowMs - lastSweepMs_ >= windowMs_) {
        for (auto entry = attempts_.begin(); entry != attempts_.end();) {
            Expire(entry->second, nowMs);
            entry = entry->second.empty() ? attempts_.erase(entry) : std::next(entry);
        }
        lastSweepMs_ = nowMs;
    }
    auto& times = attempts_[key];
    Expire(times, nowMs);
    if (static_cast<int>(times.size()) >= limit_) {
        // Callers supply the times, so they may be out of order. Limit 2, window 60000, times 1000
        // and 5000: a call at 10000 gets 51000.
        const std::int64_t oldest = *std::min_element(times.begin(), times.end());
        return std::max<std::int64_t>(oldest + windowMs_ - nowMs, 1);
    }
    times.push_back(nowMs);
    return 0;
}

void AttemptLimiter::GiveBack(const std::string& key, std::int64_t takenAtMs)
{
    const std::lock_guard lock(mutex_);
    const auto found = attempts_.find(key);
    if (found == attempts_.end()) {
        return;
    }
    auto& times = found->second;
    const auto taken = std::find(times.rbegin(), times.rend(), takenAtMs);
    if (taken != times.rend()) {
        // A reverse iterator's base() lies one past its element, hence the next.
        times.erase(std::next(taken).base());
    }
    if (times.empty()) {
        attempts_.erase(found);
    }
}

} // namespace Zor::Backend::Service
