/*
 * Keeps the match HUD's widgets in step with the player's vitals and inventory, the alive count
 * and the safe zone. Sources and widgets are handed in separately and in either order; each
 * handover drops the old subscriptions, stores the new pointers, subscribes again if the component
 * is active, and redraws. After that, events drive the bars, counts and ammunition, while Update
 * polls the zone warning. Button taps run the other way, acting on the inventory and then
 * redrawing from it.
 */
#include "hud/BattleRoyaleHud.h"

#include <string>

#include "hud/HudCanvasBuilder.h"

namespace Zor::Hud {

using B = HudCanvasBuilder;

void BattleRoyaleHud::ConfigureSources(Player::PlayerVitals* playerVitals, Inventory::PlayerInventory* playerInventory,
                                       BattleRoyale::MatchManager* manager, BattleRoyale::SafeZoneController* zone,
                                       engine::Transform* playerTransform) {
  // Also clears the flag. Subscribe returns at once while it is set, so without this call the new
  // sources would never be followed.
  Unsubscribe();
  vitals = playerVitals;
  inventory = playerInventory;
  matchManager = manager;
  safeZone = zone;
  trackedPlayer = playerTransform;
  // An inactive HUD only stores and draws; OnEnable subscribes it later.
  if (isActiveAndEnabled()) Subscribe();
  RedrawAll();
}

void BattleRoyaleHud::ConfigureWidgets(engine::Slider* health, engine::Slider* armor, engine::Text* ammo,
                                       engine::Text* alive, engine::Text* medkits, engine::Text* zoneWarning,
                                       engine::Button* reload, engine::Button* heal) {
  // The reload and heal buttons carry handlers of this HUD, so replacing widgets needs the same
  // detaching as replacing sources.
  Unsubscribe();
  healthBar = health;
  armorBar = armor;
  ammoText = ammo;
  aliveText = alive;
  medkitText = medkits;
  zoneWarningText = zoneWarning;
  reloadButton = reload;
  healButton = heal;
  if (isActiveAndEnabled()) Subscribe();
  RedrawAll();
}

void BattleRoyaleHud::OnEnable() {
  Subscribe();
  RedrawAll();
}

void BattleRoyaleHud::OnDisable() { Unsubscribe(); }

// The weapon in hand is not attached here but in RedrawInventory, so every caller follows this
// with RedrawAll.
void BattleRoyaleHud::Subscribe() {
  if (subscribed) return;
  subscribed = true;
  if (Player::PlayerVitals* v = vitals.get()) {
    v->Changed.Add(this, &BattleRoyaleHud::OnVitalsChanged);
    // Records which object took the handler, so that Unsubscribe removes it from that one whatever
    // `vitals` holds by then. The other subscriptions do the same.
    subscribedVitals_ = v;
  }
  if (Inventory::PlayerInventory* inv = inventory.get()) {
    inv->InventoryChanged.Add(this, &BattleRoyaleHud::RedrawInventory);
    subscribedInventory_ = inv;
  }
  if (BattleRoyale::MatchManager* manager = matchManager.get()) {
    manager->AliveCountChanged.Add(this, &BattleRoyaleHud::OnAliveCountChanged);
    subscribedManager_ = manager;
  }
  if (engine::Button* reload = reloadButton.get()) {
    reload->onClick.Add(this, &BattleRoyaleHud::Reload);
    subscribedReload_ = reload;
  }
  if (engine::Button* heal = healButton.get()) {
    heal->onClick.Add(this, &BattleRoyaleHud::Heal);
    subscribedHeal_ = heal;
  }
}

void BattleRoyaleHud::Unsubscribe() {
  if (!subscribed) return;
  subscribed = false;
  if (Player::PlayerVitals* v = subscribedVitals_.get()) v->Changed.Remove(this, &BattleRoyaleHud::OnVitalsChanged);
  if (Inventory::PlayerInventory* inv = subscribedInventory_.get())
    inv->InventoryChanged.Remove(this, &BattleRoyaleHud::RedrawInventory);
  if (BattleRoyale::MatchManager* manager = subscribedManager_.get())
    manager->AliveCountChanged.Remove(this, &BattleRoyaleHud::OnAliveCountChanged);
  if (engine::Button* reload = subscribedReload_.get()) reload->onClick.Remove(this, &BattleRoyaleHud::Reload);
  if (engine::Button* heal = subscribedHeal_.get()) heal->onClick.Remove(this, &BattleRoyaleHud::Heal);
  if (Combat::HitscanWeapon* weapon = observedWeapon.get())
    weapon->AmmoChanged.Remove(this, &BattleRoyaleHud::OnAmmoChanged);
  // Must be cleared: if the same weapon were still recorded at the next subscription,
  // RedrawInventory would see no change and not attach to its ammunition event again.
  observedWeapon = nullptr;
  subscribedVitals_ = nullptr;
  subscribedInventory_ = nullptr;
  subscribedManager_ = nullptr;
  subscribedReload_ = nullptr;
  subscribedHeal_ = nullptr;
}

void BattleRoyaleHud::RedrawAll() {
  RedrawBars();
  RedrawInventory();
  if (BattleRoyale::MatchManager* manager = matchManager.get()) OnAliveCountChanged(manager->AliveCount());
  B::WriteText(zoneWarningText.get(), kZoneWarning);
}

void BattleRoyaleHud::RedrawBars() {
  if (Player::PlayerVitals* v = vitals.get()) OnVitalsChanged(v->Health(), v->Armor());
}

// Both bars take 100 as full, whatever maximum the vitals have: health 45 sets 0.45.
void BattleRoyaleHud::OnVitalsChanged(float health, float armor) {
  if (engine::Slider* bar = healthBar.get()) bar->SetValue(health / 100.0f);
  if (engine::Slider* bar = armorBar.get()) bar->SetValue(armor / 100.0f);
}

void BattleRoyaleHud::OnAliveCountChanged(int alive) { B::WriteText(aliveText.get(), std::to_string(alive)); }

void BattleRoyaleHud::RedrawInventory() {
  Inventory::PlayerInventory* inv = inventory.get();
  if (!inv) return;
  // The ammunition events followed are the weapon in hand's (observed only while subscribed).
  Combat::HitscanWeapon* active = inv->ActiveWeapon();
  // The `subscribed` test matters because a disabled HUD is redrawn too when it is configured. A
  // handler attached then would stay on, since Unsubscribe returns early while the flag is clear.
  if (subscribed && active != observedWeapon.get()) {
    if (Combat::HitscanWeapon* old = observedWeapon.get()) old->AmmoChanged.Remove(this, &BattleRoyaleHud::OnAmmoChanged);
    observedWeapon = active;
    if (active) active->AmmoChanged.Add(this, &BattleRoyaleHud::OnAmmoChanged);
  }
  RedrawAmmo();
  B::WriteText(medkitText.get(), std::to_string(inv->Medkits()));
  if (engine::Button* heal = healButton.get()) {
    Player::PlayerVitals* v = vitals.get();
    // Healing needs a kit, known vitals and health below the threshold; without vitals the button
    // is off.
    const bool canHeal = inv->Medkits() >= 1 && v && v->Health() < Inventory::PlayerInventory::kFullHealthForMedkit;
    if (heal->interactable() != canHeal) heal->SetInteractable(canHeal);
  }
}

void BattleRoyaleHud::RedrawAmmo() {
  Inventory::PlayerInventory* inv = inventory.get();
  if (!inv) return;
  Combat::HitscanWeapon* active = inv->ActiveWeapon();
  const int rounds = active ? active->AmmoInMagazine() : 0;
  B::WriteText(ammoText.get(), std::to_string(rounds) + " / " + std::to_string(inv->GetReserveAmmoForActiveWeapon()));
}

// The event's number is ignored and the magazine read again, so the label shows the weapon's
// present state.
void BattleRoyaleHud::OnAmmoChanged(int) { RedrawAmmo(); }

void BattleRoyaleHud::Update() {
  engine::Text* warning = zoneWarningText.get();
  BattleRoyale::SafeZoneController* zone = safeZone.get();
  engine::Transform* player = trackedPlayer.get();
  // With any of the three absent, the warning keeps the visibility it last had.
  if (!warning || !zone || !player) return;
  B::SetShown(warning->gameObject(), !zone->IsInside(player->position()));
}

void BattleRoyaleHud::Reload() {
  if (Inventory::PlayerInventory* inv = inventory.get()) {
    inv->TryReloadActiveWeapon();
    // Redraws whether or not a reload began, without relying on the inventory to raise an event.
    RedrawInventory();
  }
}

void BattleRoyaleHud::Heal() {
  if (Inventory::PlayerInventory* inv = inventory.get()) {
    inv->TryUseMedkit();
    RedrawInventory();
  }
}

}  // namespace Zor::Hud
