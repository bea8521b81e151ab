/*
 * Checks the sanitizer alone, with both clocks passed in as plain numbers. Damage builds a record
 * that passes as it stands, each test changes what it wants to probe, and Accept runs it and
 * returns the three results together. UTC stays at kNow throughout, so a record's age comes from
 * its stamp, while the monotonic argument moves the rate window.
 */
#include "networking/NetworkDamageSanitizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Zor::Networking {
namespace {

constexpr double kNow = 1'800'000'000.0;

NetworkDamageEvent Damage(float amount = 20.0f, double timestamp = kNow, const char* attacker = "enemy",
                          const char* target = "me") {
  NetworkDamageEvent damage;
  damage.attackerId = attacker;
  damage.targetId = target;
  damage.damage = amount;
  damage.hitPoint = {1, 2, 3};
  damage.timestamp = timestamp;
  return damage;
}

struct Outcome {
  bool accepted;
  float safe;
  std::string reason;
};

// A test that needs the rate window to advance must pass its own monotonic time, because repeated
// calls otherwise all happen at 5.0.
Outcome Accept(NetworkDamageSanitizer& sanitizer, const NetworkDamageEvent* damage, double monotonic = 5.0,
            const char* local = "me") {
  Outcome out{};
  out.accepted = sanitizer.TryAccept(damage, local, kNow, monotonic, out.safe, out.reason);
  return out;
}

TEST(NetworkDamageSanitizerTest, EachMalformedOrMisaddressedRecordIsRefusedWithItsReason) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    NetworkDamageEvent damage;
    const char* local;
    const char* reason;
  };
  NetworkDamageEvent badPoint = Damage();
  badPoint.hitPoint.y = nan;
  // The order of the checks matters for the blank local id: it would also mismatch the target, but
  // it is tested earlier. The last two rows lie one second outside the limits of 30 s back and 10
  // s ahead.
  const Case cases[] = {
      {"blank local id", Damage(), " ", "missing_local_player"},
      {"another target", Damage(20, kNow, "enemy", "other"), "me", "wrong_target"},
      {"blank attacker", Damage(20, kNow, ""), "me", "missing_attacker"},
      {"own damage", Damage(20, kNow, "me"), "me", "self_damage_event"},
      {"zero", Damage(0), "me", "invalid_damage"},
      {"negative", Damage(-5), "me", "invalid_damage"},
      {"nan", Damage(nan), "me", "invalid_damage"},
      {"infinite", Damage(inf), "me", "invalid_damage"},
      {"bad point", badPoint, "me", "invalid_hit_point"},
      {"31 s old", Damage(20, kNow - 31), "me", "stale_timestamp"},
      {"11 s ahead", Damage(20, kNow + 11), "me", "future_timestamp"},
  };
  for (const Case& c : cases) {
    // A new sanitizer for each case keeps the rejected count at exactly 1 and lets no stamp or
    // window carry over.
    NetworkDamageSanitizer sanitizer;
    const Outcome out = Accept(sanitizer, &c.damage, 5.0, c.local);
    EXPECT_FALSE(out.accepted) << c.name;
    EXPECT_EQ(out.reason, c.reason) << c.name;
    EXPECT_EQ(out.safe, 0.0f) << c.name;
    EXPECT_EQ(sanitizer.RejectedCount(), 1) << c.name;
  }
  NetworkDamageSanitizer sanitizer;
  EXPECT_EQ(Accept(sanitizer, nullptr).reason, "missing_event");
}

TEST(NetworkDamageSanitizerTest, AcceptedDamageIsClampedAndAStampOfZeroSkipsTheTimeChecks) {
  NetworkDamageSanitizer sanitizer;
  const NetworkDamageEvent big = Damage(500);
  Outcome out = Accept(sanitizer, &big);
  EXPECT_TRUE(out.accepted);
  // 500 is cut to the 200 limit; too much damage is not a reason to refuse.
  EXPECT_EQ(out.safe, 200.0f);
  EXPECT_EQ(out.reason, "");
  const NetworkDamageEvent unstamped = Damage(20, 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Accept(sanitizer, &unstamped, 5.0 + i * 0.01).accepted) << "no duplicate check";
  // An unstamped record never moves the attacker's last stamp: the same stamp as the first is still a repeat.
  EXPECT_EQ(Accept(sanitizer, &big, 5.1).reason, "duplicate_or_out_of_order");
  // The four are the clamped record and the three unstamped ones.
  EXPECT_EQ(sanitizer.AcceptedCount(), 4);
  EXPECT_EQ(sanitizer.RejectedCount(), 1);
}

TEST(NetworkDamageSanitizerTest, RepeatsAndOlderStampsOfOneAttackerAreRefusedOthersAreNot) {
  NetworkDamageSanitizer sanitizer;
  const NetworkDamageEvent first = Damage(20, kNow);
  ASSERT_TRUE(Accept(sanitizer, &first).accepted);
  EXPECT_EQ(Accept(sanitizer, &first).reason, "duplicate_or_out_of_order");
  // Half a second old is well inside the 30 s age limit, so the refusal comes from the order check
  // and not from staleness.
  const NetworkDamageEvent older = Damage(20, kNow - 0.5);
  EXPECT_EQ(Accept(sanitizer, &older).reason, "duplicate_or_out_of_order");
  const NetworkDamageEvent later = Damage(20, kNow + 0.001);
  EXPECT_TRUE(Accept(sanitizer, &later).accepted) << "a millisecond later is a new record";
  const NetworkDamageEvent otherAttacker = Damage(20, kNow, "bot:001");
  EXPECT_TRUE(Accept(sanitizer, &otherAttacker).accepted) << "stamps are kept per attacker";
}

TEST(NetworkDamageSanitizerTest, ThirtyRecordsASecondPassTheThirtyFirstIsRefusedWithoutMovingTheStamp) {
  NetworkDamageSanitizer sanitizer;
  // The monotonic times run from 5.0 to 5.29, so all 30 records share the window opened at 5.0,
  // and the rising stamps keep the repeat check out of the way.
  for (int i = 0; i < 30; ++i) {
    const NetworkDamageEvent damage = Damage(10, kNow + i * 0.01);
    ASSERT_TRUE(Accept(sanitizer, &damage, 5.0 + i * 0.01).accepted) << i;
  }
  const NetworkDamageEvent refused = Damage(10, kNow + 1.0);
  // At 5.9 the window still has 0.1 s to run and its count is already 30.
  EXPECT_EQ(Accept(sanitizer, &refused, 5.9).reason, "rate_limited");
  // The refused record did not become the last stamp: the same record passes once a new window opens at 6.0.
  EXPECT_TRUE(Accept(sanitizer, &refused, 6.0).accepted);
  // This is the second record of the window opened at 6.0, and its stamp becomes the attacker's
  // last.
  const NetworkDamageEvent next = Damage(10, kNow + 1.01);
  EXPECT_TRUE(Accept(sanitizer, &next, 6.5).accepted);

  sanitizer.Reset();
  EXPECT_EQ(sanitizer.AcceptedCount(), 0);
  // The stamp kNow + 1.0 is older than the kNow + 1.01 accepted just before, so it can pass only
  // because the stamps were cleared.
  EXPECT_TRUE(Accept(sanitizer, &refused, 6.6).accepted) << "reset forgets the stamps";
}

}  // namespace
}  // namespace Zor::Networking
