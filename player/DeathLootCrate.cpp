/*
 * Hands out a dead player's loot in two stages and removes the crate once nothing is left. The
 * non-weapon loot starts in TryLoot and ends in Transfer, either directly or through HandleClaim
 * when the relay answers. TryTakeNextWeapon then works only once nonWeaponLooted is set, and puts
 * each exchanged weapon at the back of swappedWeapons. Claim answers are heard between OnEnable
 * and OnDisable.
 */
#include "player/DeathLootCrate.h"

#include "engine/core/Resources.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/render/HideFlags.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/text/Text.h"
#include "networking/NetworkLootClaimEvent.h"
#include "player/LootRelay.h"
#include "player/PlayerInventory.h"
#include "player/PlayerInventoryDeathLoot.h"
#include "player/WeaponLootCodec.h"

namespace Zor::Inventory {

std::string DeathLootCrate::ResolveWeaponDisplayName(std::string_view profile) {
  if (profile == "smg") return "Viper SMG";
  if (profile == "marksman") return "Scout DMR";
  if (profile == "heavy") return "Heavy LMG";
  if (profile == "assault") return "Assault Rifle";
  return "Weapon";
}

bool DeathLootCrate::HasWeaponLoot() const { return contents.HasWeaponLoot() || !swappedWeapons.empty(); }

int DeathLootCrate::WeaponLootCount() const {
  int count = static_cast<int>(swappedWeapons.size());
  if (!engine::IsBlank(contents.primaryWeaponProfile)) ++count;
  if (!engine::IsBlank(contents.secondaryWeaponProfile)) ++count;
  return count;
}

// Looks at primary, secondary and queue in the same order as TryTakeNextWeapon, so keep the two in
// step. With marksman and heavy in the contents it gives "Scout DMR", then "Heavy LMG" once the
// primary is cleared.
std::string DeathLootCrate::NextWeaponDisplayName() const {
  if (contents.HasWeaponLoot()) {
    return ResolveWeaponDisplayName(!engine::IsBlank(contents.primaryWeaponProfile) ? contents.primaryWeaponProfile
                                                                                    : contents.secondaryWeaponProfile);
  }
  if (swappedWeapons.empty() || !swappedWeapons.front() || engine::IsBlank(swappedWeapons.front()->displayName))
    return "Weapon";
  return swappedWeapons.front()->displayName;
}

// A crate added at run time has already been through Awake and may have taken its object's name as
// id, so this replaces the id along with the looting state.
void DeathLootCrate::Initialize(std::string_view id, const DeathInventorySnapshot& snapshot) {
  crateId = std::string(id);
  contents = snapshot;
  pendingInventory.reset();
  claimPending = false;
  nonWeaponLooted = false;
  swappedWeapons.clear();
}

void DeathLootCrate::Awake() {
  // ClaimKey is built from this id and HandleClaim matches on it, so ids must differ between
  // crates, or one would react to the other's answers.
  if (engine::IsBlank(crateId)) crateId = gameObject()->name();
  engine::Collider* collider = GetComponent<engine::Collider>();
  if (!collider) collider = gameObject()->AddComponent<engine::BoxCollider>().get();
  // Walking in is noticed through OnTriggerEnter, so the collider has to be a trigger; the box is
  // added only when the object has no collider.
  if (collider) collider->SetIsTrigger(true);
  EnsureLook();
  if (!transport) transport = LootRelay::FindTransport(transportBehaviour.get());
}

void DeathLootCrate::OnEnable() { ResolveAndSubscribe(); }

void DeathLootCrate::OnDisable() { Unsubscribe(); }

void DeathLootCrate::OnTriggerEnter(engine::Collider& other) { TryLoot(&other); }

void DeathLootCrate::EnsureLook() {
  engine::Transform* self = transform();
  // The named child marks the look as already built, so a repeated call adds no second model.
  if (self->Find(ModelChildName)) return;
  const engine::TemplateRef model = engine::Resources::LoadTemplate(ModelResource);
  if (!model) return;
  // Must come before Instantiate: afterwards the same query would also find the new model's
  // renderers and hide them.
  for (engine::Renderer* renderer : GetComponentsInChildren<engine::Renderer>(true)) renderer->SetEnabled(false);
  engine::GameObject* look = engine::Instantiate(model, self);
  if (!look) return;
  look->SetName(std::string(ModelChildName));
  look->transform()->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
  look->transform()->SetLocalScale(engine::Vector3::one() * 0.85f);

  std::shared_ptr<engine::Shader> shader = engine::Shader::Load(ShaderResource);
  if (!shader) shader = engine::Shader::Find(ShaderName);
  if (!shader) shader = engine::Shader::Find(engine::Shader::kStandardLit);
  if (!shader) return;
  auto material = std::make_shared<engine::Material>(shader, "DeathLootCrate");
  material->SetColor(engine::Color(0.27f, 0.20f, 0.11f, 1.0f));
  material->SetHideFlags(engine::HideFlags::DontSave);
  for (engine::Renderer* renderer : look->GetComponentsInChildren<engine::Renderer>(true))
    renderer->SetSharedMaterial(material);
}

void DeathLootCrate::ResolveAndSubscribe() {
  // Awake may have found no transport, so an empty reference is looked up again each time the
  // crate is enabled.
  if (!transport) transport = LootRelay::FindTransport(transportBehaviour.get());
  claims_.Subscribe(transport.get(), [this](const Networking::NetworkLootClaimEvent& claim) { HandleClaim(claim); });
}

void DeathLootCrate::Unsubscribe() { claims_.Unsubscribe(); }

bool DeathLootCrate::TryLoot(engine::Component* target) {
  if (!target || claimPending || nonWeaponLooted || contents.IsEmpty()) return false;
  PlayerInventory* inventory = target->GetComponentInParent<PlayerInventory>();
  if (!inventory) return false;
  if (!LootRelay::IsConnected(transport) || !LootRelay::IsOnlineMatch()) {
    // Without the relay the crate is looted locally.
    Transfer(*inventory);
    return true;
  }
  // Both pending fields are set before sending, so an answer delivered from within SendLootClaim
  // would already find them.
  pendingInventory = inventory;
  claimPending = true;
  Networking::NetworkLootClaimEvent claim;
  claim.playerId = LootRelay::LocalUserId();
  claim.lootId = ClaimKey();
  claim.accepted = false;
  claim.timestamp = engine::Time::realtimeSinceStartup();
  transport->SendLootClaim(claim);
  return true;
}

void DeathLootCrate::Transfer(PlayerInventory& inventory) {
  // The counts in contents stay as they were after the handout; this flag keeps a second call from
  // giving them again.
  if (nonWeaponLooted) return;
  PlayerInventoryDeathLoot::AddDeathLoot(inventory, contents);
  nonWeaponLooted = true;
  DestroyWhenEmpty();
}

void DeathLootCrate::DestroyWhenEmpty() {
  if (nonWeaponLooted && !HasWeaponLoot()) engine::Destroy(gameObject());
}

bool DeathLootCrate::TryTakeNextWeapon(engine::Component* target) {
  if (!target || !HasWeaponLoot()) return false;
  PlayerInventory* inventory = target->GetComponentInParent<PlayerInventory>();
  if (!inventory) return false;
  // The flag is tested again instead of TryLoot's result, because TryLoot also returns true when
  // it has merely sent a claim.
  if (!nonWeaponLooted) {
    TryLoot(target);
    if (!nonWeaponLooted) return false;  // online the weapons wait for the accepted claim
  }

  enum class Source { Primary, Secondary, Queue } source = Source::Queue;
  Item weapon;
  if (!engine::IsBlank(contents.primaryWeaponProfile)) {
    source = Source::Primary;
    weapon = WeaponLootCodec::BuildWeaponItem(contents.primaryWeaponProfile, contents.primaryWeaponMagazineAmmo,
                                              contents.primaryWeaponOpticId, contents.primaryWeaponMuzzleId,
                                              contents.primaryWeaponMagazineId, contents.primaryWeaponGripId);
  } else if (!engine::IsBlank(contents.secondaryWeaponProfile)) {
    source = Source::Secondary;
    weapon = WeaponLootCodec::BuildWeaponItem(contents.secondaryWeaponProfile, contents.secondaryWeaponMagazineAmmo,
                                              contents.secondaryWeaponOpticId, contents.secondaryWeaponMuzzleId,
                                              contents.secondaryWeaponMagazineId, contents.secondaryWeaponGripId);
  } else if (!swappedWeapons.empty()) {
    weapon = swappedWeapons.front();
  }
  if (!weapon) return false;
  Item replacedWeapon;
  // The crate's own records change only after TryPickup succeeds, so a refused swap leaves the
  // weapon available.
  if (!inventory->TryPickup(weapon, replacedWeapon)) return false;

  switch (source) {
    case Source::Primary:
      contents.primaryWeaponProfile.clear();
      contents.primaryWeaponMagazineAmmo = 0;
      contents.primaryWeaponOpticId.clear();
      contents.primaryWeaponMuzzleId.clear();
      contents.primaryWeaponMagazineId.clear();
      contents.primaryWeaponGripId.clear();
      break;
    case Source::Secondary:
      contents.secondaryWeaponProfile.clear();
      contents.secondaryWeaponMagazineAmmo = 0;
      contents.secondaryWeaponOpticId.clear();
      contents.secondaryWeaponMuzzleId.clear();
      contents.secondaryWeaponMagazineId.clear();
      contents.secondaryWeaponGripId.clear();
      break;
    case Source::Queue:
      swappedWeapons.pop_front();
      break;
  }
  // Goes behind those already waiting: with a rifle and a DMR queued and an LMG in hand, taking
  // the rifle leaves DMR, LMG. It must precede DestroyWhenEmpty, which could otherwise remove the
  // crate while the exchanged weapon still belongs in it.
  if (replacedWeapon) swappedWeapons.push_back(replacedWeapon);
  DestroyWhenEmpty();
  return true;
}

void DeathLootCrate::HandleClaim(const Networking::NetworkLootClaimEvent& claim) {
  // An answer may concern another crate on the same transport; the key picks out the ones for this
  // crate.
  if (IsDestroyed() || claim.lootId != ClaimKey()) return;
  const bool forMe = claim.playerId == LootRelay::LocalUserId();
  if (claim.accepted) {
    PlayerInventory* inventory = pendingInventory.get();
    if (forMe && inventory) {
      Transfer(*inventory);
      pendingInventory.reset();
      claimPending = false;
      return;
    }
    // Another player won the crate: it goes here too, weapons included.
    engine::Destroy(gameObject());
    return;
  }
  // A refusal for this player frees the crate for a new TryLoot; one meant for somebody else
  // leaves the own claim waiting.
  if (forMe) {
    pendingInventory.reset();
    claimPending = false;
  }
}

}  // namespace Zor::Inventory
