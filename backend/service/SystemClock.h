#pragma once

#include "backend/service/Clock.h"

namespace Zor::Backend::Service {

// The machine's wall clock.
class SystemClock final : public Clock {
public:
    std::int64_t NowMs() const override;
};

} // namespace Zor::Backend::Service
