#pragma once
// StarterWorldGameplayInstaller: installs the island's world services in the match scene and applies the match's
// ambient light, fog and camera settings. Install is a start-up hook; the assembler calls EnsureInstalled for every
// match. Find-or-create: a service the scene already carries wins.
#include <string_view>

namespace Zor::Core {

class StarterWorldGameplayInstaller {
 public:
  /// Start-up hook: EnsureInstalled.
  static void Install();
  /// Acts in a scene named exactly "Match" or holding a MatchManager: the six world services, ambient light, fog and
  /// the main (else first) camera, whose HDR and MSAA follow the preset read at each call.
  static void EnsureInstalled();

  StarterWorldGameplayInstaller() = delete;
};

}  // namespace Zor::Core
