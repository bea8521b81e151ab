#pragma once

#include "backend/service/Clock.h"

#include <atomic>

namespace Zor::Backend::Service {

// A clock that moves only when told to; safe to read from the server's worker threads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 1'700'000'000'000);

    std::int64_t NowMs() const override;
    // Moves the time forward (or backward for a negative step).
    void AdvanceMs(std::int64_t stepMs);
    void SetMs(std::int64_t nowMs);

private:
    std::atomic<std::int64_t> nowMs_;
};

} // namespace Zor::Backend::Service
