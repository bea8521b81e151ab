/*
 * Runs a supply drop from creation to loot. Awake attaches the models and a collider, OnEnable
 * raycasts for a resting height, and Update lowers the object until it reaches that height and
 * hands over to Land. Configure repeats the setup with the drop's index and can go straight to
 * Land. The flags landed and lootSpawned let the landing and the loot happen once, so repeated
 * calls to Configure are harmless after touchdown. The landing height must be resolved before Land
 * runs, because Land moves the object to it.
 */
#include "match/AirdropDropRuntime.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "match/MatchSceneAssembler.h"
#include "match/MatchSeeding.h"
#include "match/RuntimeLootDirector.h"
#include "player/InventoryItem.h"
#include "player/SmokeCloudRuntime.h"
#include "player/WeaponAttachmentDefinition.h"

namespace Zor::BattleRoyale {

using Inventory::InventoryItem;
using Inventory::InventoryItemType;

namespace {
/// Instantiates a model resource as a child of `parent` with the given name and local placement; null when missing.
engine::GameObject* AddModel(engine::Transform* parent, std::string_view path, std::string_view name,
                             const engine::Vector3& localPosition, float scale) {
  const engine::TemplateRef model = engine::Resources::LoadTemplate(path);
  if (!model) return nullptr;
  engine::GameObject* go = engine::Instantiate(model, parent);
  if (!go) return nullptr;
  // Renaming the instance lets EnsureVisuals find it again with Find, whatever name the template
  // carries.
  go->SetName(std::string(name));
  go->transform()->SetLocalPositionAndRotation(localPosition, engine::Quaternion::identity());
  go->transform()->SetLocalScale(engine::Vector3::one() * scale);
  return go;
}

/// True for `candidate` being `root` or below it.
bool IsSelfOrChild(const engine::Transform* candidate, const engine::Transform* root) {
  for (const engine::Transform* t = candidate; t; t = t->parent()) {
    if (t == root) return true;
  }
  return false;
}
}  // namespace

void AirdropDropRuntime::Awake() { EnsureVisuals(); }

void AirdropDropRuntime::OnEnable() { ResolveLanding(); }

void AirdropDropRuntime::Configure(int index, bool instantLanded) {
  dropIndex = std::max(0, index);
  EnsureVisuals();
  // Must come before Land, which places the crate at landingY. The ray starts from the current
  // position, so the object has to be moved to its drop point before this call.
  ResolveLanding();
  if (instantLanded) Land();
}

// Safe to call repeatedly: a held reference is kept, then a child with the expected name is
// adopted, and a model is instantiated as the last resort. A missing model leaves the reference
// null, so the drop works without it and the next call tries again.
void AirdropDropRuntime::EnsureVisuals() {
  engine::Transform* self = transform();
  if (!crateVisual) {
    if (engine::Transform* existing = self->Find(CrateVisualName)) crateVisual = existing->gameObject();
  }
  if (!crateVisual) {
    crateVisual = AddModel(self, CrateModelResource, CrateVisualName, engine::Vector3::zero(), 1.15f);
  }
  if (!parachuteVisual) {
    if (engine::Transform* existing = self->Find(ParachuteVisualName)) parachuteVisual = existing->gameObject();
  }
  if (!parachuteVisual) {
    parachuteVisual = AddModel(self, ParachuteResource, ParachuteVisualName, {0.0f, 4.2f, 0.0f}, 0.75f);
  }
  // A collider of whatever kind already on the object is kept. The default box spans local y 0 to
  // 1.1, since its centre is at 0.55 and its height is 1.1.
  if (!GetComponent<engine::Collider>()) {
    if (auto box = gameObject()->AddComponent<engine::BoxCollider>()) {
      box->SetCenter({0.0f, 0.55f, 0.0f});
      box->SetSize({2.1f, 1.1f, 1.45f});
    }
  }
}

void AirdropDropRuntime::ResolveLanding() {
  landingResolved = true;
  // Fallback when no hit qualifies: the crate rests as if the ground were at y = 0.
  landingY = groundClearance;
  // Starting 2 m above the object lets the ray still meet a surface level with it or slightly
  // higher.
  const engine::Vector3 origin = transform()->position() + engine::Vector3::up() * 2.0f;
  const auto hits =
      engine::Physics::RaycastAll(origin, engine::Vector3::down(), 600.0f, engine::LayerMask::Everything(),
                                  engine::QueryTriggerInteraction::Ignore);
  for (const engine::RaycastHit& hit : hits) {
    // A normal.y below 0.45 means a slope steeper than about 63 degrees. A 70 degree roof has
    // about 0.34 and is passed over in favour of another hit.
    if (!hit.collider || hit.normal.y < 0.45f) continue;
    // The ray starts above the drop and passes through it, so without this test the crate could
    // choose its own collider as ground.
    if (IsSelfOrChild(hit.collider->transform(), transform())) continue;
    landingY = hit.point.y + groundClearance;
    return;
  }
}

void AirdropDropRuntime::Update() {
  if (!landingResolved) ResolveLanding();
  if (landed) return;
  engine::Transform* self = transform();
  engine::Vector3 position = self->position();
  const float newY = position.y - engine::Time::deltaTime() * std::max(4.0f, descentSpeed);
  // Testing the next height rather than the current one prevents sinking below the surface. At 16
  // m/s and a 0.1 s frame the step is 1.6 m: from 2.0 the next height would be 0.4, so a landingY
  // of 0.55 is used instead.
  if (landingY >= newY) {
    position.y = landingY;
    self->SetPosition(position);
    Land();
    return;
  }
  position.y = newY;
  self->SetPosition(position);
  if (engine::GameObject* canopy = parachuteVisual.get()) {
    // Swings up to 4 degrees in yaw, with an opposite roll of up to 1.4. Adding dropIndex as a
    // phase in radians keeps neighbouring drops from swaying in step.
    const float sway = 4.0f * std::sin(1.7f * engine::Time::unscaledTime() + static_cast<float>(dropIndex));
    canopy->transform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, sway, -0.35f * sway));
  }
}

void AirdropDropRuntime::Land() {
  if (landed) return;
  // Set before the side effects below, so a repeated call cannot produce a second smoke signal.
  landed = true;
  engine::Transform* self = transform();
  engine::Vector3 position = self->position();
  position.y = landingY;
  self->SetPosition(position);
  // Pushes the final position to physics before the smoke and pickups are spawned around the
  // crate.
  engine::Physics::SyncTransforms();
  if (engine::GameObject* canopy = parachuteVisual.get()) canopy->SetActive(false);
  Combat::SmokeCloudRuntime::SpawnSignal(position + engine::Vector3::up() * 0.65f, signalSmokeSeconds);
  SpawnRareLoot();
}

void AirdropDropRuntime::SpawnRareLoot() {
  if (lootSpawned) return;
  lootSpawned = true;
  // The match key, the index padded to three digits and the suffix added below keep pickup ids
  // apart between drops and within one drop, as in "airdrop:<key>:001:optic".
  const std::string prefix = fmt::format("airdrop:{}:{:03}:", MatchSeeding::MatchKey(), dropIndex);
  const std::string index = std::to_string(dropIndex);

  auto weapon = std::make_shared<InventoryItem>();
  // Odd indices request configuration 1 and even ones 2, so consecutive drops alternate. The
  // result may be null, in which case the name falls back to "Weapon" and the ammunition to 70.
  weapon->weaponConfig = MatchSceneAssembler::BuildPrimaryConfig(dropIndex % 2 == 1 ? 1 : 2);
  weapon->itemId = "airdrop_weapon_" + index;
  weapon->displayName = weapon->weaponConfig ? weapon->weaponConfig->displayName : "Weapon";
  weapon->type = InventoryItemType::Weapon;
  weapon->maxStack = 1;
  weapon->ammoAmount = weapon->weaponConfig && weapon->weaponConfig->weaponClass == Combat::WeaponClass::LMG ? 120 : 70;

  auto attachment = std::make_shared<Combat::WeaponAttachmentDefinition>();
  attachment->attachmentId = "airdrop_6x";
  attachment->displayName = "6x Optic";
  attachment->slot = Combat::AttachmentSlot::Optic;
  attachment->spreadMultiplier = 0.76f;
  attachment->adsFovOffset = -27.0f;
  auto optic = std::make_shared<InventoryItem>();
  optic->itemId = "airdrop_optic_6x_" + index;
  optic->displayName = "6x Optic";
  optic->type = InventoryItemType::Attachment;
  optic->maxStack = 1;
  optic->attachment = attachment;

  auto medkit = std::make_shared<InventoryItem>();
  medkit->itemId = "airdrop_medkit_" + index;
  medkit->displayName = "Medkit";
  medkit->type = InventoryItemType::Medkit;
  medkit->weight = 10.0f;
  medkit->maxStack = 1;

  const engine::Transform* self = transform();
  const engine::Vector3 position = self->position();
  // The offsets follow the crate's own axes and, at unit scale, lie outside the default box, whose
  // half extents are 1.05 sideways and 0.725 forward.
  RuntimeLootDirector::SpawnDynamicWeaponPickup(weapon, prefix + "weapon", position + self->right() * 1.65f);
  RuntimeLootDirector::SpawnDynamicWeaponPickup(optic, prefix + "optic", position - self->right() * 1.55f);
  RuntimeLootDirector::SpawnDynamicWeaponPickup(medkit, prefix + "medkit", position + self->forward() * 1.55f);
}

}  // namespace Zor::BattleRoyale
