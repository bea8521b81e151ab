#pragma once
// NetworkCombatStamp: the time stamps of one sender's damage records. Receivers refuse a second record of one attacker
// whose stamp is not later than the last one, so two hits on one target in the same millisecond would lose the
// second: each record is stamped at least a millisecond after the last one sent for the same attacker and target.
#include <string>
#include <unordered_map>

namespace Zor::Networking {

class NetworkCombatStamp {
 public:
  /// Smallest step between two stamps of one attacker and target, seconds.
  static constexpr double MinStep = 0.001;

  /// `now`, or the last stamp of this pair plus 0.001 s when that is later; remembered as the pair's last stamp.
  double Next(const std::string& attackerId, const std::string& targetId, double now) {
    double& last = lastByPair[attackerId + '\n' + targetId];
    const double stamp = last > 0.0 && now < last + MinStep ? last + MinStep : now;
    last = stamp;
    return stamp;
  }
  /// Forgets every pair.
  void Clear() { lastByPair.clear(); }

 private:
  std::unordered_map<std::string, double> lastByPair;
};

}  // namespace Zor::Networking
