/*
 * Feeds shots and hits to a NetworkFireDamageValidator and checks which hits it accepts and which
 * reason it gives for the others. Shot and Hit build events with usable defaults, so a case spells
 * out only the values it is about, and Check folds verdict and reason into one string. Shots are
 * observed before the hit is validated, because a human's hit is judged against the shots already
 * received. Both clocks, UTC and monotonic, are passed in as arguments, so no test has to wait.
 */
#include "networking/NetworkFireDamageValidator.h"

#include <gtest/gtest.h>

#include <string>

namespace Zor::Networking {
namespace {

// Around this value a double still resolves steps of about 0.0000002 s, fine enough for the
// offsets of hundredths of a second added below.
constexpr double kNow = 1'800'000'000.0;

// By default the shot starts 1 m up and runs along +z, so a hit at (0, 1, 10) lies on its line.
NetworkFireEvent Shot(double timestamp, engine::Vector3 origin = {0, 1, 0}, engine::Vector3 direction = {0, 0, 1},
                      const char* player = "enemy") {
  NetworkFireEvent fire;
  fire.playerId = player;
  fire.origin = origin;
  fire.direction = direction;
  fire.timestamp = timestamp;
  return fire;
}

// The default attacker equals Shot's default player; a hit is matched only with shots of its own
// attacker.
NetworkDamageEvent Hit(engine::Vector3 point, double timestamp, const char* attacker = "enemy") {
  NetworkDamageEvent damage;
  damage.attackerId = attacker;
  damage.targetId = "me";
  damage.damage = 25;
  damage.hitPoint = point;
  damage.timestamp = timestamp;
  return damage;
}

std::string Check(NetworkFireDamageValidator& validator, const NetworkDamageEvent& damage, engine::Vector3 local,
                  double utcNow = kNow, double monotonic = 10.0) {
  // The preset text shows whether the validator wrote a reason: an accepted hit must clear it, and
  // a rejection that leaves it alone comes back as "unset" and matches no expectation.
  std::string reason = "unset";
  const bool ok = validator.TryValidateDamage(&damage, local, utcNow, monotonic, reason);
  EXPECT_EQ(ok, reason.empty());
  return ok ? "ok" : reason;
}

TEST(NetworkFireDamageValidatorTest, BotsPassWithoutShotsHumansNeedAnObservedShot) {
  NetworkFireDamageValidator validator;
  EXPECT_EQ(Check(validator, Hit({0, 1, 10}, kNow, "bot:004"), {0, 1, 10}), "ok");
  EXPECT_EQ(Check(validator, Hit({0, 1, 10}, kNow, "enemy"), {0, 1, 10}), "missing_fire");
  EXPECT_EQ(Check(validator, Hit({0, 1, 10}, kNow, " "), {0, 1, 10}), "missing_attacker");
  std::string reason;
  // Called directly because Check takes a reference and cannot pass null.
  EXPECT_FALSE(validator.TryValidateDamage(nullptr, {}, kNow, 10.0, reason));
  EXPECT_EQ(reason, "missing_damage");
  EXPECT_EQ(validator.AcceptedCount(), 1);
  // The null damage counts as a rejection too, next to the missing shot and the blank attacker.
  EXPECT_EQ(validator.RejectedCount(), 3);
}

TEST(NetworkFireDamageValidatorTest, InvalidShotsAreNotObserved) {
  NetworkFireDamageValidator validator;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each shot has one defect: a zero direction, a direction only 0.009 long, a NaN coordinate, a
  // blank player.
  const NetworkFireEvent invalid[] = {Shot(kNow, {0, 1, 0}, {0, 0, 0}), Shot(kNow, {0, 1, 0}, {0, 0.009f, 0}),
                                      Shot(kNow, {nan, 1, 0}), Shot(kNow, {0, 1, 0}, {0, 0, 1}, " ")};
  for (const NetworkFireEvent& fire : invalid) validator.ObserveFire(&fire, 10.0);
  validator.ObserveFire(nullptr, 10.0);
  // A stored shot of "enemy" would lead to "ok" or to a reason about time, range or line;
  // "missing_fire" means there is none.
  EXPECT_EQ(Check(validator, Hit({0, 1, 10}, kNow), {0, 1, 10}), "missing_fire");
}

TEST(NetworkFireDamageValidatorTest, TheShotNearestInTimeWithinTheWindowIsPicked) {
  struct Case {
    const char* name;
    double previous;  // fire stamps, seconds after kNow
    double latest;
    double damage;    // damage stamp, seconds after kNow (0 means unstamped)
    const char* expected;
  };
  // The previous shot runs along x, the latest along z: a hit on the z line passes only when the latest is picked.
  const Case cases[] = {
      {"0.28 s after the latest matches", -5, 0.0, 0.28, "latest"},
      {"0.29 s from both fails", -5, 0.0, 0.29, "none"},
      {"the nearer previous wins", 0.2, 0.0, 0.25, "previous"},
      {"a tie keeps the latest", 0.1, 0.0, 0.05, "latest"},
      {"an unstamped shot matches any time", -5, -kNow, 3.0, "latest"},
      {"an unstamped hit takes the latest", 0.0, 0.1, -kNow, "latest"},
  };
  // A fresh validator per case keeps shots of earlier cases out of the choice.
  for (const Case& c : cases) {
    NetworkFireDamageValidator validator;
    // An offset of -kNow brings a stamp to 0, which is how the table writes "unstamped".
    const NetworkFireEvent previous = Shot(kNow + c.previous, {0, 1, 0}, {1, 0, 0});
    const NetworkFireEvent latest = Shot(kNow + c.latest, {0, 1, 0}, {0, 0, 1});
    validator.ObserveFire(&previous, 9.0);
    // "Latest" means observed last, not stamped last: in "the nearer previous wins" the previous
    // shot is stamped 0.2 and the latest 0.0. The hit at 0.25 is 0.05 s from the first and 0.25 s
    // from the second, so the previous one is picked although both are within the window.
    validator.ObserveFire(&latest, 9.5);
    const double stamp = kNow + c.damage;
    // The local player stands exactly at the hit point, so the distance to the player cannot cause
    // a rejection here.
    const std::string onZ = Check(validator, Hit({0, 1, 10}, stamp), {0, 1, 10}, stamp, 10.0);
    const std::string onX = Check(validator, Hit({10, 1, 0}, stamp), {10, 1, 0}, stamp, 10.0);
    const std::string picked = onZ == "ok" ? "latest" : onX == "ok" ? "previous" : "none";
    EXPECT_EQ(picked, c.expected) << c.name;
    // The reason must be the time stamp; an off-ray rejection would mean that a shot had been
    // picked after all.
    if (std::string(c.expected) == "none") EXPECT_EQ(onZ, "unmatched_fire_timestamp") << c.name;
  }
}

TEST(NetworkFireDamageValidatorTest, TheHitMustLieOnTheShotsLineAtASaneRangeAndNearTheLocalPlayer) {
  struct Case {
    const char* name;
    engine::Vector3 hit;
    engine::Vector3 local;
    double latency;
    const char* expected;
  };
  // In the first six cases the player stands at the hit point, so only range or line can fail. The
  // last six keep the hit on the ray and raise the player: 4.4 - 1 = 3.4 m. The allowed distance
  // lies between 1.6 and 1.7 m without latency, 3.4 and 3.5 m at 0.2 s, and 5.4 and 5.6 m at 2 s,
  // so it does not keep growing at its early rate.
  const Case cases[] = {
      {"on the ray", {0, 1, 20}, {0, 1, 20}, 0.0, "ok"},
      {"1.3 m off the ray", {1.3f, 1, 20}, {1.3f, 1, 20}, 0.0, "ok"},
      {"1.4 m off the ray", {1.4f, 1, 20}, {1.4f, 1, 20}, 0.0, "off_ray_hit"},
      {"0.01 m in front of the muzzle", {0, 1, 0.01f}, {0, 1, 0.01f}, 0.0, "invalid_shot_distance"},
      {"behind the muzzle", {0, 1, -3}, {0, 1, -3}, 0.0, "invalid_shot_distance"},
      {"901 m away", {0, 1, 901}, {0, 1, 901}, 0.0, "invalid_shot_distance"},
      {"1.6 m from the player, no latency", {0, 1, 20}, {0, 2.6f, 20}, 0.0, "ok"},
      {"1.7 m from the player, no latency", {0, 1, 20}, {0, 2.7f, 20}, 0.0, "hit_point_not_near_target"},
      {"3.4 m at 0.2 s", {0, 1, 20}, {0, 4.4f, 20}, 0.2, "ok"},
      {"3.5 m at 0.2 s", {0, 1, 20}, {0, 4.5f, 20}, 0.2, "hit_point_not_near_target"},
      {"5.4 m at 2 s", {0, 1, 20}, {0, 6.4f, 20}, 2.0, "ok"},
      {"5.6 m at 2 s", {0, 1, 20}, {0, 6.6f, 20}, 2.0, "hit_point_not_near_target"},
  };
  for (const Case& c : cases) {
    NetworkFireDamageValidator validator;
    const NetworkFireEvent fire = Shot(-1.0);  // unstamped: matches any damage
    validator.ObserveFire(&fire, 10.0);
    // The hit is stamped kNow, so moving the UTC clock on by c.latency makes that the hit's age.
    EXPECT_EQ(Check(validator, Hit(c.hit, kNow), c.local, kNow + c.latency), c.expected) << c.name;
  }
  // Without UTC time the latency is the time since the shot arrived.
  NetworkFireDamageValidator validator;
  const NetworkFireEvent fire = Shot(-1.0);
  validator.ObserveFire(&fire, 10.0);
  // The shot arrived at 10.0 and the clock reads 10.2, which gives 0.2 s and the same 3.4 m and
  // 3.5 m outcomes as in the table.
  EXPECT_EQ(Check(validator, Hit({0, 1, 20}, 0.0), {0, 4.4f, 20}, 0.0, 10.2), "ok");
  EXPECT_EQ(Check(validator, Hit({0, 1, 20}, 0.0), {0, 4.5f, 20}, 0.0, 10.2), "hit_point_not_near_target");
  validator.Reset();
  EXPECT_EQ(Check(validator, Hit({0, 1, 20}, 0.0), {0, 1, 20}, 0.0, 10.2), "missing_fire");
}

}  // namespace
}  // namespace Zor::Networking
