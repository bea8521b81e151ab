/*
 * Scans for loot round the local player and shows the result as tappable rows. Awake builds the
 * panel once; after that RefreshNow fills nearby_ from a physics query, ApplyRows copies it into
 * the fixed rows, and RefreshLabels writes the words. Update repeats the scan on a timer, and a
 * successful take repeats it at once. Taps read the pickup held in the row, whereas the lookups by
 * loot id search nearby_, so both answer from the last scan and not from the world as it is now.
 */
#include "hud/NearbyLootPanelRuntime.h"

#include <span>

#include "engine/physics/Physics.h"
#include "engine/text/Text.h"
#include "hud/HudCanvasBuilder.h"
#include "localization/ZorLocalizationRuntime.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {
namespace {

using B = HudCanvasBuilder;
using Inventory::InventoryItemType;
using Localization::ZorLocalizationRuntime;

const engine::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

/// The kind word of an item type, in English or (right to left) Arabic.
std::string_view KindWord(InventoryItemType type, bool rtl) {
  switch (type) {
    case InventoryItemType::Weapon:
      return rtl ? "\u0633\u0644\u0627\u062D" : "WEAPON";
    case InventoryItemType::Ammo:
      return rtl ? "\u0630\u062E\u064A\u0631\u0629" : "AMMO";
    case InventoryItemType::Medkit:
      return rtl ? "\u0639\u0644\u0627\u062C" : "HEAL";
    case InventoryItemType::Attachment:
      return rtl ? "\u0625\u0636\u0627\u0641\u0629" : "ATTACH";
    case InventoryItemType::Throwable:
      return rtl ? "\u0642\u0646\u0628\u0644\u0629" : "THROW";
    // These four share the generic word below. Without a default label, a compiler's switch
    // warning can point out an item type added later.
    case InventoryItemType::Armor:
    case InventoryItemType::Helmet:
    case InventoryItemType::Vest:
    case InventoryItemType::Backpack:
      break;
  }
  return rtl ? "\u063A\u0631\u0636" : "ITEM";
}

/// A panel text: white, never a tap target, best fit from 14 to `size`; names from loot are shown as written.
engine::Text* MakeText(engine::Transform* parent, std::string_view name, int size, engine::FontStyle style) {
  engine::Text* text = B::CreateText(parent, name, "", size, engine::TextAnchor::MiddleLeft, kWhite);
  text->SetFontStyle(style);
  text->SetSupportRichText(false);
  B::SetBestFit(text, 14, size);
  return text;
}

}  // namespace

void NearbyLootPanelRuntime::Install() { B::InstallOnce<NearbyLootPanelRuntime>(kObjectName); }

std::string NearbyLootPanelRuntime::LabelFor(const Inventory::InventoryItem* item) {
  if (!item) return {};
  std::string label(KindWord(item->type, ZorLocalizationRuntime::IsRtl()));
  label += "  \u00B7  ";
  label += item->displayName;
  if (item->type == InventoryItemType::Ammo && item->ammoAmount > 0) label += "  x" + std::to_string(item->ammoAmount);
  return label;
}

// The panel has to exist before the first refresh, because that refresh writes into the title and
// rows made by BuildPanel.
void NearbyLootPanelRuntime::Awake() {
  nearby_.Clear();
  BuildPanel();
  ResolvePlayer();
  RefreshNow();
}

void NearbyLootPanelRuntime::BuildPanel() {
  // Parenting the canvas to this object makes it go when the object is destroyed.
  engine::GameObject* canvas = B::CreateCanvas(kCanvasName, kSortingOrder, true, true, transform());
  engine::Image* panel = B::CreateImage(canvas->transform(), "NearbyPanel", {0.035f, 0.045f, 0.055f, 0.78f}, false);
  B::Place(panel->rectTransform(), {1.0f, 0.5f}, {1.0f, 0.5f}, {390.0f, 310.0f}, {-32.0f, 25.0f});
  panelRoot = panel->gameObject();

  // The title's centre line 46 units below the panel's top edge, across the panel's whole width.
  engine::Text* heading = MakeText(panel->transform(), "NearbyTitle", 24, engine::FontStyle::Bold);
  engine::RectTransform* headingRect = heading->rectTransform();
  headingRect->SetAnchorMin({0.0f, 1.0f});
  headingRect->SetAnchorMax({1.0f, 1.0f});
  headingRect->SetPivot({0.5f, 0.5f});
  headingRect->SetSizeDelta({0.0f, 40.0f});
  headingRect->SetAnchoredPosition({0.0f, -46.0f});
  title = heading;

  for (int i = 0; i < MaxRows; ++i) {
    engine::Image* image = B::CreateImage(panel->transform(), "NearbyRow_" + std::to_string(i),
                                          {0.10f, 0.12f, 0.14f, 0.92f}, true);
    auto button = image->gameObject()->AddComponent<engine::Button>();
    button->SetTargetGraphic(image);
    engine::RectTransform* rect = image->rectTransform();
    // Anchored along the panel's top edge and stretched across it; the size delta of -24 makes the
    // row 24 units narrower than the panel, 12 on each side.
    rect->SetAnchorMin({0.0f, 1.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetPivot({0.5f, 1.0f});
    rect->SetSizeDelta({-24.0f, 46.0f});
    // The pivot is the row's top edge, so the tops lie 52, 101, 150, 199 and 248 units below the
    // panel's top. A pitch of 49 with a height of 46 leaves gaps of 3, and the last row ends at
    // 294.
    rect->SetAnchoredPosition({0.0f, -(52.0f + 49.0f * static_cast<float>(i))});
    engine::Text* label = MakeText(image->transform(), "Label", 20, engine::FontStyle::Normal);
    engine::RectTransform* labelRect = label->rectTransform();
    labelRect->SetAnchorMin({0.0f, 0.0f});
    labelRect->SetAnchorMax({1.0f, 1.0f});
    labelRect->SetOffsetMin({14.0f, 0.0f});
    labelRect->SetOffsetMax({-10.0f, 0.0f});
    // Captures i by value, so each button keeps its own slot. TakeRow looks up the pickup when
    // tapped, so the listener stays valid while the list changes under it.
    button->onClick.Add([this, i] { TakeRow(i); });
    Row& row = rows_[static_cast<std::size_t>(i)];
    row.Button = button.get();
    row.Label = label;
  }
}

void NearbyLootPanelRuntime::OnEnable() {
  // Removing first keeps a single subscription even if this runs again without an OnDisable
  // between.
  ZorLocalizationRuntime::LanguageChanged().Remove(this, &NearbyLootPanelRuntime::OnLanguageChanged);
  ZorLocalizationRuntime::LanguageChanged().Add(this, &NearbyLootPanelRuntime::OnLanguageChanged);
}

void NearbyLootPanelRuntime::OnDisable() {
  // Without this the event would go on calling a panel that is disabled or being destroyed.
  ZorLocalizationRuntime::LanguageChanged().Remove(this, &NearbyLootPanelRuntime::OnLanguageChanged);
}

void NearbyLootPanelRuntime::Update() {
  // Nothing may follow once the panel is leaving, so no scan is made in another scene.
  if (B::LeaveOutsideMatchScene(this)) return;
  // Unscaled time keeps the scans going when the game's time scale is 0. The next one is due a
  // full interval after this frame, so a slow frame causes no burst of catch-up scans.
  const float now = engine::Time::unscaledTime();
  if (now < nextRefresh_) return;
  nextRefresh_ = now + kRefreshInterval;
  RefreshNow();
}

void NearbyLootPanelRuntime::ResolvePlayer() {
  // Both are cleared first, so a failed search leaves no reference to an earlier player. While
  // either is missing, RefreshNow searches again on its next call.
  localPlayer = nullptr;
  inventory = nullptr;
  BattleRoyale::MatchParticipant* local = B::FindLocalParticipant();
  if (!local) return;
  localPlayer = local->transform();
  inventory = local->GetComponent<Inventory::PlayerInventory>();
}

void NearbyLootPanelRuntime::RefreshNow() {
  if (!localPlayer || !inventory) ResolvePlayer();
  // Cleared even without a player, so the list empties and ApplyRows hides the panel.
  nearby_.Clear();
  engine::Transform* player = localPlayer.get();
  if (player && inventory) {
    const engine::Vector3 origin = player->position();
    // The query takes all layers and triggers; the loop below picks out loot by component instead
    // of by layer.
    const int found = engine::Physics::OverlapSphereNonAlloc(origin, ScanRadius(), std::span(overlap_),
                                                             engine::LayerMask::Everything(),
                                                             engine::QueryTriggerInteraction::Collide);
    for (int c = 0; c < found; ++c) {
      engine::Collider* collider = overlap_[static_cast<std::size_t>(c)];
      if (!collider) continue;
      // The search goes up the hierarchy because a collider may sit on a child of the pickup's
      // object.
      auto* pickup = collider->GetComponentInParent<Inventory::LootPickup>();
      if (!pickup || !pickup->Item()) continue;
      if (nearby_.Contains(pickup)) continue;
      // Squared distances sort like distances without a square root: 1.5 m gives 2.25 and 2 m
      // gives 4. The distance is to the pickup's own position, not to the collider that was hit.
      nearby_.Insert(pickup, (pickup->transform()->position() - origin).sqrMagnitude());
    }
    // These are raw pointers, so none is kept past the scan, after which its collider may be
    // destroyed.
    overlap_.fill(nullptr);
  }
  ApplyRows();
}

void NearbyLootPanelRuntime::ApplyRows() {
  B::SetShown(panelRoot.get(), nearby_.Count() > 0);
  for (int i = 0; i < MaxRows; ++i) {
    Row& row = rows_[static_cast<std::size_t>(i)];
    Inventory::LootPickup* pickup = nearby_.At(i);
    if (engine::Button* button = row.Button.get()) B::SetShown(button->gameObject(), pickup != nullptr);
    // Assigned for empty slots too, so a hidden row cannot keep offering an earlier pickup.
    // RefreshLabels reads this field and must therefore run after the loop.
    row.Pickup = pickup;
  }
  RefreshLabels();
}

void NearbyLootPanelRuntime::RefreshLabels() {
  const bool rtl = ZorLocalizationRuntime::IsRtl();
  B::WriteText(title.get(), rtl ? "\u0627\u0644\u0639\u0646\u0627\u0635\u0631 \u0627\u0644\u0642\u0631\u064A\u0628\u0629"
                                : "NEARBY");
  for (Row& row : rows_) {
    Inventory::LootPickup* pickup = row.Pickup.get();
    if (pickup) B::WriteText(row.Label.get(), LabelFor(pickup->Item().get()));
  }
}

void NearbyLootPanelRuntime::OnLanguageChanged(Localization::ZorLanguage) { RefreshLabels(); }

void NearbyLootPanelRuntime::TakeRow(int index) {
  if (index < 0 || index >= MaxRows || !inventory) return;
  Inventory::LootPickup* pickup = rows_[static_cast<std::size_t>(index)].Pickup.get();
  // A refused give leaves the rows alone until the next scan.
  if (pickup && pickup->TryGiveTo(inventory.get())) RefreshNow();
}

bool NearbyLootPanelRuntime::TryTakeLoot(std::string_view lootId) {
  if (!inventory || engine::IsBlank(lootId)) return false;
  for (int i = 0; i < nearby_.Count(); ++i) {
    Inventory::LootPickup* pickup = nearby_.At(i);
    if (!pickup || pickup->LootId() != lootId) continue;
    // The first match decides: if it refuses, no later pickup with the same id is tried.
    if (!pickup->TryGiveTo(inventory.get())) return false;
    // This rebuilds nearby_, the list being walked, so the loop must end here.
    RefreshNow();
    return true;
  }
  return false;
}

bool NearbyLootPanelRuntime::ContainsLoot(std::string_view lootId) const {
  if (engine::IsBlank(lootId)) return false;
  for (int i = 0; i < nearby_.Count(); ++i) {
    const Inventory::LootPickup* pickup = nearby_.At(i);
    if (pickup && pickup->LootId() == lootId) return true;
  }
  return false;
}

}  // namespace Zor::Hud
