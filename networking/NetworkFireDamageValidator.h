#pragma once
// NetworkFireDamageValidator: the second check on relay damage to the local player: a human attacker's hit must agree
// with one of the last two shots that attacker was seen to fire (near in time, on the shot's line, at a sane range)
// and lie near where the local player was. Bot hits pass (bots fire no shot records). Plain object; main thread only.
#include <string>
#include <unordered_map>

#include "engine/math/Vector3.h"
#include "networking/NetworkDamageEvent.h"
#include "networking/NetworkFireEvent.h"

namespace Zor::Networking {

class NetworkFireDamageValidator {
 public:
  static constexpr double MaxTimestampDelta = 0.28;
  static constexpr float MaxRayError = 1.35f;
  static constexpr float MaxShotDistance = 900.0f;
  static constexpr float BaseTargetTolerance = 1.65f;
  static constexpr float TargetSpeedAllowance = 9.0f;
  static constexpr float MaxTargetTolerance = 5.5f;
  /// Nearest hit along the shot that counts, metres.
  static constexpr float MinShotDistance = 0.02f;
  /// Latency range the target tolerance grows over, seconds.
  static constexpr double MaxLatency = 0.45;

  /// One observed shot and when it arrived (monotonic seconds).
  struct FireRecord {
    NetworkFireEvent Event;
    double ReceivedAt = 0.0;
  };
  /// The two most recent valid shots of one player.
  struct FirePair {
    FireRecord Latest;
    FireRecord Previous;
    bool HasLatest = false;
    bool HasPrevious = false;
  };

  /// Keeps a shot with an id, finite numbers and a direction longer than 0.01 as its player's latest.
  void ObserveFire(const NetworkFireEvent* fire, double monotonicNow);
  /// True when the damage agrees with a known shot and the local position; otherwise `reason` names the failing check
  /// ("missing_fire", "unmatched_fire_timestamp", "invalid_shot_distance", "off_ray_hit",
  /// "hit_point_not_near_target", ...). Attackers "bot:..." pass at once.
  bool TryValidateDamage(const NetworkDamageEvent* damage, const engine::Vector3& localPosition, double utcNow,
                         double monotonicNow, std::string& reason);
  /// Forgets every shot and zeroes the counters.
  void Reset();

  int AcceptedCount() const { return acceptedCount; }
  int RejectedCount() const { return rejectedCount; }

 private:
  bool Reject(std::string& reason, const char* why);
  static const FireRecord* PickShot(const FirePair& pair, double damageTimestamp);

  std::unordered_map<std::string, FirePair> fireByAttacker;
  int acceptedCount = 0;
  int rejectedCount = 0;
};

}  // namespace Zor::Networking
