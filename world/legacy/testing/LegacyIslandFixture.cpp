/*
 * Sets up one host object per legacy builder, then runs the builders in a fixed order to make the
 * whole island. The constructor only creates hosts and components and sets the ends of one road;
 * BuildAll does the building, calling public entry points directly and going through
 * LegacyBuildAccess for the rest. The position constants feed both steps, so the road ends and the
 * two placed hosts agree. AddHost records each host, and Host searches that record by name.
 */
#include "world/legacy/testing/LegacyIslandFixture.h"

#include <string>

#include "player/testing/LootTestScene.h"
#include "world/legacy/AirstripRoadLink.h"
#include "world/legacy/CindrelIslandPolish.h"
#include "world/legacy/CopperPortPrototype.h"
#include "world/legacy/DryfieldPrototype.h"
#include "world/legacy/DryfieldRoadLinks.h"
#include "world/legacy/LanternCoastPrototype.h"
#include "world/legacy/LanternCoastRoadLink.h"
#include "world/legacy/OldCrownDoorInstaller.h"
#include "world/legacy/OldCrownInteriorPrototype.h"
#include "world/legacy/QuarryRoadLink.h"
#include "world/legacy/RedlineAirstripPrototype.h"
#include "world/legacy/SaltworksPrototype.h"
#include "world/legacy/SaltworksRoadLink.h"
#include "world/legacy/StarterOldCrownEnvironment.h"
#include "world/legacy/StarterPoiRoadLink.h"
#include "world/legacy/WhiteQuarryPrototype.h"
#include "world/legacy/testing/LegacyBuildAccess.h"

namespace Zor::World::Testing {

namespace {

using engine::Vector3;

// Where the points of interest stand (their generated roots' centres), for the road ends.
constexpr Vector3 kOldCrown{-20.0f, 0.05f, 15.0f};
// A second Old Crown point, 56 units west of the first. The roads to the quarry and the coast
// start here, and the interiors host stands at its x and z.
constexpr Vector3 kOldCrownWest{-76.0f, 0.05f, 18.0f};
constexpr Vector3 kCopperPort{62.0f, 0.05f, -45.0f};
constexpr Vector3 kRedline{155.0f, 0.05f, -120.0f};
constexpr Vector3 kSaltworks{-15.0f, 0.05f, 165.0f};
// The x and z match the local position that WhiteQuarryPrototype gives its generated root, so a
// change there has to be repeated here or the road will end off the quarry.
constexpr Vector3 kWhiteQuarry{-125.0f, 0.05f, -82.0f};
constexpr Vector3 kLanternCoast{-132.0f, 0.05f, 86.0f};

}  // namespace

void LegacyIslandFixture::RegisterModelStandIns() {
  Zor::Testing::RegisterBoxModel(kHangarModel, {28.0f, 9.0f, 18.0f}, false, "qam_hangar_mk1");
  Zor::Testing::RegisterBoxModel(kWatchtowerModel, {2.0f, 4.0f, 2.0f}, false, "qam_watchtower_mk1");
  Zor::Testing::RegisterBoxModel(kGuardhouseModel, {4.8f, 3.2f, 3.6f}, false, "qam_guardhouse_mk1");
}

// The order of the AddHost calls is the order of hosts(), which is promised to follow
// kLegacyRootNames; a new or moved builder must keep the two lists in step.
LegacyIslandFixture::LegacyIslandFixture() {
  interiors = AddHost("OldCrown_Interiors", {kOldCrownWest.x, 0.0f, kOldCrownWest.z})
                  ->AddComponent<OldCrownInteriorPrototype>();
  doors = AddHost("OldCrown_Doors")->AddComponent<OldCrownDoorInstaller>();
  copperPort = AddHost("CopperPort_Prototype")->AddComponent<CopperPortPrototype>();
  dryfield = AddHost("Dryfield_Prototype")->AddComponent<DryfieldPrototype>();
  whiteQuarry = AddHost("WhiteQuarry_Prototype")->AddComponent<WhiteQuarryPrototype>();
  redline = AddHost("RedlineAirstrip_Prototype")->AddComponent<RedlineAirstripPrototype>();
  saltworks = AddHost("Saltworks_Prototype")->AddComponent<SaltworksPrototype>();
  lanternCoast = AddHost("LanternCoast_Prototype")->AddComponent<LanternCoastPrototype>();
  oldCrownRoad = AddHost("OldCrown_CopperPort_Road")->AddComponent<StarterPoiRoadLink>();
  // This link reads its ends from fields instead of arguments, so they must be set before BuildAll
  // calls its BuildIfNeeded.
  oldCrownRoad->start = {kOldCrown.x, 0.03f, kOldCrown.z};
  oldCrownRoad->end = {kCopperPort.x, 0.03f, kCopperPort.z};
  dryfieldRoads = AddHost("Dryfield_Road_Links")->AddComponent<DryfieldRoadLinks>();
  quarryRoad = AddHost("WhiteQuarry_Road_Links")->AddComponent<QuarryRoadLink>();
  airstripRoad = AddHost("RedlineAirstrip_Road_Links")->AddComponent<AirstripRoadLink>();
  saltworksRoad = AddHost("Saltworks_Road_Links")->AddComponent<SaltworksRoadLink>();
  coastRoad = AddHost("LanternCoast_Road_Links")->AddComponent<LanternCoastRoadLink>();
  polish = AddHost("CindrelIsland_Polish")->AddComponent<CindrelIslandPolish>();
  town = AddHost("CindrelRuntimeWorld", {kOldCrown.x, 0.0f, kOldCrown.z})->AddComponent<StarterOldCrownEnvironment>();
}

// Meant to be called once per fixture, as it keeps no record of having run.
void LegacyIslandFixture::BuildAll() {
  copperPort->BuildIfNeeded();
  dryfield->BuildIfNeeded();
  whiteQuarry->BuildIfNeeded();
  LegacyBuildAccess::Build(*redline);
  LegacyBuildAccess::Build(*saltworks);
  lanternCoast->BuildIfNeeded();
  oldCrownRoad->BuildIfNeeded();
  LegacyBuildAccess::Build(*dryfieldRoads);
  // The ends and width are passed in by hand. This road runs from (-76, 18) to (-125, -82) in x
  // and z, about 111 units, and is 6 wide.
  LegacyBuildAccess::Road(*quarryRoad, kOldCrownWest, kWhiteQuarry, 6.0f);
  // Starts at Copper Port, not at Old Crown like the other three roads built this way.
  LegacyBuildAccess::Road(*airstripRoad, kCopperPort, kRedline, 7.0f);
  LegacyBuildAccess::Road(*saltworksRoad, kOldCrown, kSaltworks, 6.0f);
  LegacyBuildAccess::Road(*coastRoad, kOldCrownWest, kLanternCoast, 6.0f);
  LegacyBuildAccess::Build(*polish);
  LegacyBuildAccess::Build(*town);
  interiors->BuildIfNeeded();
  doors->InstallDoors();
}

// Compares with each host's current name, so a host renamed after creation is found only under its
// new name.
engine::GameObject* LegacyIslandFixture::Host(std::string_view name) const {
  for (engine::GameObject* host : hosts_) {
    if (host->name() == name) return host;
  }
  return nullptr;
}

engine::GameObject* LegacyIslandFixture::AddHost(std::string_view name, const Vector3& position) {
  engine::GameObject* host = engine::GameObject::Create(std::string(name));
  host->transform()->SetPosition(position);
  // The list holds plain pointers and the fixture does not destroy the hosts, so it must not be
  // used once the scene has freed them.
  hosts_.push_back(host);
  return host;
}

}  // namespace Zor::World::Testing
