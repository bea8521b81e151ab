#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <random>

namespace engine {
namespace {
struct State {
  std::mutex mutex;
  std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
  std::deque<float> queued;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void Random::InitState(std::uint32_t seed) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.queued.clear();
  // Spread the seed over the four words (never all zero).
  s.x = seed;
  s.y = s.x * 1812433253u + 1u;
  s.z = s.y * 1812433253u + 1u;
  s.w = s.z * 1812433253u + 1u;
  if ((s.x | s.y | s.z | s.w) == 0) s.w = 1;
}

void Random::InitFromSystem() {
  std::random_device rd;
  InitState(rd());
}

std::uint32_t Random::NextUInt() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  std::uint32_t t = s.x ^ (s.x << 11);
  s.x = s.y;
  s.y = s.z;
  s.z = s.w;
  s.w = s.w ^ (s.w >> 19) ^ (t ^ (t >> 8));
  return s.w;
}

float Random::value() {
  {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.queued.empty()) {
      const float v = s.queued.front();
      s.queued.pop_front();
      return v;
    }
  }
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

void Random::QueueValues(std::initializer_list<float> values) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  for (float v : values) s.queued.push_back(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f));
}

std::size_t Random::QueuedValueCount() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.queued.size();
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(NextUInt() % span));
}

Vector2 Random::insideUnitCircle() {
  float angle = value() * 6.28318530718f;
  float r = std::sqrt(value());
  return Vector2(r * static_cast<float>(std::cos(static_cast<double>(angle))),
                 r * static_cast<float>(std::sin(static_cast<double>(angle))));
}

Vector3 Random::onUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float a = value() * 6.28318530718f;
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return Vector3(r * static_cast<float>(std::cos(static_cast<double>(a))),
                 r * static_cast<float>(std::sin(static_cast<double>(a))), z);
}

Vector3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }

}  // namespace engine
