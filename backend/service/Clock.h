#pragma once

#include <cstdint>

namespace Zor::Backend::Service {

// Source of the current time for every rule that expires or waits (tokens, invites, matchmaking, rooms, presence).
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch (UTC).
    virtual std::int64_t NowMs() const = 0;
};

} // namespace Zor::Backend::Service
