#pragma once
// NearbyLootPanelRuntime: a compact list at the right edge of the match screen of the loot pickups within 3.4 m of
// the local player, at most five, nearest first, each a tappable row ("AMMO  ·  Medium Ammo  x30") that takes the
// item through the pickup's own give operation (online a loot claim, offline straight into the inventory). Hidden
// while nothing is in range. Scans every 0.22 s of unscaled time through a fixed 40-collider proximity query
// (triggers included; colliders beyond the 40th are not seen); a pickup owning several colliders is listed once, one
// without an item never. Relabels at once when the interface language changes (Arabic words while it reads right to
// left; the panel sets its words itself rather than through the translation function). Lives on its own object
// "QAM_NearbyLootPanelRuntime" with its canvas "QAM_NearbyLootCanvas" (sort order 101) as a child; destroys its own
// object once the active scene is not "Match". Logs nothing. Main thread only.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "hud/NearestList.h"
#include "localization/ZorLanguage.h"
#include "player/InventoryItem.h"
#include "player/LootPickup.h"
#include "player/PlayerInventory.h"

namespace Zor::Hud {

class NearbyLootPanelRuntime : public engine::Behaviour {
  ZOR_COMPONENT(NearbyLootPanelRuntime)
 public:
  static constexpr std::string_view kObjectName = "QAM_NearbyLootPanelRuntime";
  static constexpr std::string_view kCanvasName = "QAM_NearbyLootCanvas";
  /// Above the touch controls (100), whose look area covers the right of the screen and would take the rows' taps.
  static constexpr int kSortingOrder = 101;
  static constexpr int MaxRows = 5;
  /// Size of the proximity query's result buffer.
  static constexpr int kOverlapCapacity = 40;
  static constexpr float kRefreshInterval = 0.22f;

  /// One row: its button, its label and the pickup it offers (or none).
  struct Row {
    engine::Ref<engine::Button> Button;
    engine::Ref<engine::Text> Label;
    engine::Ref<Inventory::LootPickup> Pickup;
  };

  /// Start-up hook: in the scene "Match" (ignoring case) without a panel, creates its object with one.
  static void Install();
  /// The row text of an item: its kind word, "  ·  ", its display name and, for ammunition above 0, "  x" and the
  /// amount; empty for none.
  static std::string LabelFor(const Inventory::InventoryItem* item);

  /// Rescans and redraws at once.
  void RefreshNow();
  /// The tap on row `index` (0 to 4): gives its pickup to the inventory; a success rescans at once.
  void TakeRow(int index);
  /// Takes the first listed pickup whose loot id equals `lootId` (ordinal) and rescans; false without inventory, for
  /// a blank id, an id not listed or a refused give.
  bool TryTakeLoot(std::string_view lootId);
  /// True when a listed pickup has that loot id (ordinal); false for a blank id.
  bool ContainsLoot(std::string_view lootId) const;

  /// Metres round the player that are scanned.
  static constexpr float ScanRadius() { return 3.4f; }
  /// Filled slots after the last scan, 0 to 5.
  int VisibleNearbyCount() const { return nearby_.Count(); }
  /// Both the panel and its title exist.
  bool HasUi() const { return panelRoot && title; }
  const Row& RowAt(int index) const { return rows_[static_cast<std::size_t>(index)]; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  engine::Ref<engine::Transform> localPlayer;
  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<engine::GameObject> panelRoot;
  engine::Ref<engine::Text> title;

  ZOR_FIELDS(localPlayer, inventory, panelRoot, title)

 private:
  void BuildPanel();
  void ResolvePlayer();
  void ApplyRows();
  void RefreshLabels();
  void OnLanguageChanged(Localization::ZorLanguage language);

  std::array<engine::Collider*, kOverlapCapacity> overlap_{};
  NearestList<Inventory::LootPickup, MaxRows> nearby_;
  std::array<Row, MaxRows> rows_{};
  float nextRefresh_ = 0.0f;
};

}  // namespace Zor::Hud
