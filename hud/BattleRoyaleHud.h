#pragma once
// BattleRoyaleHud: the match HUD of a scene whose interface is authored: health and armour bars (sliders from 0 to
// 1), the ammunition of the weapon in hand ("24 / 90", following that weapon's ammunition events), the alive count,
// the medical-kit count, the reload and heal buttons (heal enabled only with a kit, vitals and health below 99.9) and
// the zone warning "RETURN TO THE SAFE ZONE", shown while the tracked player stands outside the safe zone (the edge
// counts as inside). Every widget and source is authored and may be replaced by ConfigureWidgets and
// ConfigureSources (the match scene assembler hands it the match's sources); a missing one makes the step that needs
// it do nothing. Subscribed to its sources and buttons exactly while enabled. Logs nothing. Main thread only.
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "match/MatchManager.h"
#include "match/SafeZoneController.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Hud {

class BattleRoyaleHud : public engine::Behaviour {
  ZOR_COMPONENT(BattleRoyaleHud)
 public:
  /// The text of the zone warning.
  static constexpr std::string_view kZoneWarning = "RETURN TO THE SAFE ZONE";

  /// Drops every subscription, replaces the five sources (each may be null), subscribes again when active and
  /// enabled, and redraws everything.
  void ConfigureSources(Player::PlayerVitals* playerVitals, Inventory::PlayerInventory* playerInventory,
                        BattleRoyale::MatchManager* manager, BattleRoyale::SafeZoneController* zone,
                        engine::Transform* playerTransform);
  /// The same for the eight widgets.
  void ConfigureWidgets(engine::Slider* health, engine::Slider* armor, engine::Text* ammo, engine::Text* alive,
                        engine::Text* medkits, engine::Text* zoneWarning, engine::Button* reload, engine::Button* heal);
  /// The reload button: reloads the weapon in hand, then redraws the inventory view.
  void Reload();
  /// The heal button: starts a medical kit, then redraws the inventory view.
  void Heal();

  Player::PlayerVitals* Vitals() const { return vitals.get(); }
  Inventory::PlayerInventory* Inventory() const { return inventory.get(); }
  BattleRoyale::MatchManager* Manager() const { return matchManager.get(); }
  BattleRoyale::SafeZoneController* Zone() const { return safeZone.get(); }
  engine::Transform* Player() const { return trackedPlayer.get(); }
  /// The weapon whose ammunition events are observed, or null.
  Combat::HitscanWeapon* ObservedWeapon() const { return observedWeapon.get(); }
  bool Subscribed() const { return subscribed; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Sources.
  engine::Ref<Player::PlayerVitals> vitals;
  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<BattleRoyale::MatchManager> matchManager;
  engine::Ref<BattleRoyale::SafeZoneController> safeZone;
  engine::Ref<engine::Transform> trackedPlayer;
  // Bars.
  engine::Ref<engine::Slider> healthBar;
  engine::Ref<engine::Slider> armorBar;
  // Labels.
  engine::Ref<engine::Text> ammoText;
  engine::Ref<engine::Text> aliveText;
  engine::Ref<engine::Text> medkitText;
  engine::Ref<engine::Text> zoneWarningText;
  // Buttons.
  engine::Ref<engine::Button> reloadButton;
  engine::Ref<engine::Button> healButton;

  ZOR_FIELDS(vitals, inventory, matchManager, safeZone, trackedPlayer, healthBar, armorBar, ammoText, aliveText,
             medkitText, zoneWarningText, reloadButton, healButton)

 private:
  void Subscribe();
  void Unsubscribe();
  void RedrawAll();
  void RedrawBars();
  void RedrawInventory();
  void RedrawAmmo();
  void OnVitalsChanged(float health, float armor);
  void OnAliveCountChanged(int alive);
  void OnAmmoChanged(int rounds);

  engine::Ref<Combat::HitscanWeapon> observedWeapon;
  bool subscribed = false;
  // What the subscriptions were made on, so they come off the same objects.
  engine::Ref<Player::PlayerVitals> subscribedVitals_;
  engine::Ref<Inventory::PlayerInventory> subscribedInventory_;
  engine::Ref<BattleRoyale::MatchManager> subscribedManager_;
  engine::Ref<engine::Button> subscribedReload_;
  engine::Ref<engine::Button> subscribedHeal_;
};

}  // namespace Zor::Hud
