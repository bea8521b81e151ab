/*
 * Builds a 56-entry table from a seed, then makes each number by subtracting one entry from
 * another and storing the difference back. Every draw goes through Sample and moves the same two
 * cursors, so results depend on the seed and on the order and kind of calls before.
 */
#include "match/SeededRandom.h"

#include <stdexcept>

namespace Zor::BattleRoyale {
namespace {

constexpr std::int32_t kMBig = 2147483647;
constexpr std::int32_t kMSeed = 161803398;

// 32-bit two's-complement arithmetic with wrap-around.
std::int32_t Sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

SeededRandom::SeededRandom(std::int32_t seed) {
  // Negating INT32_MIN would overflow, so it is replaced before the sign is dropped.
  std::int32_t a = seed == INT32_MIN ? kMBig : (seed < 0 ? -seed : seed);
  std::int32_t mj = Sub(kMSeed, a);
  table_[55] = mj;
  std::int32_t mk = 1;
  for (int n = 1; n < 55; ++n) {
    // 21 and 55 share no factor, so n = 1 to 54 reaches each slot from 1 to 54 once; n = 3 gives
    // 63 % 55 = 8.
    int k = (21 * n) % 55;
    table_[k] = mk;
    std::int32_t next = Sub(mj, mk);
    if (next < 0) next = Add(next, kMBig);
    mj = mk;
    mk = next;
  }
  for (int round = 0; round < 4; ++round) {
    for (int n = 1; n < 56; ++n) {
      table_[n] = Sub(table_[n], table_[1 + (n + 30) % 55]);
      if (table_[n] < 0) table_[n] = Add(table_[n], kMBig);
    }
  }
  i_ = 0;
  j_ = 21;
}

std::int32_t SeededRandom::Sample() {
  if (++i_ >= 56) i_ = 1;
  if (++j_ >= 56) j_ = 1;
  std::int32_t r = Sub(table_[i_], table_[j_]);
  // Keeps samples at 2147483646 or less, so NextUnit stays below 1.
  if (r == kMBig) r = kMBig - 1;
  if (r < 0) r = Add(r, kMBig);
  table_[i_] = r;
  return r;
}

double SeededRandom::NextUnit() { return static_cast<double>(Sample()) * 4.656612875245797e-10; }

std::int32_t SeededRandom::NextBelow(std::int32_t n) {
  if (n < 0) throw std::invalid_argument("NextBelow: n must not be negative");
  return static_cast<std::int32_t>(NextUnit() * static_cast<double>(n));
}

std::int32_t SeededRandom::NextInRange(std::int32_t min, std::int32_t max) {
  if (min > max) throw std::invalid_argument("NextInRange: min must not exceed max");
  std::int64_t w = static_cast<std::int64_t>(max) - min;
  if (w <= kMBig) return min + static_cast<std::int32_t>(NextUnit() * static_cast<double>(w));
  std::int32_t p = Sample();
  std::int32_t q = Sample();
  if (q % 2 == 0) p = -p;
  // p lies within ±2147483646, so the sum runs from 0 to 4294967292 and d stays below 1.
  double d = (static_cast<double>(p) + 2147483646.0) / 4294967293.0;
  auto v = static_cast<std::int64_t>(d * static_cast<double>(w)) + min;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace Zor::BattleRoyale
