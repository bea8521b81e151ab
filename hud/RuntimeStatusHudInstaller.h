#pragma once
// RuntimeStatusHudInstaller: the always-on read-out of the match screen, on its own object
// "Zor_RuntimeStatusHudInstaller" with its canvas "RuntimeStatusHUD" (a root object, sort order 90, display only):
// health and armour with bars, players alive, the active weapon's ammunition, the match phase or countdown, the zone
// warning, the healing timer, the crosshair, the hit marker and the damage arrow. It polls the local player's vitals
// and inventory, the match manager and the safe zone every frame (looking for missing ones every 0.5 s of unscaled
// time) and listens to the active weapon's hits and the vitals' detailed damage. Every read-out is written only when
// it changes. The component destroys its own object once the active scene is not "Match". Main thread only.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Hud {

class RuntimeStatusHudInstaller : public engine::Behaviour {
  ZOR_COMPONENT(RuntimeStatusHudInstaller)
 public:
  static constexpr std::string_view kObjectName = "Zor_RuntimeStatusHudInstaller";
  static constexpr std::string_view kCanvasName = "RuntimeStatusHUD";
  static constexpr int kSortingOrder = 90;
  static constexpr float kResolveInterval = 0.5f;
  static constexpr float kKillMarkerSeconds = 0.42f;
  static constexpr float kHitMarkerSeconds = 0.2f;
  static constexpr float kDamageArrowSeconds = 0.78f;
  /// Distance of the damage arrow from the canvas centre, reference pixels.
  static constexpr float kDamageArrowRadius = 150.0f;
  static constexpr engine::Color kKillMarkerColor{1.0f, 0.24f, 0.16f, 1.0f};
  static constexpr engine::Color kHitMarkerColor{1.0f, 0.92f, 0.72f, 1.0f};

  /// True when the active scene is named "Match" (ignoring case); there it creates the object
  /// "Zor_RuntimeStatusHudInstaller" with the component when the scene has none.
  static bool EnsureInstalled();
  /// Start-up hook: EnsureInstalled.
  static void InstallAfterSceneLoad();

  /// Starts a hit marker like a confirmed hit (without the damage test).
  void TriggerHitMarker(bool killed);
  /// Handlers of the local vitals' DamagedDetailed, the active weapon's HitConfirmed and NetworkPlayerHit.
  void OnDamagedDetailed(float damage, engine::Vector3 point, engine::GameObject* source);
  void OnHitConfirmed(float damage, engine::Vector3 point, bool killed);
  void OnNetworkPlayerHit(std::string playerId, float damage, engine::Vector3 point);

  bool HitMarkerActive() const;
  bool HitMarkerWasKill() const { return hitMarkerWasKill; }
  int HitMarkerPulseCount() const { return hitMarkerPulseCount; }
  bool DamageDirectionActive() const;
  /// Degrees relative to the player's facing: 0 ahead, positive to the right.
  float DamageDirectionAngle() const { return damageDirectionAngle; }
  int DamageDirectionPulseCount() const { return damageDirectionPulseCount; }

  void Awake() override;
  void OnDisable() override;
  void Update() override;

  engine::Ref<Player::PlayerVitals> vitals;
  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<BattleRoyale::MatchManager> matchManager;
  engine::Ref<BattleRoyale::SafeZoneController> safeZone;
  engine::Ref<engine::Transform> player;
  engine::Ref<engine::RectTransform> healthFill;
  engine::Ref<engine::RectTransform> armorFill;
  engine::Ref<engine::Text> healthText;
  engine::Ref<engine::Text> armorText;
  engine::Ref<engine::Text> ammoText;
  engine::Ref<engine::Text> aliveText;
  engine::Ref<engine::Text> phaseText;
  engine::Ref<engine::Text> zoneWarning;
  engine::Ref<engine::Text> actionStatusText;
  engine::Ref<engine::Text> crosshair;
  engine::Ref<engine::Text> hitMarkerText;
  engine::Ref<engine::Text> damageDirectionText;
  engine::Ref<Combat::HitscanWeapon> hitMarkerWeapon;
  engine::Ref<Player::PlayerVitals> damageDirectionVitals;

  ZOR_FIELDS(vitals, inventory, matchManager, safeZone, player, healthFill, armorFill, healthText, armorText, ammoText,
             aliveText, phaseText, zoneWarning, actionStatusText, crosshair, hitMarkerText, damageDirectionText)

 private:
  void BuildCanvas();
  void ResolveSources();
  void BindHitMarker(Combat::HitscanWeapon* weapon);
  void BindDamageDirection(Player::PlayerVitals* target);
  void Refresh();
  void StartHitMarker(bool killed);
  /// Sets a bar's fill to v (clamped to 0..1) when it changed.
  static void SetBar(engine::RectTransform* fill, float v, float& last);
  void PlaceDamageArrow();

  float hitMarkerUntil = 0.0f;
  bool hitMarkerWasKill = false;
  int hitMarkerPulseCount = 0;
  float damageDirectionUntil = 0.0f;
  float damageDirectionAngle = 0.0f;
  int damageDirectionPulseCount = 0;
  float nextResolve = 0.0f;

  // The drop state of the player, found with it.
  engine::Ref<BattleRoyale::DropPlanePassenger> passenger_;
  engine::Ref<BattleRoyale::ParachuteController> parachute_;
  // What was last applied, so unchanged frames write nothing.
  float healthFillShown_ = -1.0f;
  float armorFillShown_ = -1.0f;
  float arrowAngleShown_ = 0.0f;
  bool arrowPlaced_ = false;
  int markerSizeShown_ = 0;
};

}  // namespace Zor::Hud
