#pragma once
// Zor::World::CindrelRuntimeWorldInstaller: a start-up hook, run once per launch after the first scene, that removes
// the older runtime-generated world root from a match scene (named "Match", ignoring case) so that the authored scene
// art stands alone.
#include <string_view>

namespace Zor::World {

class CindrelRuntimeWorldInstaller {
 public:
  /// The legacy world root's name.
  static constexpr std::string_view RootName = "CindrelRuntimeWorld";

  /// In the match scene: warns and destroys the object named RootName with everything under it, when there is one.
  static void Install();

  CindrelRuntimeWorldInstaller() = delete;
};

}  // namespace Zor::World
