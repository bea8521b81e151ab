/*
 * Checks the random source for scripted draws, for its exact sequence and for use from several
 * threads. The last two compare it with a plain, lock-free copy of the algorithm, stepped
 * alongside the real one from the same seed. The generator is shared by the whole process, so each
 * test seeds it before drawing.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace engine {
namespace {

TEST(RandomTest, QueuedValuesComeFirstClampedThenTheGeneratorResumesAndInitStateDropsTheRest) {
  Random::InitState(7);
  // The first draw for seed 7 is kept as the mark for telling whether the generator has moved.
  const float first = Random::value();
  Random::InitState(7);
  Random::QueueValues({0.25f, 2.0f, -1.0f});
  EXPECT_EQ(Random::QueuedValueCount(), 3u);
  EXPECT_EQ(Random::value(), 0.25f);
  EXPECT_EQ(Random::Range(10.0f, 20.0f), 20.0f);  // 2 counts as 1
  EXPECT_EQ(Random::value(), 0.0f);
  EXPECT_EQ(Random::QueuedValueCount(), 0u);
  EXPECT_EQ(Random::value(), first);  // the generator was not advanced by the queued draws

  Random::QueueValues({0.5f});
  // Reseeding with 0.5 still queued must discard it, so the next draw is the generator's first
  // value again.
  Random::InitState(7);
  EXPECT_EQ(Random::QueuedValueCount(), 0u);
  EXPECT_EQ(Random::value(), first);
}


/// The generator written out plainly: xorshift128 over the seed spread as InitState spreads it.
struct PlainXorshift {
  std::uint32_t x, y, z, w;
  explicit PlainXorshift(std::uint32_t seed) : x(seed) {
    y = x * 1812433253u + 1u;
    z = y * 1812433253u + 1u;
    w = z * 1812433253u + 1u;
    if ((x | y | z | w) == 0) w = 1;
  }
  std::uint32_t Next() {
    const std::uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ (t ^ (t >> 8));
    return w;
  }
};

TEST(RandomTest, EachSeedGivesThePlainGeneratorsSequenceThroughRawAndFloatDraws) {
  // The seeds include both ends of the 32-bit range: zero, and the maximum, where the spreading
  // multiplications wrap.
  for (const std::uint32_t seed : {0u, 1u, 7u, 2024u, 0xFFFFFFFFu}) {
    Random::InitState(seed);
    PlainXorshift plain(seed);
    for (int i = 0; i < 200; ++i) {
      // Alternating the two kinds of draw shows that each takes exactly one step of the same
      // sequence.
      if (i % 2 == 0) {
        ASSERT_EQ(Random::NextUInt(), plain.Next()) << "seed " << seed << " draw " << i;
      } else {
        const float expected = static_cast<float>(plain.Next() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
        ASSERT_EQ(Random::value(), expected) << "seed " << seed << " draw " << i;
      }
    }
  }
}

TEST(RandomTest, DrawsFromSeveralThreadsTakeEveryValueOfTheSequenceOnce) {
  constexpr int kThreads = 4;
  constexpr int kDraws = 20000;
  Random::InitState(99);
  std::vector<std::vector<std::uint32_t>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      // Each thread appends only to its own inner vector, and the outer one is already at full
      // size, so the test needs no lock.
      for (int i = 0; i < kDraws; ++i) drawn[t].push_back(Random::NextUInt());
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::uint32_t> all;
  for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  PlainXorshift plain(99);
  std::vector<std::uint32_t> expected;
  for (int i = 0; i < kThreads * kDraws; ++i) expected.push_back(plain.Next());
  // Which thread gets which value varies from run to run, so only the combined 80000 values can be
  // compared. A repeated or lost step would still show after sorting.
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

}  // namespace
}  // namespace engine
