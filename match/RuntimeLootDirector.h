#pragma once
// RuntimeLootDirector: the island's free loot. On its first frame it builds the world-loot item catalogue in code and
// scatters up to targetLootCount wooden military crates on rings about the world origin, each grounded by a ray
// cast, holding one seeded item and carrying a loot pickup whose loot id every client of the match derives alike
// from the match key. Its static SpawnDynamicWeaponPickup places a crate for any item and loot id (airdrops and
// dropped weapons use it). At most one per object. Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/math/Vector3.h"
#include "player/AttachmentSlot.h"
#include "player/InventoryItem.h"
#include "player/WeaponConfig.h"

namespace Zor::Inventory {
class LootPickup;
}

namespace Zor::BattleRoyale {

class SeededRandom;

class RuntimeLootDirector : public engine::Behaviour {
  ZOR_COMPONENT(RuntimeLootDirector)
  ZOR_DISALLOW_MULTIPLE()
 public:
  using Item = std::shared_ptr<Inventory::InventoryItem>;

  /// Resource path of the crate template.
  static constexpr std::string_view CrateResource =
      "Models/QAM/External3D/Environment/wooden_military_crate/wooden_military_crate_1k";
  /// Logged when the crate template is missing.
  static constexpr std::string_view kMissingCrateError =
      "ZOR Loot: authored military crate resource is missing: "
      "Models/QAM/External3D/Environment/wooden_military_crate/wooden_military_crate_1k";
  /// Name of the parent of every spawned crate.
  static constexpr std::string_view LootRootName = "RuntimeBattleRoyaleLoot";
  /// Height of the candidate points the ground rays start from, and their length.
  static constexpr float kCandidateHeight = 280.0f;
  static constexpr float kGroundRayLength = 600.0f;
  /// A crate stands this far above the ground point.
  static constexpr float kGroundOffset = 0.16f;

  /// Crates placed.
  int SpawnedCount() const { return spawnedCount_; }
  /// Builds the 28 item definitions once.
  void EnsureDefinitions();
  /// Spawns the crates (see the .cpp); runs at most once per director.
  void SpawnAll();
  /// The catalogue item whose band is the first to exceed `draw` (a unit draw); the flashbang for the rest.
  Item SelectItem(double draw) const;
  /// The catalogue in band order with each item's exclusive upper bound.
  std::vector<std::pair<Item, double>> Catalogue() const;
  /// The candidate point of roll `i` before grounding; draws two units from `rng`.
  engine::Vector3 CandidatePosition(int i, SeededRandom& rng) const;
  /// The nearest hit below `candidate` whose object name holds none of "water", "ocean" and "sea" (ignoring case),
  /// raised by 0.16 m.
  static bool TryGround(const engine::Vector3& candidate, engine::Vector3& grounded);

  /// Places a crate pickup for `item` under `lootId` at `position` (raised 0.16 m, yaw 25 degrees, never automatic);
  /// none without item, with a blank id, or without the crate template (logged).
  static Inventory::LootPickup* SpawnDynamicWeaponPickup(const Item& item, std::string_view lootId,
                                                         const engine::Vector3& position);
  /// Scales the object so that the largest side of its renderers' joint bounds becomes 1.05 m (factor 0.15 to 3.5).
  static void FitCrate(engine::GameObject* crate);

  // Item constructors (every item a new run-time data asset).
  static Item CreateAmmoItem(std::string_view id, std::string_view display, Combat::AmmoClass ammoClass, int amount);
  static Item CreateItem(std::string_view id, std::string_view display, Inventory::InventoryItemType type);
  /// Level clamped to 1..3.
  static Item CreateEquipment(std::string_view id, std::string_view display, Inventory::InventoryItemType type,
                              int level);
  static Item CreateWeaponItem(std::string_view id, std::string_view display,
                               std::shared_ptr<Combat::WeaponConfig> config, int reserve);
  /// itemId "attachment_" + attachmentId.
  static Item CreateAttachmentItem(std::string_view attachmentId, std::string_view display, Combat::AttachmentSlot slot,
                                   float vertical, float horizontal, float spread, float reload, int extraMag,
                                   float fovOffset);
  static Item CreateThrowable(std::string_view id, std::string_view display, Combat::ThrowableKind kind);

  void Start() override;

  // Authored values.
  int targetLootCount = 64;  ///< rolls; editor range 16 to 128
  float mapRadius = 145.0f;  ///< outer limit of the rings in metres; editor minimum 30
  float spawnChance = 0.9f;  ///< editor range 0.1 to 1
  int worldSeed = 31991;
  engine::Ref<engine::Transform> lootRoot;
  engine::TemplateRef crateTemplate;

  // The catalogue.
  Item ammoMediumItem, ammoLightItem, ammoHeavyItem, armorPlateItem, medkitItem;
  Item helmet1, helmet2, helmet3, vest1, vest2, vest3, backpack1, backpack2, backpack3;
  Item weaponAssaultItem, weaponSmgItem, weaponMarksmanItem, weaponHeavyItem;
  Item opticReflexItem, optic2xItem, optic4xItem, optic6xItem, compensatorItem, gripItem, extendedMagazineItem;
  Item fragGrenadeItem, smokeGrenadeItem, flashbangItem;

  ZOR_FIELDS(targetLootCount, mapRadius, spawnChance, worldSeed, lootRoot, crateTemplate)

 private:
  /// Instantiates a crate, names and fits it, makes its collider a trigger and configures its pickup.
  static Inventory::LootPickup* PlaceCrate(const engine::TemplateRef& crate, const Item& item, std::string_view lootId,
                                           const engine::Vector3& position, const engine::Quaternion& rotation,
                                           engine::Transform* parent, std::string name, bool automatic);

  int spawnedCount_ = 0;
  bool spawnRan_ = false;
};

}  // namespace Zor::BattleRoyale
