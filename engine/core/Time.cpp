/*
 * Answers time queries from the TimeState and the clocks held by the current Application, and
 * keeps no state of its own. Without an application, getters return fixed defaults and setters do
 * nothing. During a fixed step, deltaTime and timeAsDouble switch to the fixed values, so the same
 * game code works in both loops. UTC stamps go from seconds to integer ticks and then to text.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Application.h"

namespace engine {
namespace {
Application::TimeState* T() {
  auto* app = Application::Current();
  return app ? &app->time() : nullptr;
}
}  // namespace

float Time::deltaTime() {
  auto* t = T();
  if (!t) return 0;
  return t->inFixed ? t->fixedDeltaTime : t->deltaTime;
}
float Time::unscaledDeltaTime() {
  auto* t = T();
  return t ? t->unscaledDeltaTime : 0;
}
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  auto* t = T();
  if (!t) return 0;
  return t->inFixed ? t->fixedTime : t->time;
}
float Time::unscaledTime() { return static_cast<float>(unscaledTimeAsDouble()); }
double Time::unscaledTimeAsDouble() {
  auto* t = T();
  return t ? t->unscaledTime : 0;
}
double Time::realtimeSinceStartup() {
  auto* app = Application::Current();
  if (!app) return 0;
  // The clock is read on each call, unlike the other getters, which return values stored in
  // TimeState.
  return app->realClock().Now() - app->time().realStart;
}
float Time::timeScale() {
  auto* t = T();
  return t ? t->timeScale : 1.0f;
}
void Time::SetTimeScale(float scale) {
  // The finite check comes first because clamp would let NaN through. Infinity becomes 1, not 100,
  // while 250 becomes 100 and -2 becomes 0.
  if (auto* t = T()) t->timeScale = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.0f, 100.0f);
}
float Time::fixedDeltaTime() {
  auto* t = T();
  return t ? t->fixedDeltaTime : 0.02f;
}
void Time::SetFixedDeltaTime(float step) {
  if (auto* t = T()) t->fixedDeltaTime = std::max(step, 0.0001f);
}
float Time::fixedTime() {
  auto* t = T();
  return t ? static_cast<float>(t->fixedTime) : 0;
}
float Time::maximumDeltaTime() {
  auto* t = T();
  return t ? t->maximumDeltaTime : 1.0f / 3.0f;
}
void Time::SetMaximumDeltaTime(float max) {
  if (auto* t = T()) t->maximumDeltaTime = std::max(max, 0.0001f);
}
int Time::frameCount() {
  auto* t = T();
  return t ? t->frameCount : 0;
}
bool Time::inFixedTimeStep() {
  auto* t = T();
  return t && t->inFixed;
}
double Time::utcNow() {
  auto* app = Application::Current();
  return app ? app->utcClock().Now() : 0;
}
std::int64_t Time::utcTicks() {
  // 0001-01-01 to 1970-01-01 is 62135596800 seconds.
  // Whole seconds and the fraction apart, so that the sum's rounding does not eat the sub-microsecond digits.
  const double now = utcNow();
  // Floor keeps the fraction non-negative before 1970 too: -0.25 splits into -1 and 0.75, which
  // adds 7,500,000 ticks.
  const double whole = std::floor(now);
  return (static_cast<std::int64_t>(whole) + 62135596800LL) * 10'000'000LL +
         static_cast<std::int64_t>(std::llround((now - whole) * 1e7));
}

std::string Time::utcIso8601() { return FormatIso8601(utcTicks()); }

std::string Time::FormatIso8601(std::int64_t ticks) {
  constexpr std::int64_t kTicksPerSecond = 10'000'000;
  constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86'400;
  // A negative count would give negative remainders and broken fields, so it prints as the first
  // instant of year 1.
  if (ticks < 0) ticks = 0;
  const std::int64_t dayTicks = ticks % kTicksPerDay;
  // Days since 0001-01-01 moved to days since 0000-03-01, then split into eras of 400 years (civil calendar).
  const std::int64_t z = ticks / kTicksPerDay + 306;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // Years start on 1 March here, so a leap day comes last; the divisions take out leap days before
  // dividing by 365. For 2000-02-29, doe is 146096, giving yoe 399 and doy 365.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and five of them span 153 days: doy 365 gives mp 11 and day 29,
  // which is February.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began the March before, hence the extra 1: 399 + 1600 +
  // 1 = 2000.
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const std::int64_t seconds = dayTicks / kTicksPerSecond;
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%07lldZ", static_cast<long long>(year),
                static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60),
                static_cast<long long>(dayTicks % kTicksPerSecond));
  return text;
}

}  // namespace engine
