#pragma once
// Zor::World::LegacyWorldRoots: the names of the sixteen root objects under which the older generated world lived.
// The world optimizer switches off everything under them, and the environment guards hide them in the match scene.
#include <array>
#include <string_view>

namespace Zor::World {

class LegacyWorldRoots {
 public:
  static constexpr std::array<std::string_view, 16> Names = {
      "OldCrown_Interiors",         "OldCrown_Doors",           "CopperPort_Prototype",
      "Dryfield_Prototype",         "WhiteQuarry_Prototype",    "RedlineAirstrip_Prototype",
      "Saltworks_Prototype",        "LanternCoast_Prototype",   "OldCrown_CopperPort_Road",
      "Dryfield_Road_Links",        "WhiteQuarry_Road_Links",   "RedlineAirstrip_Road_Links",
      "Saltworks_Road_Links",       "LanternCoast_Road_Links",  "CindrelIsland_Polish",
      "CindrelRuntimeWorld"};

  /// Whether `name` is exactly one of the sixteen.
  static constexpr bool Contains(std::string_view name) {
    for (std::string_view root : Names) {
      if (root == name) return true;
    }
    return false;
  }

  LegacyWorldRoots() = delete;
};

}  // namespace Zor::World
