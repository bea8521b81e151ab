/*
 * Builds the backpack window and its BAG button, and fills the window from the local player's
 * inventory, equipment and surroundings. Refresh writes the texts and button states; it runs on
 * opening, at intervals from Update while open, and after a move or a take. It ends in
 * RefreshNearby, which ranks loot in nearby_ and maps rank i to button i. A tap looks up the same
 * index in the same list, so the two must not be filled separately. Opening also hides the combat
 * controls, and closing restores them under conditions.
 */
#include "hud/RuntimeBackpackPanel.h"

#include <cmath>

#include "engine/text/Format.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "hud/HudCanvasBuilder.h"
#include "player/DeathLootCrate.h"
#include "player/LootPickup.h"
#include "player/MobileInputBridge.h"

namespace Zor::Hud {
namespace {

using B = HudCanvasBuilder;
using Combat::AttachmentSlot;
using Combat::HitscanWeapon;

const engine::Color kTextColor{0.95f, 0.95f, 0.92f, 1.0f};
const engine::Color kButtonColor{0.055f, 0.11f, 0.16f, 0.96f};

/// A section text named "Text" inside the anchors from `min` to `max`, inset 8 left and right and 6 top and bottom;
/// best fit from 13 to `size`.
engine::Text* SectionText(engine::Transform* parent, const engine::Vector2& min, const engine::Vector2& max,
                          std::string_view text, int size, engine::TextAnchor alignment, bool bold) {
  engine::Text* label = B::CreateText(parent, "Text", text, size, alignment, kTextColor);
  if (bold) label->SetFontStyle(engine::FontStyle::Bold);
  B::SetBestFit(label, 13, size);
  engine::RectTransform* rect = label->rectTransform();
  rect->SetAnchorMin(min);
  rect->SetAnchorMax(max);
  rect->SetOffsetMin({8.0f, 6.0f});
  rect->SetOffsetMax({-8.0f, -6.0f});
  return label;
}

/// A button centred on `at` (anchors of its parent), `size` units, with a bold centred label.
engine::Button* PanelButton(engine::Transform* parent, std::string_view name, std::string_view label,
                            const engine::Vector2& at, const engine::Vector2& size, int labelSize, int minLabelSize) {
  engine::Button* button = B::CreateButton(parent, name, label, kButtonColor, labelSize, kTextColor);
  B::Place(button->GetComponent<engine::RectTransform>(), at, {0.5f, 0.5f}, size);
  if (auto* text = button->GetComponentInChildren<engine::Text>(true)) {
    text->SetFontStyle(engine::FontStyle::Bold);
    B::SetBestFit(text, minLabelSize, labelSize);
  }
  return button;
}

std::string_view AmmoClassName(Combat::AmmoClass value) {
  switch (value) {
    case Combat::AmmoClass::Light:
      return "Light";
    case Combat::AmmoClass::Medium:
      return "Medium";
    case Combat::AmmoClass::Heavy:
      return "Heavy";
    case Combat::AmmoClass::Shell:
      return "Shell";
    case Combat::AmmoClass::Magnum:
      return "Magnum";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers that
  // warn about unhandled enumerators can report a newly added class.
  return "Medium";
}

std::string_view FireModeName(Combat::WeaponFireMode value) {
  switch (value) {
    case Combat::WeaponFireMode::Semi:
      return "Semi";
    case Combat::WeaponFireMode::Burst:
      return "Burst";
    case Combat::WeaponFireMode::Auto:
      return "Auto";
  }
  return "Semi";
}

std::string OneDecimal(float value) { return engine::FormatPattern(value, "0.0"); }

// Text of one weapon slot. An active primary with 30 rounds loaded and 90 in reserve gives
// "PRIMARY  [ACTIVE]", then its name, then weapon and ammo class, then "30 / 90" and the fire
// mode. A missing weapon, or one without a config, ends early as "EMPTY", before the config is
// dereferenced.
std::string WeaponText(std::string_view slotName, const HitscanWeapon* weapon, bool active, int reserve) {
  std::string text(slotName);
  if (!weapon || !weapon->Config()) return text + "\nEMPTY";
  if (active) text += "  [ACTIVE]";
  const Combat::WeaponConfig& config = *weapon->Config();
  text += "\n" + config.displayName + "\n";
  text += std::string(Combat::WeaponClassName(config.weaponClass)) + "  " + std::string(AmmoClassName(config.ammoClass));
  text += "\n" + std::to_string(weapon->AmmoInMagazine()) + " / " + std::to_string(reserve) + "  ";
  text += FireModeName(weapon->FireMode());
  return text;
}

std::string AttachmentsText(const HitscanWeapon* weapon) {
  if (!weapon) return "ATTACHMENTS\n--";
  struct Line {
    AttachmentSlot slot;
    const char* label;
  };
  // Same order as AttachmentSlotForIndex and the move button labels. Each slot gets its line even
  // when empty, so the lines keep their places.
  static constexpr Line kLines[] = {{AttachmentSlot::Optic, "Optic"},
                                    {AttachmentSlot::Muzzle, "Muzzle"},
                                    {AttachmentSlot::Grip, "Grip"},
                                    {AttachmentSlot::Magazine, "Mag"}};
  std::string text = "ATTACHMENTS  [ACTIVE]";
  for (const Line& line : kLines) {
    text += "\n";
    text += line.label;
    text += "  ";
    const auto attachment = weapon->GetAttachment(line.slot);
    if (!attachment) {
      text += "--";
    } else {
      // An attachment without a usable display name is listed by its id rather than as an empty
      // entry.
      text += engine::IsBlank(attachment->displayName) ? attachment->attachmentId : attachment->displayName;
    }
  }
  return text;
}

}  // namespace

void RuntimeBackpackPanel::Install() { B::InstallOnce<RuntimeBackpackPanel>(kObjectName); }

// Ties a move button's index to its slot, both when the click is wired and when Refresh decides
// whether the button can be pressed. Every index other than 0, 1 and 2 means Magazine, so callers
// keep to 0 to 3. A change of order here has to be made in kMoveLabels too.
AttachmentSlot RuntimeBackpackPanel::AttachmentSlotForIndex(int index) {
  switch (index) {
    case 0:
      return AttachmentSlot::Optic;
    case 1:
      return AttachmentSlot::Muzzle;
    case 2:
      return AttachmentSlot::Grip;
    default:
      return AttachmentSlot::Magazine;
  }
}

void RuntimeBackpackPanel::Awake() {
  nearby_.Clear();
  B::EnsureEventSystem();
  BuildWidgets();
  ResolveSources();
  // Has to follow BuildWidgets: it hides the panel just built and leaves the BAG button showing.
  Close();
}

void RuntimeBackpackPanel::BuildWidgets() {
  // The canvas hangs below this object's transform. The click handlers added further down capture
  // this as a raw pointer, so the buttons must not outlive the panel component.
  engine::GameObject* canvas = B::CreateCanvas(kCanvasName, kSortingOrder, true, true, transform());
  canvasObject = canvas;
  engine::Transform* root = canvas->transform();

  engine::Button* bag = PanelButton(root, "BackpackButton", "BAG", {0.315f, 0.935f}, {94.0f, 54.0f}, 18, 13);
  bag->onClick.Add([this] { Toggle(); });
  openButton = bag;

  engine::Image* background = B::CreateImage(root, "BackpackPanel", {0.015f, 0.028f, 0.045f, 0.97f}, true);
  B::Stretch(background->rectTransform(), {0.18f, 0.10f}, {0.82f, 0.90f});
  panel = background->gameObject();
  engine::Transform* p = background->transform();

  const auto upperLeft = engine::TextAnchor::UpperLeft;
  SectionText(p, {0.04f, 0.90f}, {0.78f, 0.98f}, "BACKPACK / INVENTORY", 30, engine::TextAnchor::MiddleLeft, true);
  engine::Button* close = PanelButton(p, "Close", "CLOSE", {0.91f, 0.94f}, {112.0f, 52.0f}, 18, 13);
  close->onClick.Add([this] { Close(); });
  closeButton = close;
  primaryText = SectionText(p, {0.04f, 0.62f}, {0.47f, 0.88f}, "", 21, upperLeft, false);
  secondaryText = SectionText(p, {0.53f, 0.62f}, {0.96f, 0.88f}, "", 21, upperLeft, false);
  ammoText = SectionText(p, {0.04f, 0.28f}, {0.29f, 0.60f}, "", 20, upperLeft, false);
  suppliesText = SectionText(p, {0.30f, 0.28f}, {0.50f, 0.60f}, "", 20, upperLeft, false);
  equipmentText = SectionText(p, {0.52f, 0.28f}, {0.72f, 0.60f}, "", 20, upperLeft, false);
  attachmentsText = SectionText(p, {0.73f, 0.39f}, {0.96f, 0.60f}, "", 19, upperLeft, false);
  // Attachment names and ids come from data; with rich text off, a tag-like part of a name is
  // printed as written instead of being read as markup.
  attachmentsText->SetSupportRichText(false);

  static constexpr const char* kMoveLabels[kMoveButtonCount] = {"OPTIC", "MUZZLE", "GRIP", "MAG"};
  for (int i = 0; i < kMoveButtonCount; ++i) {
    // Two by two grid: 0 and 1 fill the upper row at x 0.79 and 0.91, 2 and 3 the lower row at the
    // same two positions.
    const engine::Vector2 at{i % 2 == 0 ? 0.79f : 0.91f, i < 2 ? 0.355f : 0.305f};
    engine::Button* move =
        PanelButton(p, "AttachmentMove_" + std::to_string(i), kMoveLabels[i], at, {112.0f, 38.0f}, 12, 9);
    const AttachmentSlot slot = AttachmentSlotForIndex(i);
    move->onClick.Add([this, slot] { MoveAttachment(slot); });
    attachmentMoveButtons_[static_cast<std::size_t>(i)] = move;
  }

  capacityText = SectionText(p, {0.04f, 0.22f}, {0.96f, 0.28f}, "", 20, engine::TextAnchor::MiddleCenter, true);
  SectionText(p, {0.04f, 0.165f}, {0.96f, 0.215f}, "NEARBY LOOT", 19, engine::TextAnchor::MiddleLeft, true);
  for (int i = 0; i < NearbySlotCount; ++i) {
    // Three columns at x 0.18, 0.50 and 0.82. Slot 4, for example, has 4 % 3 = 1 and is not below
    // 3, so it lands at 0.50 in the lower row, y 0.055.
    const engine::Vector2 at{0.18f + 0.32f * static_cast<float>(i % 3), i < 3 ? 0.125f : 0.055f};
    engine::Button* nearby = PanelButton(p, "Nearby_" + std::to_string(i), "--", at, {250.0f, 56.0f}, 18, 13);
    engine::Text* label = nearby->GetComponentInChildren<engine::Text>(true);
    if (label) label->SetSupportRichText(false);
    // The index is captured by value; a reference to the loop variable would dangle once the loop
    // has ended.
    nearby->onClick.Add([this, i] { TryTakeNearbySlot(i); });
    // Slots start hidden, and RefreshNearby shows those that have loot to offer.
    nearby->gameObject()->SetActive(false);
    nearbyButtons_[static_cast<std::size_t>(i)] = nearby;
    nearbyLabels_[static_cast<std::size_t>(i)] = label;
  }
}

// Looks up the local participant and what hangs on it. When there is none, the earlier references
// stay as they are. Equipment is fetched again each time and may be null, which Refresh shows as
// level 0.
void RuntimeBackpackPanel::ResolveSources() {
  BattleRoyale::MatchParticipant* local = B::FindLocalParticipant();
  if (!local) return;
  localPlayer = local;
  auto* found = local->GetComponent<Inventory::PlayerInventory>();
  // Open calls this every time and mostly finds the same inventory, which needs no new
  // subscription. If the participant has no inventory, a previous one is unbound here.
  if (found != inventory.get()) Bind(found);
  equipment = local->GetComponent<Player::PlayerEquipment>();
}

// Moves the event subscriptions from the current inventory to the next one, null meaning none.
// Removing before adding keeps a single subscription per event even if both are the same object.
// An old inventory that is already gone reads as null and needs no removal.
void RuntimeBackpackPanel::Bind(Inventory::PlayerInventory* next) {
  if (Inventory::PlayerInventory* old = inventory.get()) {
    old->InventoryChanged.Remove(this, &RuntimeBackpackPanel::OnInventoryEvent);
    old->WeaponSwitched.Remove(this, &RuntimeBackpackPanel::OnInventoryEvent);
  }
  inventory = next;
  if (next) {
    next->InventoryChanged.Add(this, &RuntimeBackpackPanel::OnInventoryEvent);
    next->WeaponSwitched.Add(this, &RuntimeBackpackPanel::OnInventoryEvent);
  }
}

// An inventory can outlive the panel; without this it would go on calling a destroyed listener.
void RuntimeBackpackPanel::OnDestroy() { Bind(nullptr); }

void RuntimeBackpackPanel::Update() {
  if (B::LeaveOutsideMatchScene(this)) return;
  const float now = engine::Time::unscaledTime();
  // Covers an inventory that was not there at Awake or has since gone. The unscaled clock keeps
  // the retry running even if game time is slowed or stopped.
  if (!inventory && now >= nextResolve_) {
    nextResolve_ = now + kResolveInterval;
    ResolveSources();
  }
  // Nearby distances change as the player walks, so an open panel is redrawn on a timer and not
  // only on inventory events.
  if (IsOpen() && now >= nextRefresh_) {
    nextRefresh_ = now + kRefreshInterval;
    Refresh();
  }
}

void RuntimeBackpackPanel::Toggle() {
  if (IsOpen()) {
    Close();
  } else {
    Open();
  }
}

// Resolves the sources first, so the panel shows the current local participant. Without a panel or
// an inventory nothing is touched, and the BAG button stays available.
void RuntimeBackpackPanel::Open() {
  ResolveSources();
  if (!panel || !inventory) return;
  B::SetShown(panel.get(), true);
  if (engine::Button* bag = openButton.get()) B::SetShown(bag->gameObject(), false);
  engine::GameObject* controls = CombatHud();
  // A second Open finds the controls already hidden and leaves the flag as the first one set it,
  // so Close can still bring them back.
  if (controls && controls->activeSelf()) {
    SetCombatHudShown(false);
    hidCombatHud_ = true;
  }
  // A control held at the moment it is hidden may never report its release, and fire, aim or
  // sprint would then stay on behind the panel. The held inputs are therefore let go here.
  if (auto bridge = Input::MobileInputBridge::Instance()) {
    bridge->SetFire(false);
    bridge->SetAim(false);
    bridge->SetSprint(false);
    bridge->SetThrow(false);
    bridge->SetLeanLeft(false);
    bridge->SetLeanRight(false);
    bridge->SetInteract(false);
  }
  // The content is drawn right below, so the timer starts one full interval ahead; otherwise the
  // next Update could draw it all a second time.
  nextRefresh_ = engine::Time::unscaledTime() + kRefreshInterval;
  Refresh();
}

void RuntimeBackpackPanel::Close() {
  B::SetShown(panel.get(), false);
  if (engine::Button* bag = openButton.get()) B::SetShown(bag->gameObject(), true);
  // The controls come back only when opening hid them: an elimination that hid them meanwhile keeps them hidden.
  if (hidCombatHud_) {
    BattleRoyale::MatchParticipant* local = localPlayer.get();
    if (local && local->IsAlive()) SetCombatHudShown(true);
  }
  // Cleared even if the player was dead and the controls stayed hidden, so that a later Close does
  // not bring them up either.
  hidCombatHud_ = false;
}

// Finds the controls' object by name and keeps a reference, searching again once that object is
// gone. The canvas test passes over other objects that carry the same name. Null when there is
// none.
engine::GameObject* RuntimeBackpackPanel::CombatHud() {
  if (combatHud_) return combatHud_.get();
  for (engine::GameObject* go : engine::GameObject::FindAll(kCombatHudName, true)) {
    if (go->GetComponent<engine::Canvas>()) {
      combatHud_ = go;
      return go;
    }
  }
  return nullptr;
}

void RuntimeBackpackPanel::SetCombatHudShown(bool shown) { B::SetShown(CombatHud(), shown); }

// The panel object's own active flag is the open state; there is no separate flag that could drift
// from it.
bool RuntimeBackpackPanel::IsOpen() const { return panel && panel->activeSelf(); }

bool RuntimeBackpackPanel::RuntimeReady() const {
  return canvasObject && panel && openButton && closeButton && primaryText && secondaryText && ammoText &&
         suppliesText && equipmentText && attachmentsText;
}

// BuildWidgets creates these texts empty, and the words looked for in ammoText are written by
// Refresh. True therefore means that a Refresh has gone through, not merely that the widgets
// exist.
bool RuntimeBackpackPanel::HasInventorySnapshot() const {
  return primaryText && secondaryText && ammoText && !engine::IsBlank(primaryText->text()) &&
         !engine::IsBlank(secondaryText->text()) && ammoText->text().find("Light") != std::string::npos &&
         ammoText->text().find("Medium") != std::string::npos;
}

// Tells whether the slots were built, not whether they show anything: hidden buttons count too.
bool RuntimeBackpackPanel::HasNearbyUi() const {
  for (int i = 0; i < NearbySlotCount; ++i) {
    if (!nearbyButtons_[static_cast<std::size_t>(i)] || !nearbyLabels_[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

std::string RuntimeBackpackPanel::FirstNearbyLabel() const {
  // A hidden slot keeps its last label, so the count from the latest RefreshNearby decides whether
  // that text still applies.
  if (nearbyVisibleCount_ <= 0 || !nearbyLabels_[0]) return {};
  return nearbyLabels_[0]->text();
}

bool RuntimeBackpackPanel::HasAttachmentControls() const {
  for (const auto& button : attachmentMoveButtons_) {
    if (!button) return false;
  }
  return true;
}

void RuntimeBackpackPanel::Refresh() {
  Inventory::PlayerInventory* inv = inventory.get();
  // RuntimeReady does not cover capacityText, so it is tested on its own before it is written.
  if (!inv || !RuntimeReady() || !capacityText) return;
  HitscanWeapon* primary = inv->PrimaryWeapon();
  HitscanWeapon* secondary = inv->SecondaryWeapon();
  HitscanWeapon* active = inv->ActiveWeapon();
  // The null test matters when no weapon is active: an empty slot would otherwise equal the null
  // active weapon and be passed on as active.
  B::WriteText(primaryText.get(), WeaponText("PRIMARY", primary, primary && primary == active, inv->PrimaryAmmo()));
  B::WriteText(secondaryText.get(),
               WeaponText("SECONDARY", secondary, secondary && secondary == active, inv->SecondaryAmmo()));
  B::WriteText(ammoText.get(), "AMMO POOLS\nLight    " + std::to_string(inv->LightAmmo()) + "\nMedium   " +
                                   std::to_string(inv->MediumAmmo()) + "\nHeavy    " +
                                   std::to_string(inv->HeavyAmmo()) + "\nShells   " +
                                   std::to_string(inv->ShellAmmo()) + "\nMagnum   " +
                                   std::to_string(inv->MagnumAmmo()));
  B::WriteText(suppliesText.get(), "SUPPLIES\nMedkits  " + std::to_string(inv->Medkits()) + "\nFrag     " +
                                       std::to_string(inv->FragGrenades()) + "\nSmoke    " +
                                       std::to_string(inv->SmokeGrenades()) + "\nFlash    " +
                                       std::to_string(inv->Flashbangs()));
  const Player::PlayerEquipment* gear = equipment.get();
  B::WriteText(equipmentText.get(),
               "EQUIPMENT\nHelmet   Lv." + std::to_string(gear ? gear->HelmetLevel() : 0) + "\nVest     Lv." +
                   std::to_string(gear ? gear->VestLevel() : 0) + "\nBackpack Lv." +
                   std::to_string(gear ? gear->BackpackLevel() : 0));
  B::WriteText(capacityText.get(),
               "WEIGHT  " + OneDecimal(inv->CurrentCarryWeight()) + " / " + OneDecimal(inv->CarryCapacity()));
  B::WriteText(attachmentsText.get(), AttachmentsText(active));
  for (int i = 0; i < kMoveButtonCount; ++i) {
    engine::Button* move = attachmentMoveButtons_[static_cast<std::size_t>(i)].get();
    if (!move) continue;
    const AttachmentSlot slot = AttachmentSlotForIndex(i);
    // A move needs two weapons that both take the slot and at least one attachment to move. A
    // sight on the primary and none on the secondary enables OPTIC; with neither fitted, or with
    // one weapon that takes no optic, it is disabled.
    const bool movable = primary && secondary && primary->SupportsAttachment(slot) &&
                         secondary->SupportsAttachment(slot) &&
                         (primary->GetAttachment(slot) || secondary->GetAttachment(slot));
    if (move->interactable() != movable) move->SetInteractable(movable);
  }
  RefreshNearby();
}

// Works in two steps: gather pickups and crates in reach into nearby_, then write the ranked
// results to the buttons. Without a local player the list stays empty, so the second step hides
// every slot.
void RuntimeBackpackPanel::RefreshNearby() {
  nearby_.Clear();
  if (BattleRoyale::MatchParticipant* local = localPlayer.get()) {
    const engine::Vector3 origin = local->transform()->position();
    // Squared distances are compared, which spares a root per object. The edge counts as in reach:
    // with a radius of 5, loot 3 and 4 units away along two axes gives 25 and is kept.
    const float maxSqr = NearbyRadius * NearbyRadius;
    for (Inventory::LootPickup* pickup : engine::FindObjectsOfType<Inventory::LootPickup>()) {
      if (!pickup->Item()) continue;
      const float d = (pickup->transform()->position() - origin).sqrMagnitude();
      if (d <= maxSqr) nearby_.Insert(pickup, d);
    }
    // Crates compete with pickups for the same slots. They are offered second, so at exactly equal
    // distance a pickup ranks ahead of a crate.
    for (Inventory::DeathLootCrate* crate : engine::FindObjectsOfType<Inventory::DeathLootCrate>()) {
      if (!crate->HasWeaponLoot()) continue;
      const float d = (crate->transform()->position() - origin).sqrMagnitude();
      if (d <= maxSqr) nearby_.Insert(crate, d);
    }
  }

  nearbyVisibleCount_ = 0;
  Inventory::PlayerInventory* inv = inventory.get();
  for (int i = 0; i < NearbySlotCount; ++i) {
    engine::Button* button = nearbyButtons_[static_cast<std::size_t>(i)].get();
    engine::Text* label = nearbyLabels_[static_cast<std::size_t>(i)].get();
    engine::Component* source = nearby_.At(i);
    const bool shown = button && label && source;
    if (button) B::SetShown(button->gameObject(), shown);
    if (!shown) continue;
    ++nearbyVisibleCount_;
    // The root is taken only for the few entries shown: a squared distance of 12.25 reads as
    // "3.5m".
    const std::string distance = "   " + OneDecimal(std::sqrt(nearby_.SqrDistanceAt(i))) + "m";
    bool enabled = false;
    if (auto* pickup = dynamic_cast<Inventory::LootPickup*>(source)) {
      B::WriteText(label, pickup->DisplayName() + distance);
      // A pickup the inventory cannot accept stays listed, so the player sees it, but its button
      // cannot be pressed.
      enabled = pickup->Item() && inv && inv->CanPickup(pickup->Item());
    } else if (auto* crate = dynamic_cast<Inventory::DeathLootCrate*>(source)) {
      B::WriteText(label, "CRATE: " + crate->NextWeaponDisplayName() + distance);
      // While a claim on the crate is pending its button is disabled, so it cannot be pressed
      // again from here in the meantime.
      enabled = !crate->ClaimPending() && crate->HasWeaponLoot();
    } else {
      B::WriteText(label, "LOOT");
    }
    if (button->interactable() != enabled) button->SetInteractable(enabled);
  }
}

// Works in either direction, as the inventory decides which weapon gives and which receives. On
// success the panel is redrawn at once instead of waiting for the timer; on failure nothing is
// redrawn and false is returned.
bool RuntimeBackpackPanel::MoveAttachment(AttachmentSlot slot) {
  Inventory::PlayerInventory* inv = inventory.get();
  if (!inv || !inv->TryToggleAttachmentBetweenWeapons(slot)) return false;
  Refresh();
  return true;
}

// The index refers to the ranking of the last RefreshNearby, the one the player sees, not to a
// fresh search. If that object has gone since, At returns null, both casts fail and the result is
// false.
bool RuntimeBackpackPanel::TryTakeNearbySlot(int index) {
  BattleRoyale::MatchParticipant* local = localPlayer.get();
  if (index < 0 || index >= NearbySlotCount || !local) return false;
  engine::Component* source = nearby_.At(index);
  bool taken = false;
  if (auto* pickup = dynamic_cast<Inventory::LootPickup*>(source)) {
    taken = pickup->TryGiveTo(local);
  } else if (auto* crate = dynamic_cast<Inventory::DeathLootCrate*>(source)) {
    taken = crate->TryTakeNextWeapon(local);
  }
  // Runs after a failed take as well, so an entry that has vanished or can no longer be taken is
  // updated right away.
  Refresh();
  return taken;
}

}  // namespace Zor::Hud
