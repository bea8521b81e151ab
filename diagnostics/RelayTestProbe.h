#pragma once
// RelayTestProbe: the routine both relay test bootstraps run once the match scene has loaded. It waits for the local
// player, puts it on the ground at one of two fixed spots, waits for the relay transport to connect and for a remote
// player to show up, then optionally saves a screenshot. Every wait is in real time; each failure logs exactly one
// error line and ends the routine. The two bootstraps differ only in the settings below.
#include <functional>
#include <string>

#include "engine/core/Engine.h"

namespace Zor::DebugTools {

struct RelayTestProbeSettings {
  double localPlayerWait = 0;  ///< seconds to wait for the local player (polled every 0.1 s)
  double connectWait = 0;      ///< seconds to wait for the relay connection (polled every 0.15 s)
  double remoteWait = 0;       ///< seconds to wait for a remote player (polled every 0.15 s)
  bool needsSessionManager = false;  ///< also wait for a session manager (local probe)
  bool installEveryPass = true;      ///< call the network installer on every connect pass, not only while waiting
  bool secondSpot = false;     ///< z 44 and yaw 180 instead of z 40 and yaw 0
  std::string screenshotPath;  ///< blank: no screenshot
  std::string failPrefix;      ///< "QAM_STAGE16_FAIL " or "QAM_STAGE5_TEST_FAIL "
  std::string subject;         ///< " tag=A" or " player=stage5-a": follows every line's first word
  /// The connected line, given the transport's relay base URL.
  std::function<std::string(const std::string& relayBaseUrl)> connectedLine;
  std::string remotePrefix;      ///< "QAM_STAGE16_PASS remote_player" or "QAM_STAGE5_REMOTE_OK"
  std::string remoteCountKey;    ///< " count=" or " remote_count="
  std::string screenshotPrefix;  ///< "QAM_STAGE16_SCREENSHOT" or "QAM_STAGE5_SCREENSHOT"
  std::string resultLine;        ///< logged last when not empty
};

class RelayTestProbe {
 public:
  static constexpr std::string_view kEnvironmentRootName = "QAM_PRODUCTION_ENVIRONMENT";
  static constexpr float kSpotX = -2.0f;
  static constexpr float kFirstSpotZ = 40.0f;
  static constexpr float kSecondSpotZ = 44.0f;
  static constexpr float kFootOffset = 1.02f;
  static constexpr float kFallbackHeight = 1.12f;

  /// Waits one frame, then loads "Match" (single) when `enabled()` still holds and another scene is active.
  static engine::Routine EnsureMatchScene(bool (*enabled)());
  /// The probe routine with these settings.
  static engine::Routine Run(RelayTestProbeSettings settings);
  /// The highest walkable ground (normal y >= 0.7, at most 5 m high) of `environment` or its descendants under a ray
  /// from (x, 40, z) down 80 m, triggers ignored; false (y = 0) when none.
  static bool TryEnvironmentGround(const engine::Transform* environment, float x, float z, float& y);
  /// Puts the local player's body on the ground at its spot (plane left, parachute reset, detached, controller off
  /// for the move) and synchronises the physics world.
  static void PlaceOnGround(engine::GameObject& player, bool secondSpot);
  /// True when the variable reads exactly "1".
  static bool Switch(std::string_view variable);
  /// The variable, empty when unset.
  static std::string Read(std::string_view variable);

  RelayTestProbe() = delete;
};

}  // namespace Zor::DebugTools
