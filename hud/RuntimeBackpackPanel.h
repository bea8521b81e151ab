#pragma once
// RuntimeBackpackPanel: the match's full-screen inventory, opened from the small "BAG" button near the top of the
// screen: both weapon slots with their ammunition, the five ammunition pools, supplies, armour levels, carry weight,
// the attachments of the active weapon with buttons that move one between the two weapons, and up to six loot
// pickups and death crates within 3.2 m as buttons that take the item. While it is open the touch controls canvas
// "MobileCombatHUD" is hidden and every held combat input released; CLOSE shows that canvas again only when opening
// hid it and the local player still lives. The texts follow every inventory change, open or not; while open the
// panel refreshes every 0.2 s of unscaled time. Numbers are written with a decimal point. Lives on its own object
// "QAM_RuntimeBackpack" with its canvas "QAM_BackpackCanvas" (sort order 112) as a child; destroys its own object
// once the active scene is not "Match". Logs nothing. Main thread only.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "hud/NearestList.h"
#include "match/MatchParticipant.h"
#include "player/AttachmentSlot.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerInventory.h"

namespace Zor::Hud {

class RuntimeBackpackPanel : public engine::Behaviour {
  ZOR_COMPONENT(RuntimeBackpackPanel)
 public:
  static constexpr std::string_view kObjectName = "QAM_RuntimeBackpack";
  static constexpr std::string_view kCanvasName = "QAM_BackpackCanvas";
  static constexpr std::string_view kCombatHudName = "MobileCombatHUD";
  static constexpr int kSortingOrder = 112;
  static constexpr int NearbySlotCount = 6;
  static constexpr float NearbyRadius = 3.2f;
  static constexpr int kMoveButtonCount = 4;
  static constexpr float kResolveInterval = 0.35f;
  static constexpr float kRefreshInterval = 0.2f;

  /// Start-up hook: in the scene "Match" (ignoring case) without a panel, creates its object with one.
  static void Install();
  /// Move-button index to slot: 0 Optic, 1 Muzzle, 2 Grip, every other Magazine.
  static Combat::AttachmentSlot AttachmentSlotForIndex(int index);

  /// Opens a closed panel, closes an open one (the "BAG" button).
  void Toggle();
  /// Resolves the sources; with the panel and an inventory: shows the panel, hides BAG and the touch controls,
  /// releases the held combat inputs and refreshes.
  void Open();
  /// Hides the panel and shows BAG; the touch controls come back when Open hid them and the local player lives.
  void Close();
  /// Rewrites every text and the nearby buttons (nothing while a widget or the inventory is missing).
  void Refresh();
  /// Swaps the slot's attachment between the two weapons; a success refreshes.
  bool MoveAttachment(Combat::AttachmentSlot slot);
  /// Takes the item of nearby slot `index` (0 to 5) for the local player; refreshes in every case but a bad index.
  bool TryTakeNearbySlot(int index);

  bool IsOpen() const;
  /// Canvas, panel, both buttons and the six section texts exist.
  bool RuntimeReady() const;
  /// Both weapon texts are not blank and the ammunition text names Light and Medium.
  bool HasInventorySnapshot() const;
  bool HasNearbyUi() const;
  /// The first nearby label when one is shown, else empty.
  std::string FirstNearbyLabel() const;
  bool HasAttachmentControls() const;
  int NearbyVisibleCount() const { return nearbyVisibleCount_; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<Player::PlayerEquipment> equipment;
  engine::Ref<BattleRoyale::MatchParticipant> localPlayer;
  engine::Ref<engine::GameObject> canvasObject;
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> primaryText;
  engine::Ref<engine::Text> secondaryText;
  engine::Ref<engine::Text> ammoText;
  engine::Ref<engine::Text> suppliesText;
  engine::Ref<engine::Text> equipmentText;
  engine::Ref<engine::Text> attachmentsText;
  engine::Ref<engine::Text> capacityText;
  engine::Ref<engine::Button> openButton;
  engine::Ref<engine::Button> closeButton;

  ZOR_FIELDS(inventory, equipment, localPlayer, canvasObject, panel, primaryText, secondaryText, ammoText,
             suppliesText, equipmentText, attachmentsText, capacityText, openButton, closeButton)

 private:
  void BuildWidgets();
  void ResolveSources();
  void Bind(Inventory::PlayerInventory* next);
  void OnInventoryEvent() { Refresh(); }
  void RefreshNearby();
  void SetCombatHudShown(bool shown);
  engine::GameObject* CombatHud();

  std::array<engine::Ref<engine::Button>, NearbySlotCount> nearbyButtons_{};
  std::array<engine::Ref<engine::Text>, NearbySlotCount> nearbyLabels_{};
  std::array<engine::Ref<engine::Button>, kMoveButtonCount> attachmentMoveButtons_{};
  NearestList<engine::Component, NearbySlotCount> nearby_;
  int nearbyVisibleCount_ = 0;
  engine::Ref<engine::GameObject> combatHud_;
  bool hidCombatHud_ = false;
  float nextResolve_ = 0.0f;
  float nextRefresh_ = 0.0f;
};

}  // namespace Zor::Hud
