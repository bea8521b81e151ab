/*
 * Makes the match scene playable by adding whatever it lacks and keeping what is already there.
 * InstallForMatchScene creates the assembler, whose Awake runs Assemble once through a fixed
 * order: match systems, local player, the player's components, weapons and drop plane, then world,
 * bots, network and HUD. Later steps rely on earlier ones, since weapons need the inventory, the
 * drop flow needs the passenger component and the HUD reads the player, manager and zone. The
 * Ensure methods look for an existing object first, so authored content takes precedence over the
 * runtime defaults.
 */
#include "match/MatchSceneAssembler.h"

#include <cmath>
#include <string>
#include <vector>

#include "backend/MatchProgressReporter.h"
#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "bots/BotSpawner.h"
#include "engine/core/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/text/Format.h"
#include "engine/text/Text.h"
#include "hud/BattleRoyaleHud.h"
#include "hud/MobileMatchControlsInstaller.h"
#include "hud/RuntimeStatusHudInstaller.h"
#include "hud/StarterResultsUiInstaller.h"
#include "lobby/LobbyGameplayProgress.h"
#include "match/AirdropController.h"
#include "match/AirdropDropRuntime.h"
#include "match/DropPhaseCoordinator.h"
#include "match/DropPlaneController.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchPopulationBootstrap.h"
#include "match/ParachuteController.h"
#include "match/RuntimeLootDirector.h"
#include "match/SafeZoneController.h"
#include "match/SafeZoneDamageApplier.h"
#include "match/SafeZonePlan.h"
#include "match/StarterInteractInput.h"
#include "match/StarterWorldGameplayInstaller.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/NetworkBotSnapshotPublisherInstaller.h"
#include "networking/NetworkCombatRuntimeInstaller.h"
#include "networking/NetworkEliminationInstaller.h"
#include "networking/NetworkMatchStateInstaller.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerInventory.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerReviveInteractor.h"
#include "player/PlayerVitals.h"
#include "player/StarterThirdPersonRig.h"
#include "player/StarterVehicleInput.h"
#include "player/StockWeaponConfigs.h"
#include "player/ThirdPersonMotor.h"
#include "player/ThrowableController.h"
#include "presentation/environment/AndroidMaterialRecovery.h"

namespace Zor::BattleRoyale {

std::shared_ptr<Combat::WeaponConfig> MatchSceneAssembler::BuildPrimaryConfig(int loadout) {
  return Combat::StockWeaponConfigs::BuildPrimary(loadout);
}

std::shared_ptr<Combat::WeaponConfig> MatchSceneAssembler::BuildSecondaryConfig() {
  return Combat::StockWeaponConfigs::BuildSecondary();
}

namespace {

// A component already on the object is left alone with its authored settings, so calling this
// again changes nothing.
template <class T>
void AddWhenMissing(engine::GameObject* go) {
  if (!go->GetComponent<T>()) go->AddComponent<T>();
}

engine::GameObject* CreateChild(std::string name, engine::Transform* parent) {
  return engine::GameObject::Create(std::move(name), parent);
}

// A non-null pointer may still refer to a destroyed object, so both conditions are checked before
// a player is touched.
bool Usable(const engine::GameObject* player) { return player && !player->IsDestroyed(); }

// Counts the bot participants found in the scene whichever spawner made them, so authored bots are
// included.
int CountBots() {
  int bots = 0;
  for (auto* participant : engine::FindObjectsOfType<MatchParticipant>()) {
    if (participant && participant->IsBot()) ++bots;
  }
  return bots;
}

}  // namespace

// Does nothing outside the "Match" scene, whose name is compared without regard to case, or when
// an assembler is already found.
void MatchSceneAssembler::InstallForMatchScene() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return;
  if (engine::FindObjectOfType<MatchSceneAssembler>()) return;
  engine::GameObject::Create("MatchSceneAssembler")->AddComponent<MatchSceneAssembler>();
  engine::Log::Info("ZOR Match: runtime safety assembler installed.");
}

void MatchSceneAssembler::Awake() { Assemble(); }

// The manager, zone and airdrops do not depend on a player, so they are in place even when no
// player can be made and the method stops early.
void MatchSceneAssembler::Assemble() {
  EnsureMatchManager();
  EnsureSafeZone();
  EnsureAirdrops();

  MatchParticipant* local = FindLocalPlayer();
  if (!local) {
    engine::Log::Warning(
        "ZOR Match: no authored local MatchParticipant found. Creating runtime safety player so the match remains "
        "playable.");
    local = CreateRuntimeSafetyPlayer();
  }
  // Stored before the null check, so after a failure the field holds null rather than an older
  // participant.
  localParticipant = local;
  if (!local) {
    engine::Log::Error("ZOR Match: failed to create a local player.");
    return;
  }
  engine::GameObject* player = local->gameObject();

  // This must come first of the player steps: the loadout returns without doing anything when
  // there is no inventory, and the drop flow configures the passenger only if the component
  // exists.
  EnsureGameplayComponents(player);
  EnsureStarterCombatLoadout(player);
  EnsureDropFlow(player);
  Core::StarterWorldGameplayInstaller::EnsureInstalled();
  EnsureRuntimeLoot();
  Core::AndroidMaterialRecovery::EnsureInstalled();
  Hud::MobileMatchControlsInstaller::Install();
  // Offline bots and the online bootstrap below exclude each other: this call returns when there
  // is a match and a signed-in session, and the bootstrap installs itself only when both are
  // present.
  EnsureOfflineOpponent();
  Networking::MatchNetworkRuntimeInstaller::EnsureInstalled();
  Networking::NetworkMatchStateInstaller::EnsureInstalled();
  Networking::NetworkCombatRuntimeInstaller::EnsureInstalled();
  Networking::NetworkEliminationInstaller::EnsureInstalled();
  MatchPopulationBootstrap::EnsureInstalled();
  Networking::NetworkBotSnapshotPublisherInstaller::EnsureInstalled();
  Hud::StarterResultsUiInstaller::EnsureInstalled();
  Hud::RuntimeStatusHudInstaller::EnsureInstalled();
  Backend::MatchProgressReporter::EnsureInstalled();
  // Runs after the player, manager and zone are settled, because it hands the HUD whatever it
  // finds at that moment.
  WireExistingHud(player);
  engine::Log::Info(
      "ZOR Match: runtime path ready (manager, safe zone, player, weapon, world, mobile controls, authoritative "
      "network combat, bot replication, status HUD, results and progress saving).");
}

MatchManager* MatchSceneAssembler::EnsureMatchManager() {
  if (auto* manager = engine::FindObjectOfType<MatchManager>()) return manager;
  return engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>();
}

// An existing zone is returned as it is, with its own plan. Only a zone created here is given the
// plan from the resources.
SafeZoneController* MatchSceneAssembler::EnsureSafeZone() {
  if (auto* zone = engine::FindObjectOfType<SafeZoneController>()) return zone;
  SafeZoneController* zone = engine::GameObject::Create("RuntimeSafeZone")->AddComponent<SafeZoneController>();
  std::shared_ptr<SafeZonePlan> plan = engine::Resources::Load<SafeZonePlan>(kSafeZonePlanPath);
  if (!plan) {
    // A missing resource is logged as an error, but the match goes on with a default-constructed
    // plan.
    plan = std::make_shared<SafeZonePlan>();
    engine::Log::Error("ZOR Match: Vorudodo safe-zone plan is missing; emergency default plan is active.");
  } else {
    engine::Log::Info("ZOR Match: Vorudodo safe-zone plan loaded. initialRadius=" +
                      engine::FormatFloat(plan->initialRadius) + " phases=" + std::to_string(plan->phases.size()));
  }
  zone->ConfigurePlan(plan, nullptr);
  engine::Log::Info("ZOR Match: runtime safe zone installed.");
  return zone;
}

// Existing airdrops are returned unchanged; otherwise a controller is built with four fixed drop
// points and an inactive crate to copy from.
AirdropController* MatchSceneAssembler::EnsureAirdrops() {
  if (auto* airdrops = engine::FindObjectOfType<AirdropController>()) return airdrops;
  engine::GameObject* root = engine::GameObject::Create("RuntimeAirdrops");
  AirdropController* airdrops = root->AddComponent<AirdropController>();
  static constexpr engine::Vector3 kPoints[] = {
      {-2.0f, 0.0f, 40.0f}, {-18.0f, 0.0f, 22.0f}, {-2.0f, 0.0f, -24.0f}, {-2.0f, 0.0f, -4.0f}};
  std::vector<engine::Ref<engine::Transform>> points;
  for (int i = 0; i < 4; ++i) {
    engine::GameObject* point = CreateChild("AirdropPoint_" + engine::FormatInt(i, 2), root->transform());
    point->transform()->SetPosition(kPoints[i]);
    points.emplace_back(point->transform());
  }
  engine::GameObject* crate = CreateChild("RuntimeAirdropTemplate", root->transform());
  // Deactivation comes before AddComponent, so the drop component is not added to an active
  // object.
  crate->SetActive(false);  // the template never runs; each drop is a copy
  AirdropDropRuntime* crateTemplate = crate->AddComponent<AirdropDropRuntime>();
  airdrops->ConfigureRuntime(crateTemplate, std::move(points), 180.0f, 240.0f, 120.0f);
  engine::Log::Info("ZOR Match: runtime airdrops installed (4 deterministic drop points, rare authored loot).");
  return airdrops;
}

// Returns the first participant flagged as local, or null, which makes Assemble create a
// replacement.
MatchParticipant* MatchSceneAssembler::FindLocalPlayer() {
  for (auto* participant : engine::FindObjectsOfType<MatchParticipant>()) {
    if (participant && participant->IsLocalPlayer()) return participant;
  }
  return nullptr;
}

// Builds only the body, the identity and some ground to stand on. The rest of the player's
// components come from EnsureGameplayComponents, just as for an authored player.
MatchParticipant* MatchSceneAssembler::CreateRuntimeSafetyPlayer() {
  // A root object, like every player (it is parented under the plane's cabin only while aboard).
  engine::GameObject* go = engine::GameObject::Create("RuntimeLocalPlayer");
  go->transform()->SetPosition({-2.0f, 1.12f, 40.0f});
  auto controller = go->AddComponent<engine::CharacterController>();
  if (controller) {
    controller->SetRadius(0.45f);
    controller->SetHeight(2.0f);
    // With a height of 2 and the centre at 1, the capsule's bottom lies at the object's origin, so
    // the object's position is where the feet are.
    controller->SetCenter({0.0f, 1.0f, 0.0f});
  }
  auto participant = go->AddComponent<MatchParticipant>();
  // Null sends Assemble into its error path, which ends the assembly.
  if (!participant) return nullptr;
  participant->ConfigureAsLocalPlayer("Player");

  // Looked up by name so that a second ground is not stacked on the first. The box is 0.5 thick
  // around y = -0.35, so its top is at -0.1, about 1.22 below the player's start, and it reaches
  // 110 from the origin along x and z.
  if (!engine::GameObject::Find("RuntimeSafetyGround")) {
    engine::GameObject* ground = engine::GameObject::Create("RuntimeSafetyGround");
    ground->transform()->SetPosition({0.0f, -0.35f, 0.0f});
    if (auto box = ground->AddComponent<engine::BoxCollider>()) box->SetSize({220.0f, 0.5f, 220.0f});
  }
  return participant;
}

// Brings an authored or runtime player to the same set of components. MatchParticipant already
// requires PlayerVitals, so that entry normally finds one in place.
void MatchSceneAssembler::EnsureGameplayComponents(engine::GameObject* player) {
  if (!Usable(player)) return;
  AddWhenMissing<Player::PlayerDamageable>(player);
  AddWhenMissing<Player::PlayerVitals>(player);
  AddWhenMissing<Player::PlayerEquipment>(player);
  AddWhenMissing<Player::PlayerKnockState>(player);
  AddWhenMissing<Player::PlayerReviveInteractor>(player);
  AddWhenMissing<Player::ThirdPersonMotor>(player);
  AddWhenMissing<ParachuteController>(player);
  AddWhenMissing<DropPlanePassenger>(player);
  AddWhenMissing<Inventory::PlayerInventory>(player);
  AddWhenMissing<Combat::ThrowableController>(player);
  AddWhenMissing<SafeZoneDamageApplier>(player);
  AddWhenMissing<Player::StarterThirdPersonRig>(player);
  AddWhenMissing<Vehicles::StarterVehicleInput>(player);
  AddWhenMissing<Core::StarterInteractInput>(player);
}

void MatchSceneAssembler::EnsureStarterCombatLoadout(engine::GameObject* player) {
  if (!Usable(player)) return;
  auto* inventory = player->GetComponent<Inventory::PlayerInventory>();
  // One weapon in either slot is enough to leave the inventory as it is; the starter pair is given
  // only when both slots are empty.
  if (!inventory || inventory->PrimaryWeapon() || inventory->SecondaryWeapon()) return;
  engine::Camera* camera = engine::Camera::main();
  // Any camera will do when none is marked as main. With no camera at all the player stays without
  // starter weapons, but the assembly continues.
  if (!camera) camera = engine::FindObjectOfType<engine::Camera>();
  if (!camera) {
    engine::Log::Error("ZOR Match: starter weapon could not be created because no gameplay camera exists.");
    return;
  }
  const int loadout = Lobby::LobbyGameplayProgress::LoadoutIndex();
  engine::Transform* owner = player->transform();
  auto* primary = CreateRuntimeWeapon(owner, inventory, camera, BuildPrimaryConfig(loadout), "RuntimePrimaryRifle",
                                      {0.42f, 1.25f, 0.42f});
  auto* secondary = CreateRuntimeWeapon(owner, inventory, camera, BuildSecondaryConfig(), "RuntimeSecondarySmg",
                                        {0.38f, 1.18f, 0.34f});
  // Loadout 1 passes 90, 128 and 3, loadout 2 passes 120, 128 and 2, and any other index passes
  // 90, 128 and 2.
  inventory->ConfigureStarterLoadout(primary, secondary, loadout == 2 ? 120 : 90, 128, loadout == 1 ? 3 : 2);
  engine::Log::Info("ZOR Match: primary rifle, secondary SMG and independent reserve ammo installed.");
}

// Builds the weapon as a child of the player, so it moves along with it. Returns null when the
// weapon component cannot be added.
Combat::HitscanWeapon* MatchSceneAssembler::CreateRuntimeWeapon(
    engine::Transform* owner, Inventory::PlayerInventory* inventory, engine::Camera* aimCamera,
    std::shared_ptr<Combat::WeaponConfig> config, std::string_view objectName, const engine::Vector3& localPosition) {
  engine::GameObject* go = CreateChild(std::string(objectName), owner);
  engine::Transform* t = go->transform();
  t->SetLocalPosition(localPosition);
  t->SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, -8.0f));
  t->SetLocalScale(engine::Vector3::one());
  // Must be read before config is moved into Configure below. A null config counts as not an SMG
  // and gets the longer muzzle offset of 0.86.
  const bool smg = config && config->weaponClass == Combat::WeaponClass::SMG;
  engine::GameObject* muzzle = CreateChild("Muzzle", t);
  // The muzzle is a child of the weapon, so this offset follows the weapon's own position and its
  // tilt of -8 degrees.
  muzzle->transform()->SetLocalPosition({0.0f, 0.0f, smg ? 0.62f : 0.86f});
  auto weapon = go->AddComponent<Combat::HitscanWeapon>();
  if (!weapon) return nullptr;
  weapon->Configure(std::move(config), aimCamera, muzzle->transform(), inventory);
  return weapon;
}

// Ensures a plane with a cabin anchor, links the player's passenger component to both, and ensures
// one phase coordinator. A route is set only for a plane created here; an existing plane keeps its
// own.
void MatchSceneAssembler::EnsureDropFlow(engine::GameObject* player) {
  if (!Usable(player)) return;
  DropPlaneController* plane = engine::FindObjectOfType<DropPlaneController>();
  engine::Transform* cabin = nullptr;
  if (!plane) {
    engine::GameObject* planeObject = engine::GameObject::Create("CindrelTransportPlane");
    plane = planeObject->AddComponent<DropPlaneController>();
    engine::GameObject* anchor = CreateChild("CabinAnchor", planeObject->transform());
    anchor->transform()->SetLocalPosition({0.0f, 0.0f, -1.5f});
    cabin = anchor->transform();
    engine::GameObject* start = engine::GameObject::Create("DropRouteStart");
    engine::GameObject* end = engine::GameObject::Create("DropRouteEnd");
    start->transform()->SetPosition({-112.0f, 145.0f, -96.0f});
    end->transform()->SetPosition({30.0f, 145.0f, -24.0f});
    // The route runs by (142, 0, 72), about 159 units long. Both ends are at height 145, so the
    // plane's heading is level.
    const engine::Vector3 along = end->transform()->position() - start->transform()->position();
    // Guards against normalizing a vector of almost no length, which would happen if the two ends
    // were moved onto the same spot.
    const engine::Vector3 direction = along.magnitude() < 0.00001f ? engine::Vector3::zero() : along.normalized();
    start->transform()->SetRotation(engine::Quaternion::LookRotation(direction, engine::Vector3::up()));
    end->transform()->SetRotation(start->transform()->rotation());
    plane->ConfigureRouteDuration(start->transform(), end->transform(), 36.0f, true);
  } else {
    cabin = plane->transform()->Find("CabinAnchor");
    // Only a direct child counts as the cabin. Anything else is passed over and a new anchor is
    // placed at the plane's own origin.
    if (!cabin || cabin->parent() != plane->transform()) {
      cabin = CreateChild("CabinAnchor", plane->transform())->transform();
      cabin->SetLocalPosition(engine::Vector3::zero());
    }
  }
  // Done for new and existing planes alike, since the player may have been created at runtime and
  // not know the plane yet.
  if (auto* passenger = player->GetComponent<DropPlanePassenger>()) passenger->Configure(plane, cabin);
  if (!engine::FindObjectOfType<DropPhaseCoordinator>()) {
    engine::GameObject::Create("DropPhaseCoordinator")->AddComponent<DropPhaseCoordinator>();
  }
}

// An existing loot director is kept, so there is no second one handing out loot beside it.
RuntimeLootDirector* MatchSceneAssembler::EnsureRuntimeLoot() {
  if (auto* director = engine::FindObjectOfType<RuntimeLootDirector>()) return director;
  return engine::GameObject::Create("RuntimeLootDirector")->AddComponent<RuntimeLootDirector>();
}

// Tops the scene up to kOfflineBotCount bots, counting those already there, and spreads the spawn
// points in a ring around the world origin.
void MatchSceneAssembler::EnsureOfflineOpponent() {
  // A room with a match id gets its bots online only when the session is signed in too; without sign-in there is no
  // relay, so the match is offline and gets its offline bots (else the countdown would never start).
  if (Backend::MatchRoomState::HasMatch() && Backend::SupabaseSession::IsSignedIn()) return;
  const int existing = CountBots();
  // Same as existing >= kOfflineBotCount: with enough bots present, neither the spawner nor the
  // ring is touched.
  if (existing > kOfflineBotCount - 1) return;

  // Spawner and ring are found by name and reused, so a repeated call does not pile up helper
  // objects.
  engine::GameObject* spawnerObject = engine::GameObject::Find("RuntimeOfflineBotSpawner");
  if (!spawnerObject) spawnerObject = engine::GameObject::Create("RuntimeOfflineBotSpawner");
  Bots::BotSpawner* spawner = spawnerObject->GetComponent<Bots::BotSpawner>();
  if (!spawner) spawner = spawnerObject->AddComponent<Bots::BotSpawner>();
  if (!spawner) return;

  engine::GameObject* ring = engine::GameObject::Find("RuntimeOfflineBotSpawnRing");
  if (!ring) ring = engine::GameObject::Create("RuntimeOfflineBotSpawnRing");
  ring->transform()->SetPosition(engine::Vector3::zero());

  std::vector<engine::Ref<engine::Transform>> points;
  for (int i = 0; i < kOfflineBotCount; ++i) {
    const std::string name = "OfflineBotSpawn_" + engine::FormatInt(i, 2);
    engine::Transform* point = ring->transform()->Find(name);
    if (!point || point->parent() != ring->transform()) point = CreateChild(name, ring->transform())->transform();
    const float theta = static_cast<float>(i) * (2.0f * engine::Mathf::PI) / static_cast<float>(kOfflineBotCount);
    // Distances cycle through 58, 69 and 80. Point 0 has angle 0 and lands at (58, 6, 0), point 1
    // is 69 out, and point 3 is back at 58.
    const float d = 58.0f + 11.0f * static_cast<float>(i % 3);
    const engine::Vector3 position{d * engine::Mathf::Cos(theta), 6.0f, d * engine::Mathf::Sin(theta)};
    point->SetPosition(position);
    // Each point faces the origin, slightly downwards because it sits 6 up. Its distance is at
    // least 58, so the vector can be normalized without a zero check.
    point->SetRotation(engine::Quaternion::LookRotation(-position.normalized(), engine::Vector3::up()));
    points.emplace_back(point);
  }
  // Replaces any points the spawner had, and must happen before the loop below so that the bots
  // use the ring.
  spawner->spawnPoints = std::move(points);

  // Spawns only the shortfall: with 3 bots present, 3 fewer are requested. The first failure ends
  // the loop, and the log recounts the scene instead of assuming that the target was reached.
  for (int i = 0; i < kOfflineBotCount - existing; ++i) {
    if (!spawner->TrySpawnOne()) break;
  }
  engine::Log::Info("ZOR Match: offline battle royale population ready with " + std::to_string(CountBots()) +
                    " bots plus the local player.");
}

// Connects an authored HUD to the player and the match systems. None is created here, so a scene
// without one gets a warning and carries on.
void MatchSceneAssembler::WireExistingHud(engine::GameObject* player) {
  if (!Usable(player)) return;
  auto* hud = engine::FindObjectOfType<Hud::BattleRoyaleHud>();
  if (!hud) {
    engine::Log::Warning(
        "ZOR Match: authored BattleRoyaleHud not found; mobile combat controls remain active and gameplay "
        "continues.");
    return;
  }
  // The manager and zone are looked up again rather than passed in, which finds authored ones and
  // those created earlier in Assemble alike.
  hud->ConfigureSources(player->GetComponent<Player::PlayerVitals>(),
                        player->GetComponent<Inventory::PlayerInventory>(), engine::FindObjectOfType<MatchManager>(),
                        engine::FindObjectOfType<SafeZoneController>(), player->transform());
}

}  // namespace Zor::BattleRoyale
