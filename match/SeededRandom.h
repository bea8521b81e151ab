#pragma once
// SeededRandom: the subtractive pseudo-random generator after Knuth that every client of a match reproduces bit for
// bit. Each user seeds its own generator for one pass and draws in the order its rules state.
#include <array>
#include <cstdint>

namespace Zor::BattleRoyale {

class SeededRandom {
 public:
  /// Seeds the table from `seed` (its absolute value; the smallest int counts as the largest).
  explicit SeededRandom(std::int32_t seed);
  /// A double in [0, 1): one sample times the double nearest to 1/2147483647.
  double NextUnit();
  /// An int in [0, n) (0 when n is 0). A negative n throws std::invalid_argument.
  std::int32_t NextBelow(std::int32_t n);
  /// An int in [min, max) (min when equal). min > max throws std::invalid_argument. Ranges wider than the largest
  /// int take two samples.
  std::int32_t NextInRange(std::int32_t min, std::int32_t max);

 private:
  std::int32_t Sample();
  std::array<std::int32_t, 56> table_{};
  int i_ = 0;
  int j_ = 21;
};

}  // namespace Zor::BattleRoyale
