#pragma once
// LegacyIslandFixture: the whole legacy island for tests, benchmarks and exports. Sixteen hosts named with the legacy
// root names each carry one legacy builder; BuildAll runs every build operation (the road links between the points
// of interest), interiors before doors. Stand-ins for the authored airstrip models can be registered; the loot crate
// and shaders are the content's, and the "World/..." textures are left out (plain colours).
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "world/LegacyWorldRoots.h"

namespace Zor::World {
class AirstripRoadLink;
class CindrelIslandPolish;
class CopperPortPrototype;
class DryfieldPrototype;
class DryfieldRoadLinks;
class LanternCoastPrototype;
class LanternCoastRoadLink;
class OldCrownDoorInstaller;
class OldCrownInteriorPrototype;
class QuarryRoadLink;
class RedlineAirstripPrototype;
class SaltworksPrototype;
class SaltworksRoadLink;
class StarterOldCrownEnvironment;
class StarterPoiRoadLink;
class WhiteQuarryPrototype;
}  // namespace Zor::World

namespace Zor::World::Testing {

/// The legacy root names, in their usual order; each names one host of the fixture.
inline constexpr const std::array<std::string_view, 16>& kLegacyRootNames = LegacyWorldRoots::Names;

/// The resource paths of the three authored airstrip buildings.
inline constexpr std::string_view kHangarModel = "Models/QAM/qam_hangar_mk1";
inline constexpr std::string_view kWatchtowerModel = "Models/QAM/qam_watchtower_mk1";
inline constexpr std::string_view kGuardhouseModel = "Models/QAM/qam_guardhouse_mk1";

class LegacyIslandFixture {
 public:
  /// Registers render-only box stand-ins (no colliders) for the hangar, watchtower and guardhouse models.
  static void RegisterModelStandIns();

  /// Creates the sixteen hosts in the active scene, each with its builder (nothing is built yet).
  LegacyIslandFixture();

  /// Runs every build operation once: the points of interest, the roads between them, the dressing, the town, the
  /// interiors and then their doors.
  void BuildAll();

  /// The host named `name`, or null.
  engine::GameObject* Host(std::string_view name) const;
  /// The sixteen hosts in the order of kLegacyRootNames.
  const std::vector<engine::GameObject*>& hosts() const { return hosts_; }

  OldCrownInteriorPrototype* interiors = nullptr;
  OldCrownDoorInstaller* doors = nullptr;
  CopperPortPrototype* copperPort = nullptr;
  DryfieldPrototype* dryfield = nullptr;
  WhiteQuarryPrototype* whiteQuarry = nullptr;
  RedlineAirstripPrototype* redline = nullptr;
  SaltworksPrototype* saltworks = nullptr;
  LanternCoastPrototype* lanternCoast = nullptr;
  StarterPoiRoadLink* oldCrownRoad = nullptr;
  DryfieldRoadLinks* dryfieldRoads = nullptr;
  QuarryRoadLink* quarryRoad = nullptr;
  AirstripRoadLink* airstripRoad = nullptr;
  SaltworksRoadLink* saltworksRoad = nullptr;
  LanternCoastRoadLink* coastRoad = nullptr;
  CindrelIslandPolish* polish = nullptr;
  StarterOldCrownEnvironment* town = nullptr;

 private:
  engine::GameObject* AddHost(std::string_view name, const engine::Vector3& position = engine::Vector3::zero());

  std::vector<engine::GameObject*> hosts_;
};

}  // namespace Zor::World::Testing
