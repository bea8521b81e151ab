#pragma once
// MatchSceneAssembler: turns whatever the match scene holds into a playable match, and is the single source of the
// four stock weapon configurations (the starter loadout, loot, airdrops and the weapon loot codec all use them).
// The builders forward to Zor::Combat::StockWeaponConfigs in the player library.
//
// At its creation the assembler runs one fixed sequence of find-or-create steps, synchronously: the match manager,
// the safe zone, the airdrops, the local player (an authored one or a fallback built in code), its gameplay
// components and starter weapons, the drop flow, the world services, the loot director, the touch controls, the
// offline bots, the network installers, the online bot population, the results screen, the status display, the
// progress reporter and the wiring of an authored HUD. An object the scene already carries always wins. Each step is
// usable on its own; a step given no player object, or one that no longer exists, does nothing.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "match/MatchParticipant.h"
#include "player/WeaponConfig.h"

namespace engine {
class Camera;
}
namespace Zor::Combat {
class HitscanWeapon;
}
namespace Zor::Inventory {
class PlayerInventory;
}

namespace Zor::BattleRoyale {

class AirdropController;
class MatchManager;
class RuntimeLootDirector;
class SafeZoneController;

class MatchSceneAssembler : public engine::Behaviour {
  ZOR_COMPONENT(MatchSceneAssembler)
 public:
  /// A new stock primary configuration; loadout clamped to 0..2: 0 the assault rifle, 1 the marksman rifle, 2 the
  /// light machine gun.
  static std::shared_ptr<Combat::WeaponConfig> BuildPrimaryConfig(int loadout);
  /// A new submachine-gun configuration.
  static std::shared_ptr<Combat::WeaponConfig> BuildSecondaryConfig();

  /// Resource path of the safe-zone plan asset.
  static constexpr std::string_view kSafeZonePlanPath = "QAM/Gameplay/Vorudodo_SafeZone";
  /// Bots the offline match is topped up to, besides the local player.
  static constexpr int kOfflineBotCount = 9;

  /// Start-up hook: in an active scene named "Match" (ignoring case) without an assembler, creates one (which
  /// assembles the match at once) and logs that it did.
  static void InstallForMatchScene();

  // The steps of the assembly, in their order.
  /// The first manager of the scene, else a new "MatchManager".
  static MatchManager* EnsureMatchManager();
  /// The first zone of the scene unchanged, else a new "RuntimeSafeZone" running the plan asset (or the default plan).
  static SafeZoneController* EnsureSafeZone();
  /// The first airdrop controller of the scene unchanged, else a new "RuntimeAirdrops" with four drop points and an
  /// inactive crate template.
  static AirdropController* EnsureAirdrops();
  /// The first existing local participant of the scene, or null.
  static MatchParticipant* FindLocalPlayer();
  /// A fallback local player "RuntimeLocalPlayer" (and a "RuntimeSafetyGround" when none is active).
  static MatchParticipant* CreateRuntimeSafetyPlayer();
  /// Adds the player's missing gameplay components, in their fixed order.
  static void EnsureGameplayComponents(engine::GameObject* player);
  /// Arms an unarmed player with the stored loadout's primary, the SMG and the starter reserves and medical kits.
  static void EnsureStarterCombatLoadout(engine::GameObject* player);
  /// A weapon object under `owner` with a muzzle, configured with `config`.
  static Combat::HitscanWeapon* CreateRuntimeWeapon(engine::Transform* owner, Inventory::PlayerInventory* inventory,
                                                    engine::Camera* aimCamera,
                                                    std::shared_ptr<Combat::WeaponConfig> config,
                                                    std::string_view objectName, const engine::Vector3& localPosition);
  /// The plane (the scene's, else a new one flying the 36 s route), the player's passenger seat and the coordinator.
  static void EnsureDropFlow(engine::GameObject* player);
  /// The first loot director of the scene, else a new "RuntimeLootDirector".
  static RuntimeLootDirector* EnsureRuntimeLoot();
  /// Offline only: tops the scene up to nine bots on a ring round the world origin.
  static void EnsureOfflineOpponent();
  /// Hands an authored BattleRoyaleHud its sources; warns when the scene has none.
  static void WireExistingHud(engine::GameObject* player);

  /// The local player found or created during assembly, or null.
  MatchParticipant* LocalParticipant() const { return localParticipant.get(); }

  /// Creation: assembles the match.
  void Awake() override;

  engine::Ref<MatchParticipant> localParticipant;

  ZOR_FIELDS(localParticipant)

 private:
  void Assemble();
};

}  // namespace Zor::BattleRoyale
