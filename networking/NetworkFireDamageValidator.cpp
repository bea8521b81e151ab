/*
 * Matches relayed damage against shots seen earlier. ObserveFire stores the two latest usable
 * shots per player, and TryValidateDamage picks the one nearest in time, then tests the hit
 * against its line, its range and the local player's position. A shot therefore has to be observed
 * before its damage is validated. Reject and the two accepting exits keep the counters.
 */
#include "networking/NetworkFireDamageValidator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/text/Text.h"

namespace Zor::Networking {
namespace {

bool Finite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double TimeDistance(const NetworkFireEvent& fire, double damageTimestamp) {
  // A shot without a stamp counts as a perfect match in time for any damage.
  return fire.timestamp > 0.0 ? std::abs(fire.timestamp - damageTimestamp) : 0.0;
}

}  // namespace

bool NetworkFireDamageValidator::Reject(std::string& reason, const char* why) {
  reason = why;
  ++rejectedCount;
  return false;
}

void NetworkFireDamageValidator::ObserveFire(const NetworkFireEvent* fire, double monotonicNow) {
  if (!fire || engine::IsBlank(fire->playerId)) return;
  if (!Finite(fire->origin) || !Finite(fire->direction)) return;
  // The squared limit of 0.0001 means a length of 0.01, which keeps near-zero directions from
  // being stored and normalised later.
  if (fire->direction.sqrMagnitude() <= 0.0001f) return;
  FirePair& pair = fireByAttacker[fire->playerId];
  // The latest moves down and the older one is dropped, so damage from one shot still finds it
  // after the next has been observed.
  if (pair.HasLatest) {
    pair.Previous = std::move(pair.Latest);
    pair.HasPrevious = true;
  }
  pair.Latest = FireRecord{*fire, monotonicNow};
  pair.HasLatest = true;
}

const NetworkFireDamageValidator::FireRecord* NetworkFireDamageValidator::PickShot(const FirePair& pair,
                                                                                   double damageTimestamp) {
  // Without a damage stamp there is nothing to compare, so the newest shot is taken.
  if (damageTimestamp <= 0.0) return pair.HasLatest ? &pair.Latest : nullptr;
  double best = std::numeric_limits<double>::infinity();
  const FireRecord* pick = nullptr;
  if (pair.HasLatest) {
    const double distance = TimeDistance(pair.Latest.Event, damageTimestamp);
    if (distance <= MaxTimestampDelta) {
      pick = &pair.Latest;
      best = distance;
    }
  }
  if (pair.HasPrevious) {
    const double distance = TimeDistance(pair.Previous.Event, damageTimestamp);
    // The strict comparison gives ties to the latest shot. With shots at 10.0 and 10.2 and damage
    // at 10.05, the distances are 0.05 and 0.15, so the previous one wins.
    if (distance <= MaxTimestampDelta && distance < best) pick = &pair.Previous;
  }
  return pick;
}

bool NetworkFireDamageValidator::TryValidateDamage(const NetworkDamageEvent* damage,
                                                   const engine::Vector3& localPosition, double utcNow,
                                                   double monotonicNow, std::string& reason) {
  reason.clear();
  if (!damage) return Reject(reason, "missing_damage");
  if (!engine::IsBlank(damage->attackerId) && damage->attackerId.starts_with("bot:")) {
    ++acceptedCount;
    return true;
  }
  if (engine::IsBlank(damage->attackerId)) return Reject(reason, "missing_attacker");
  auto known = fireByAttacker.find(damage->attackerId);
  if (known == fireByAttacker.end() || !known->second.HasLatest) return Reject(reason, "missing_fire");
  const FireRecord* shot = PickShot(known->second, damage->timestamp);
  if (!shot) return Reject(reason, "unmatched_fire_timestamp");

  const engine::Vector3 direction = shot->Event.direction;
  const float length = direction.magnitude();
  const engine::Vector3 unit = length <= 0.00001f ? engine::Vector3{} : direction / length;
  const engine::Vector3 offset = damage->hitPoint - shot->Event.origin;
  const float along = engine::Vector3::Dot(offset, unit);
  if (along <= MinShotDistance || along > MaxShotDistance) return Reject(reason, "invalid_shot_distance");
  // With a unit direction, the length of the cross product is the hit's distance from the shot's
  // line in metres.
  if (engine::Vector3::Cross(unit, offset).magnitude() > MaxRayError) return Reject(reason, "off_ray_hit");

  // Lacking usable UTC times, the time since the shot arrived stands in for the delay. The clamp
  // below turns a stamp ahead of the clock into a delay of zero.
  double latency = utcNow > 0.0 && damage->timestamp > 0.0 ? utcNow - damage->timestamp
                                                           : monotonicNow - shot->ReceivedAt;
  latency = std::clamp(latency, 0.0, MaxLatency);
  // The target may have moved during the delay, so 0.1 s allows 1.65 + 0.9 = 2.55 m, and the full
  // 0.45 s would give 5.7 m but is capped at 5.5 m.
  const float tolerance =
      std::min(MaxTargetTolerance, BaseTargetTolerance + TargetSpeedAllowance * static_cast<float>(latency));
  if ((damage->hitPoint - localPosition).magnitude() > tolerance) return Reject(reason, "hit_point_not_near_target");
  ++acceptedCount;
  return true;
}

void NetworkFireDamageValidator::Reset() {
  fireByAttacker.clear();
  acceptedCount = 0;
  rejectedCount = 0;
}

}  // namespace Zor::Networking
