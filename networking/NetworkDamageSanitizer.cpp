/*
 * Filters damage records through a fixed series of checks and keeps two maps per attacker, the
 * last accepted stamp and the current rate window. TryAccept tests content first, then time, then
 * rate, and stops at the first failure, which Reject counts and names. The maps are touched only
 * once the content is known to be good, and the stamp is stored last.
 */
#include "networking/NetworkDamageSanitizer.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Text.h"

namespace Zor::Networking {

bool NetworkDamageSanitizer::Reject(std::string& reason, const char* why) {
  reason = why;
  ++rejectedCount;
  return false;
}

bool NetworkDamageSanitizer::TryAccept(const NetworkDamageEvent* damage, std::string_view localPlayerId,
                                       double utcNow, double monotonicNow, float& safeDamage, std::string& reason) {
  safeDamage = 0.0f;
  reason.clear();
  if (!damage) return Reject(reason, "missing_event");
  if (engine::IsBlank(localPlayerId)) return Reject(reason, "missing_local_player");
  if (damage->targetId != localPlayerId) return Reject(reason, "wrong_target");
  if (engine::IsBlank(damage->attackerId)) return Reject(reason, "missing_attacker");
  if (damage->attackerId == localPlayerId) return Reject(reason, "self_damage_event");
  if (!std::isfinite(damage->damage) || damage->damage <= 0.0f) return Reject(reason, "invalid_damage");
  const engine::Vector3& point = damage->hitPoint;
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
    return Reject(reason, "invalid_hit_point");

  const double stamp = damage->timestamp;
  const bool stamped = stamp > 0.0;
  if (stamped && utcNow > 0.0 && stamp < utcNow - MaxPastAgeSeconds) return Reject(reason, "stale_timestamp");
  if (stamped && utcNow > 0.0 && stamp > utcNow + MaxFutureLeadSeconds) return Reject(reason, "future_timestamp");
  if (stamped) {
    auto last = lastTimestampByAttacker.find(damage->attackerId);
    // A stamp must be newer than the last by more than a microsecond: after 100.0, 100.0 and 99.5
    // are refused while 100.001 passes.
    if (last != lastTimestampByAttacker.end() && stamp <= last->second + DuplicateEpsilon)
      return Reject(reason, "duplicate_or_out_of_order");
  }

  // The window is fixed, not sliding: opened at 5.0 it holds 30 records until 6.0, when the next
  // record opens a new one with a count of 1. A clock that runs backwards also opens a new one.
  auto window = rateByAttacker.find(damage->attackerId);
  if (window == rateByAttacker.end()) {
    rateByAttacker.emplace(damage->attackerId, RateWindow{monotonicNow, 1});
  } else if (monotonicNow < window->second.StartedAt ||
             monotonicNow >= window->second.StartedAt + RateWindowSeconds) {
    window->second = RateWindow{monotonicNow, 1};
  } else if (window->second.Count >= MaxEventsPerWindow) {
    return Reject(reason, "rate_limited");
  } else {
    ++window->second.Count;
  }

  // Stored only after the rate check, so a rate-limited record can still pass later with the same
  // stamp.
  if (stamped) lastTimestampByAttacker[damage->attackerId] = stamp;
  ++acceptedCount;
  safeDamage = std::clamp(damage->damage, 0.0f, MaxDamage);
  return true;
}

void NetworkDamageSanitizer::Reset() {
  lastTimestampByAttacker.clear();
  rateByAttacker.clear();
  acceptedCount = 0;
  rejectedCount = 0;
}

}  // namespace Zor::Networking
