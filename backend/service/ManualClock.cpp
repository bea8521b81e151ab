/*
 * Keeps its time in one atomic, so a reader on another thread sees either the old or new value.
 */
#include "backend/service/ManualClock.h"

namespace Zor::Backend::Service {

ManualClock::ManualClock(std::int64_t startMs) : nowMs_(startMs) {}

std::int64_t ManualClock::NowMs() const { return nowMs_.load(); }

void ManualClock::AdvanceMs(std::int64_t stepMs) { nowMs_.fetch_add(stepMs); }

void ManualClock::SetMs(std::int64_t nowMs) { nowMs_.store(nowMs); }

} // namespace Zor::Backend::Service
