#pragma once
// engine::Reachability: whether the device can reach the internet, and how. The headless host cannot tell, so the
// value is set (default: a local area network); tests and the platform layer change it. Per application.

namespace engine {

/// How the internet can be reached.
enum class NetworkReachability {
  NotReachable = 0,                    ///< no network
  ReachableViaCarrierDataNetwork = 1,  ///< mobile data
  ReachableViaLocalAreaNetwork = 2     ///< Wi-Fi or cable
};

class Reachability {
 public:
  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability reachability);
};

}  // namespace engine
