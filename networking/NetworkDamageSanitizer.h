#pragma once
// NetworkDamageSanitizer: the first check on relay damage to the local player: the record must be well formed,
// addressed to this player, fresh, not a repeat of the attacker's last accepted record and within the attacker's rate
// of 30 records a second. Plain object, no engine state; main thread only.
#include <string>
#include <string_view>
#include <unordered_map>

#include "networking/NetworkDamageEvent.h"

namespace Zor::Networking {

class NetworkDamageSanitizer {
 public:
  static constexpr double DuplicateEpsilon = 0.000001;
  static constexpr double MaxPastAgeSeconds = 30.0;
  static constexpr double MaxFutureLeadSeconds = 10.0;
  static constexpr double RateWindowSeconds = 1.0;
  static constexpr int MaxEventsPerWindow = 30;
  /// Largest damage one record may apply.
  static constexpr float MaxDamage = 200.0f;

  /// One attacker's current rate window (monotonic seconds).
  struct RateWindow {
    double StartedAt = 0.0;
    int Count = 0;
  };

  /// True when the record passes; `safeDamage` is then its damage clamped to 0..200. On refusal `reason` names the
  /// first failing check ("missing_event", "wrong_target", "invalid_damage", "rate_limited", ...); empty on success.
  bool TryAccept(const NetworkDamageEvent* damage, std::string_view localPlayerId, double utcNow, double monotonicNow,
                 float& safeDamage, std::string& reason);
  /// Forgets every attacker and zeroes the counters.
  void Reset();

  int AcceptedCount() const { return acceptedCount; }
  int RejectedCount() const { return rejectedCount; }

 private:
  bool Reject(std::string& reason, const char* why);

  std::unordered_map<std::string, double> lastTimestampByAttacker;
  std::unordered_map<std::string, RateWindow> rateByAttacker;
  int acceptedCount = 0;
  int rejectedCount = 0;
};

}  // namespace Zor::Networking
