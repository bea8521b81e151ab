/*
 * Builds the match status display and keeps it current. Once installed, the component creates its
 * canvas in Awake, then looks for its data sources on a timer and redraws from them in each
 * update. Hits and damage arrive as events between redraws; their handlers only store an angle or
 * kind, a count and a deadline, and Refresh turns these into a visible marker or arrow until the
 * deadline passes. Event subscriptions follow the current weapon and vitals, and are dropped when
 * the component is disabled.
 */
#include "hud/RuntimeStatusHudInstaller.h"

#include <cmath>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/text/Format.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "localization/ZorLocalizationRuntime.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "player/HitscanWeapon.h"
#include "player/PlayerInventory.h"
#include "player/PlayerVitals.h"

namespace Zor::Hud {
namespace {

using Localization::ZorLocalizationRuntime;
using Phase = BattleRoyale::MatchManager::MatchPhase;

constexpr engine::Color kPanelColor{0.02f, 0.04f, 0.07f, 0.72f};
constexpr engine::Color kBarBackground{0.0f, 0.0f, 0.0f, 0.55f};

/// A read-out text named "Text" in `parent`, stretched over the anchors, best fit from 12 to its size.
engine::Text* ReadOut(engine::Transform* parent, std::string_view text, int size, const engine::Vector2& anchorMin,
                      const engine::Vector2& anchorMax, engine::TextAnchor alignment, const engine::Color& color) {
  engine::Text* label = HudCanvasBuilder::CreateText(parent, "Text", text, size, alignment, color);
  HudCanvasBuilder::SetBestFit(label, 12, size);
  HudCanvasBuilder::Stretch(label->rectTransform(), anchorMin, anchorMax);
  return label;
}

engine::Image* Panel(engine::Transform* parent, std::string_view name, const engine::Vector2& anchorMin,
                     const engine::Vector2& anchorMax) {
  engine::Image* panel = HudCanvasBuilder::CreateImage(parent, name, kPanelColor, false);
  HudCanvasBuilder::Stretch(panel->rectTransform(), anchorMin, anchorMax);
  return panel;
}

/// The bar `name`: "<name>Bg" at the anchors holding "<name>Fill"; returns the fill.
engine::RectTransform* Bar(engine::Transform* parent, std::string name, const engine::Vector2& anchorMin,
                           const engine::Vector2& anchorMax, const engine::Color& fillColor) {
  engine::Image* background = HudCanvasBuilder::CreateImage(parent, name + "Bg", kBarBackground, false);
  HudCanvasBuilder::Stretch(background->rectTransform(), anchorMin, anchorMax);
  engine::Image* fill = HudCanvasBuilder::CreateImage(background->transform(), name + "Fill", fillColor, false);
  engine::RectTransform* rect = fill->rectTransform();
  // The fill starts at full width, inset by 3 pixels so that the background shows as a border.
  // SetBar later moves only the right anchor and the right inset.
  rect->SetAnchorMin({0.0f, 0.0f});
  rect->SetAnchorMax({1.0f, 1.0f});
  rect->SetOffsetMin({3.0f, 3.0f});
  rect->SetOffsetMax({-3.0f, -3.0f});
  return rect;
}

// Rounding up keeps a small remainder visible: 0.2 health reads 1, and 0 appears only when nothing
// is left. A countdown at 2.1 seconds likewise reads 3.
std::string RoundedUp(float v) { return std::to_string(static_cast<int>(std::ceil(v))); }

}  // namespace

bool RuntimeStatusHudInstaller::EnsureInstalled() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) return false;
  // Looking for an existing component first keeps a repeated call from adding a second display.
  if (!engine::FindObjectOfType<RuntimeStatusHudInstaller>()) {
    engine::GameObject::Create(std::string(kObjectName))->AddComponent<RuntimeStatusHudInstaller>();
  }
  return true;
}

void RuntimeStatusHudInstaller::InstallAfterSceneLoad() { EnsureInstalled(); }

void RuntimeStatusHudInstaller::Awake() {
  // The canvas is a separate root object, so it is looked up by name; one that already exists is
  // not built again.
  if (!engine::GameObject::Find(kCanvasName)) BuildCanvas();
  ResolveSources();
}

// Anchors are fractions of the parent, so texts inside a panel are placed relative to that panel.
// StatusLeft spans 0.02 to 0.27 of the canvas width, so its health text at 0.04 to 0.32 covers
// about 0.03 to 0.10 of the canvas. The texts given here are placeholders until the first Refresh.
void RuntimeStatusHudInstaller::BuildCanvas() {
  engine::GameObject* canvas = HudCanvasBuilder::CreateCanvas(kCanvasName, kSortingOrder, false);
  engine::Transform* root = canvas->transform();
  const engine::Color white = engine::Color::white();

  engine::Transform* left = Panel(root, "StatusLeft", {0.02f, 0.8f}, {0.27f, 0.975f})->transform();
  healthText = ReadOut(left, "HP 100", 22, {0.04f, 0.58f}, {0.32f, 0.94f}, engine::TextAnchor::MiddleLeft, white);
  healthFill = Bar(left, "HealthBar", {0.32f, 0.63f}, {0.96f, 0.86f}, {0.18f, 0.78f, 0.3f, 1.0f});
  armorText = ReadOut(left, "ARMOR 0", 19, {0.04f, 0.13f}, {0.32f, 0.5f}, engine::TextAnchor::MiddleLeft, white);
  armorFill = Bar(left, "ArmorBar", {0.32f, 0.18f}, {0.96f, 0.41f}, {0.2f, 0.58f, 0.95f, 1.0f});

  engine::Transform* right = Panel(root, "StatusRight", {0.72f, 0.8f}, {0.98f, 0.975f})->transform();
  aliveText = ReadOut(right, "ALIVE --", 22, {0.04f, 0.53f}, {0.48f, 0.93f}, engine::TextAnchor::MiddleLeft, white);
  ammoText = ReadOut(right, "AMMO -- / --", 22, {0.48f, 0.53f}, {0.96f, 0.93f}, engine::TextAnchor::MiddleRight, white);
  phaseText = ReadOut(right, "WAITING", 18, {0.04f, 0.08f}, {0.96f, 0.48f}, engine::TextAnchor::MiddleCenter, white);

  zoneWarning = ReadOut(root, "RETURN TO SAFE ZONE", 24, {0.36f, 0.64f}, {0.64f, 0.7f},
                        engine::TextAnchor::MiddleCenter, {1.0f, 0.34f, 0.1f, 1.0f});
  // Hidden at once so that the placeholder does not show before Refresh has decided whether the
  // warning applies.
  zoneWarning->gameObject()->SetActive(false);
  actionStatusText = ReadOut(root, "", 24, {0.4f, 0.16f}, {0.6f, 0.22f}, engine::TextAnchor::MiddleCenter,
                             {0.96f, 0.94f, 0.89f, 1.0f});
  actionStatusText->gameObject()->SetActive(false);
  crosshair = ReadOut(root, "+", 30, {0.485f, 0.47f}, {0.515f, 0.53f}, engine::TextAnchor::MiddleCenter,
                      {1.0f, 1.0f, 1.0f, 0.86f});
  hitMarkerText = ReadOut(root, "X", 34, {0.476f, 0.455f}, {0.524f, 0.545f}, engine::TextAnchor::MiddleCenter, white);
  hitMarkerText->gameObject()->SetActive(false);
  // This stretched rectangle is provisional: PlaceDamageArrow replaces it with a fixed-size box on
  // a circle around the centre before the arrow is shown.
  damageDirectionText = ReadOut(root, "^", 32, {0.475f, 0.475f}, {0.525f, 0.525f}, engine::TextAnchor::MiddleCenter,
                                {1.0f, 0.22f, 0.12f, 1.0f});
  damageDirectionText->gameObject()->SetActive(false);
}

void RuntimeStatusHudInstaller::ResolveSources() {
  // The local participant is searched for only while no player is held. A newly found one also
  // replaces the vitals and inventory, so that all three belong to the same object.
  if (!player) {
    if (BattleRoyale::MatchParticipant* local = HudCanvasBuilder::FindLocalParticipant()) {
      player = local->transform();
      vitals = local->GetComponent<Player::PlayerVitals>();
      inventory = local->GetComponent<Inventory::PlayerInventory>();
    }
  }
  if (engine::Transform* p = player.get()) {
    // Covers a player that was assigned without its parts, and components added to it after it was
    // found.
    if (!vitals) vitals = p->gameObject()->GetComponent<Player::PlayerVitals>();
    if (!inventory) inventory = p->gameObject()->GetComponent<Inventory::PlayerInventory>();
    if (!passenger_) passenger_ = p->gameObject()->GetComponent<BattleRoyale::DropPlanePassenger>();
    if (!parachute_) parachute_ = p->gameObject()->GetComponent<BattleRoyale::ParachuteController>();
  }
  // Must come after the vitals lookup above. Passing null here is valid and drops the old
  // subscription.
  BindDamageDirection(vitals.get());
  Inventory::PlayerInventory* inv = inventory.get();
  BindHitMarker(inv ? inv->ActiveWeapon() : nullptr);
  // The match manager and the zone do not depend on the player, so they are looked for even while
  // there is none.
  if (!matchManager) matchManager = engine::FindObjectOfType<BattleRoyale::MatchManager>();
  if (!safeZone) safeZone = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
}

void RuntimeStatusHudInstaller::BindHitMarker(Combat::HitscanWeapon* weapon) {
  // Refresh calls this in each frame, so an unchanged weapon must return here; adding the handlers
  // again would start more than one pulse for a single hit.
  if (hitMarkerWeapon.get() == weapon) return;
  // Detaching from the previous weapon keeps its late hits from starting markers after a switch.
  // Each Add below needs its matching Remove here.
  if (Combat::HitscanWeapon* old = hitMarkerWeapon.get()) {
    old->HitConfirmed.Remove(this, &RuntimeStatusHudInstaller::OnHitConfirmed);
    old->NetworkPlayerHit.Remove(this, &RuntimeStatusHudInstaller::OnNetworkPlayerHit);
  }
  hitMarkerWeapon = weapon;
  if (weapon) {
    weapon->HitConfirmed.Add(this, &RuntimeStatusHudInstaller::OnHitConfirmed);
    weapon->NetworkPlayerHit.Add(this, &RuntimeStatusHudInstaller::OnNetworkPlayerHit);
  }
}

// Works like BindHitMarker, for the vitals' damage event: same target, no change; otherwise detach
// the old one and attach the new one, if there is one.
void RuntimeStatusHudInstaller::BindDamageDirection(Player::PlayerVitals* target) {
  if (damageDirectionVitals.get() == target) return;
  if (Player::PlayerVitals* old = damageDirectionVitals.get()) {
    old->DamagedDetailed.Remove(this, &RuntimeStatusHudInstaller::OnDamagedDetailed);
  }
  damageDirectionVitals = target;
  if (target) target->DamagedDetailed.Add(this, &RuntimeStatusHudInstaller::OnDamagedDetailed);
}

void RuntimeStatusHudInstaller::OnDisable() {
  // Binding null detaches the handlers and clears the stored reference, so the same weapon or
  // vitals count as new after re-enabling. The weapon is then bound again by the next Refresh, the
  // vitals by the next ResolveSources, which can be up to half a second later.
  BindHitMarker(nullptr);
  BindDamageDirection(nullptr);
}

void RuntimeStatusHudInstaller::Update() {
  // True means the component is leaving, so nothing more may be resolved or drawn.
  if (HudCanvasBuilder::LeaveOutsideMatchScene(this)) return;
  const float now = engine::Time::unscaledTime();
  if (now >= nextResolve) {
    // Counted from now and not from the previous deadline, so a long stall leads to one search and
    // not to a series of them.
    nextResolve = now + kResolveInterval;
    ResolveSources();
  }
  // Runs after the search, so a source found in this frame is shown in this frame.
  Refresh();
}

void RuntimeStatusHudInstaller::SetBar(engine::RectTransform* fill, float v, float& last) {
  if (!fill) return;
  // Clamped before the comparison, so changes beyond the range cause no write. The stored value
  // starts at -1, which a clamped one cannot equal, so the first call writes.
  v = engine::Mathf::Clamp01(v);
  if (v == last) return;
  last = v;
  fill->SetAnchorMax({v, 1.0f});
  // The width is the anchored share plus the right offset minus the left one: at 0.5 of a
  // 200-pixel bar, 100 - 3 - 3 = 94 pixels. Below 0.01 the right inset is dropped, so only the
  // left 3 pixels are taken off.
  fill->SetOffsetMax(v >= 0.01f ? engine::Vector2(-3.0f, -3.0f) : engine::Vector2(0.0f, -3.0f));
}

// Each source may be missing. Without vitals the bars are empty and read 0, without a weapon or
// manager the numbers become dashes, and without an inventory the healing text is hidden.
void RuntimeStatusHudInstaller::Refresh() {
  const float now = engine::Time::unscaledTime();
  Player::PlayerVitals* v = vitals.get();
  Inventory::PlayerInventory* inv = inventory.get();
  BattleRoyale::MatchManager* manager = matchManager.get();

  // Vitals.
  const float h = v ? engine::Mathf::Clamp(v->Health(), 0.0f, 100.0f) : 0.0f;
  const float a = v ? engine::Mathf::Clamp(v->Armor(), 0.0f, 100.0f) : 0.0f;
  SetBar(healthFill.get(), h / 100.0f, healthFillShown_);
  SetBar(armorFill.get(), a / 100.0f, armorFillShown_);
  HudCanvasBuilder::WriteText(healthText.get(), ZorLocalizationRuntime::T("HP") + " " + RoundedUp(h));
  HudCanvasBuilder::WriteText(armorText.get(), ZorLocalizationRuntime::T("ARMOR") + " " + RoundedUp(a));

  // Weapon and ammunition.
  Combat::HitscanWeapon* weapon = inv ? inv->ActiveWeapon() : nullptr;
  // Done here as well as in ResolveSources so that a weapon switch is picked up in the same frame,
  // not at the next half-second search.
  BindHitMarker(weapon);
  if (engine::Text* ammo = ammoText.get()) {
    // A weapon can only have come from the inventory, so inv is not null where the reserve is
    // read.
    HudCanvasBuilder::WriteText(
        ammo, ZorLocalizationRuntime::T("AMMO") + (weapon ? " " + std::to_string(weapon->AmmoInMagazine()) + " / " +
                                                                std::to_string(inv->GetReserveAmmoFor(weapon))
                                                          : std::string(" -- / --")));
  }

  // Healing timer.
  if (engine::Text* healing = actionStatusText.get()) {
    // False without an inventory, so the remaining time below is read only when there is one.
    const bool shown = inv && inv->IsHealing();
    HudCanvasBuilder::SetShown(healing->gameObject(), shown);
    if (shown)
      HudCanvasBuilder::WriteText(healing, "HEALING  " + engine::FormatFixed(inv->HealSecondsRemaining(), 1) + "s");
  }

  // Match.
  HudCanvasBuilder::WriteText(aliveText.get(), ZorLocalizationRuntime::T("ALIVE") + " " +
                                                   (manager ? std::to_string(manager->AliveCount()) : "--"));
  if (engine::Text* phase = phaseText.get()) {
    std::string text;
    if (!manager) {
      text = ZorLocalizationRuntime::T("LOADING MATCH");
    } else if (manager->Phase() == Phase::Countdown) {
      text = ZorLocalizationRuntime::T("STARTING") + " " + RoundedUp(manager->CountdownRemaining());
    } else {
      // The phase name serves as the translation key, so renaming a phase changes the key that is
      // looked up.
      text = ZorLocalizationRuntime::T(BattleRoyale::MatchManager::PhaseName(manager->Phase()));
    }
    HudCanvasBuilder::WriteText(phase, text);
  }

  // Zone warning and crosshair follow the drop.
  engine::Transform* p = player.get();
  BattleRoyale::DropPlanePassenger* seat = passenger_.get();
  BattleRoyale::ParachuteController* chute = parachute_.get();
  // The drop lasts from the plane seat until the parachute is no longer active. A player without
  // either component counts as not dropping.
  const bool dropping = (seat && seat->IsAboard()) || (chute && chute->IsActive());
  if (engine::Text* warning = zoneWarning.get()) {
    BattleRoyale::SafeZoneController* zone = safeZone.get();
    // The zone and the player are tested before the position is read; while either is unknown the
    // warning stays hidden.
    HudCanvasBuilder::SetShown(warning->gameObject(), !dropping && zone && p && !zone->IsInside(p->position()));
  }

  // Damage arrow.
  if (engine::Text* arrow = damageDirectionText.get()) {
    // A deadline in unscaled time, so the arrow also runs out while game time is slowed or
    // stopped. Damage at 10.0 shows it until just before 10.78.
    const bool shown = now < damageDirectionUntil;
    HudCanvasBuilder::SetShown(arrow->gameObject(), shown);
    if (shown) PlaceDamageArrow();
  }

  // Hit marker.
  if (engine::Text* marker = hitMarkerText.get()) {
    const bool shown = now < hitMarkerUntil;
    HudCanvasBuilder::SetShown(marker->gameObject(), shown);
    if (shown) {
      HudCanvasBuilder::WriteText(marker, "X");
      const int size = hitMarkerWasKill ? 40 : 32;
      // The stored size starts at 0, so the first marker sets 32 or 40 in place of the 34 it was
      // built with. Later ones set it only when switching between hit and kill.
      if (size != markerSizeShown_) {
        markerSizeShown_ = size;
        HudCanvasBuilder::SetBestFit(marker, 12, size);
      }
      HudCanvasBuilder::WriteColor(marker, hitMarkerWasKill ? kKillMarkerColor : kHitMarkerColor);
    }
  }

  // Crosshair: hidden on the drop and while aiming (the optic overlay shows its own reticle then).
  if (engine::Text* cross = crosshair.get(); cross && p) {
    // Without a player this is not reached and the crosshair stays as it was. Having no weapon
    // counts as not aiming, so it still shows.
    HudCanvasBuilder::SetShown(cross->gameObject(), !dropping && (!weapon || !weapon->IsAiming()));
  }
}

void RuntimeStatusHudInstaller::PlaceDamageArrow() {
  engine::Text* arrow = damageDirectionText.get();
  // The flag is needed besides the angle: a first hit from straight ahead has angle 0, equal to
  // the initial stored value, and would otherwise never be placed.
  if (!arrow || (arrowPlaced_ && arrowAngleShown_ == damageDirectionAngle)) return;
  arrowPlaced_ = true;
  arrowAngleShown_ = damageDirectionAngle;
  const float theta = damageDirectionAngle * engine::Mathf::Deg2Rad;
  // Sine for x and cosine for y put 0 degrees at the top and count clockwise: 0 gives (0, 150), 90
  // gives (150, 0) to the right.
  HudCanvasBuilder::Place(arrow->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {54.0f, 54.0f},
                          {std::sin(theta) * kDamageArrowRadius, std::cos(theta) * kDamageArrowRadius});
  // Negated because a positive turn about z is counter-clockwise while the angle runs clockwise.
  // At 90 the caret is turned by -90 and points right, away from the centre.
  arrow->transform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, -damageDirectionAngle));
}

void RuntimeStatusHudInstaller::OnDamagedDetailed(float damage, engine::Vector3 /*point*/, engine::GameObject* source) {
  engine::Transform* p = player.get();
  // Damage without a source has no direction to show, and a source inside the player's own
  // hierarchy is its own doing.
  if (damage <= 0.0f || !source || !p || source->transform()->IsChildOf(p)) return;
  engine::Vector3 direction = source->transform()->position() - p->position();
  // Height is dropped, so a shooter on a roof is shown by compass direction alone.
  direction.y = 0.0f;
  // Within about 3 cm horizontally (the square root of 0.001) there is no usable direction, so an
  // arrow already showing is left alone.
  if (direction.sqrMagnitude() <= 0.001f) return;
  const engine::Vector3 local = p->InverseTransformDirection(direction.normalized());
  // A source straight to the right is local (1, 0, 0) and gives 90; one straight behind gives 180.
  // The angle is fixed at the moment of damage and does not follow later turns of the player.
  damageDirectionAngle = std::atan2(local.x, local.z) * engine::Mathf::Rad2Deg;
  ++damageDirectionPulseCount;
  damageDirectionUntil = engine::Time::unscaledTime() + kDamageArrowSeconds;
}

void RuntimeStatusHudInstaller::OnHitConfirmed(float damage, engine::Vector3 /*point*/, bool killed) {
  if (damage <= 0.0f) return;
  StartHitMarker(killed);
}

void RuntimeStatusHudInstaller::OnNetworkPlayerHit(std::string /*playerId*/, float damage, engine::Vector3 /*point*/) {
  if (damage <= 0.0f) return;
  // This event carries no kill flag, so such a hit gets the ordinary marker.
  StartHitMarker(false);
}

void RuntimeStatusHudInstaller::TriggerHitMarker(bool killed) { StartHitMarker(killed); }

// The latest hit wins, even over a kill: a kill at 5.0 would show until 5.42, but an ordinary hit
// at 5.1 turns it back to the ordinary marker and ends it at 5.3.
void RuntimeStatusHudInstaller::StartHitMarker(bool killed) {
  hitMarkerWasKill = killed;
  ++hitMarkerPulseCount;
  hitMarkerUntil = engine::Time::unscaledTime() + (killed ? kKillMarkerSeconds : kHitMarkerSeconds);
}

// Compares with the time of the call, so it can turn false shortly before the next Refresh hides
// the marker.
bool RuntimeStatusHudInstaller::HitMarkerActive() const { return engine::Time::unscaledTime() < hitMarkerUntil; }

bool RuntimeStatusHudInstaller::DamageDirectionActive() const {
  return engine::Time::unscaledTime() < damageDirectionUntil;
}

}  // namespace Zor::Hud
