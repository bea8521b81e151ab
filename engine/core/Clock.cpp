/*
 * Reads the standard steady and system clocks and returns the time since each one's epoch in
 * fractional seconds.
 */
#include "engine/core/Clock.h"

#include <chrono>

namespace engine {

double SteadyClock::Now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemUtcClock::Now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine
