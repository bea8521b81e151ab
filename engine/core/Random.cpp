/*
 * Supplies random numbers from one process-wide xorshift128 generator guarded by a spin lock. Raw
 * draws and integer ranges step the generator directly, while float draws first use up any
 * scripted values waiting in the queue. Float ranges and the circle and sphere points are built on
 * those float draws, so a script steers them too. Seeding empties the queue and fixes the sequence
 * that follows.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

namespace engine {
namespace {
/// A lock for a few instructions of work: draws come almost only from the main thread, so it is nearly never
/// contended, and taking it costs one atomic exchange where a mutex costs two library calls.
class SpinLock {
 public:
  void lock() {
    // Waiters spin on a plain read and retry the exchange only once the flag looks clear, which
    // avoids constant writes to a shared cache line.
    while (flag_.test_and_set(std::memory_order_acquire)) {
      while (flag_.test(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_;
};

struct State {
  SpinLock lock;
  // The four words must never all be zero, or Next would return zero for ever.
  std::uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
  std::deque<float> queued;

  /// xorshift128; the caller holds the lock.
  std::uint32_t Next() {
    const std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ (t ^ (t >> 8));
    return w;
  }
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void Random::InitState(std::uint32_t seed) {
  auto& s = S();
  std::lock_guard lock(s.lock);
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
  std::lock_guard lock(s.lock);
  return s.Next();
}

float Random::value() {
  auto& s = S();
  std::uint32_t bits;
  {
    std::lock_guard lock(s.lock);
    // A queued value returns before Next is reached, so scripted draws do not advance the
    // generator.
    if (!s.queued.empty()) {
      const float v = s.queued.front();
      s.queued.pop_front();
      return v;
    }
    bits = s.Next();
  }
  // 23 bits fit a float exactly. All bits set gives 1.0, which is why the upper end is included.
  return static_cast<float>(bits & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

void Random::QueueValues(std::initializer_list<float> values) {
  auto& s = S();
  std::lock_guard lock(s.lock);
  // NaN needs its own case because clamp would pass it through: its comparisons are all false.
  for (float v : values) s.queued.push_back(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f));
}

std::size_t Random::QueuedValueCount() {
  auto& s = S();
  std::lock_guard lock(s.lock);
  return s.queued.size();
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // The difference is taken in 64 bits because it can exceed an int: from -2147483648 to
  // 2147483647 the span is 4294967295.
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(NextUInt() % span));
}

Vector2 Random::insideUnitCircle() {
  float angle = value() * 6.28318530718f;
  // The square root spreads points evenly by area: a draw of 0.25 gives radius 0.5, and that inner
  // circle holds a quarter of the area.
  float r = std::sqrt(value());
  return Vector2(r * static_cast<float>(std::cos(static_cast<double>(angle))),
                 r * static_cast<float>(std::sin(static_cast<double>(angle))));
}

Vector3 Random::onUnitSphere() {
  float z = Range(-1.0f, 1.0f);
  float a = value() * 6.28318530718f;
  // An even z gives an even spread over the sphere's surface. The max keeps rounding from handing
  // sqrt a negative number.
  float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return Vector3(r * static_cast<float>(std::cos(static_cast<double>(a))),
                 r * static_cast<float>(std::sin(static_cast<double>(a))), z);
}

// Volume grows with the cube of the radius, so the cube root keeps the density even: 0.125 gives
// radius 0.5.
Vector3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }

}  // namespace engine
