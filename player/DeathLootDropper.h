#pragma once
// DeathLootDropper: on a player or bot template as authored content. When the vitals on its object report the death,
// it drains the inventory into a snapshot and, unless the snapshot is empty, places a death crate holding it, once
// per component. The crate id names the eliminated participant, so every client of the match derives the same id.
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "player/PlayerVitals.h"

namespace Zor::Inventory {

class PlayerInventory;

class DeathLootDropper : public engine::Behaviour {
  ZOR_COMPONENT(DeathLootDropper)
  ZOR_REQUIRE(Player::PlayerVitals)
 public:
  /// True once this component acted on a death.
  bool Dropped() const { return dropped; }
  /// The match key, ":", then the player id of the NetworkPlayerIdentity on this object or its parents when it is
  /// not blank, else this object's name, ":" and its instance id.
  std::string CrateId() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Authored values.
  engine::Ref<PlayerInventory> inventory;  ///< else the one on the same object
  engine::TemplateRef crateTemplate;       ///< carries a DeathLootCrate
  engine::Ref<engine::Transform> dropPoint;

  ZOR_FIELDS(inventory, crateTemplate, dropPoint)

 private:
  void HandleDied();

  engine::Ref<Player::PlayerVitals> vitals;
  bool dropped = false;
};

}  // namespace Zor::Inventory
