#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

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
  return app->realClock().Now() - app->time().realStart;
}
float Time::timeScale() {
  auto* t = T();
  return t ? t->timeScale : 1.0f;
}
void Time::SetTimeScale(float scale) {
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
  return static_cast<std::int64_t>(std::llround((utcNow() + 62135596800.0) * 1e7));
}

}  // namespace engine
