/*
 * Tracks consecutive empty polls to decide whether an idle thread polls again.
 */
#include "backend/service/IdleSpin.h"

#include <algorithm>

namespace Zor::Backend::Service {

IdleSpin::IdleSpin(int missLimit, int probeEvery) : missLimit_(std::max(missLimit, 1)), probeEvery_(std::max(probeEvery, 1))
{
}

bool IdleSpin::ShouldPoll()
{
    if (misses_ < missLimit_) {
        return true;
    }
    // With the defaults, after four misses fifteen calls return false and the sixteenth polls; one
    // find resets both counters.
    if (++skipped_ < probeEvery_) {
        return false;
    }
    skipped_ = 0;
    return true;
}

void IdleSpin::Record(bool foundWork)
{
    if (foundWork) {
        misses_ = 0;
        skipped_ = 0;
    } else if (misses_ < missLimit_) {
        ++misses_;
    }
}

} // namespace Zor::Backend::Service
