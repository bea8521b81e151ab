/*
 * Gives the system clock's time as whole milliseconds since its epoch, fractions dropped.
 */
#include "backend/service/SystemClock.h"

#include <chrono>

namespace Zor::Backend::Service {

std::int64_t SystemClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace Zor::Backend::Service
