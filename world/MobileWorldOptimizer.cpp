/*
 * Switches world renderers and colliders on and off by their distance from the local player, or
 * from the main camera while there is no local player. RebuildCache periodically collects the
 * parts that may be culled, leaving out moving gameplay objects and disabling legacy ones. Between
 * rebuilds, OptimizeScene walks those lists at the tier's interval and applies name rules,
 * replacements and distances. Each list of references has a parallel list of entries holding
 * derived data, and the two must keep the same order and length. A change of quality preset swaps
 * the distances and forces an early pass.
 */
#include "world/MobileWorldOptimizer.h"

#include <algorithm>
#include <array>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/text/Text.h"
#include "match/DropPlaneController.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "networking/NetworkPlayerIdentity.h"
#include "networking/RemotePlayerProxy.h"
#include "player/SimpleVehicleController.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"
#include "world/LegacyWorldRoots.h"

namespace Zor::World {

using engine::Vector3;

namespace {

// Distances are in world units and interval is in seconds between culling passes.
struct Tier {
  float highDetail, visible, collider, flightVisible, interval;
};
// Indexed by quality preset, 0 to 2. Higher tiers see farther and update more often, and in each
// row the flight distance exceeds the ground one.
constexpr std::array<Tier, 3> kTiers = {{{130.0f, 280.0f, 95.0f, 700.0f, 1.05f},
                                         {180.0f, 360.0f, 125.0f, 900.0f, 0.85f},
                                         {240.0f, 500.0f, 165.0f, 1100.0f, 0.65f}}};

constexpr std::string_view kProductionEnvironment = "QAM_PRODUCTION_ENVIRONMENT";

// Changes A to Z and leaves every other character as it is, independent of locale.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether the invariant lower case of `name` contains one of the lower-case ASCII `needles`. ASCII names are searched
// in place; other names are lowered first.
template <std::size_t N>
bool LowerContainsAny(std::string_view name, const std::array<std::string_view, N>& needles) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
  // ASCII.
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    const std::string lower = engine::ToLowerInvariant(name);
    return std::any_of(needles.begin(), needles.end(), [&](std::string_view n) { return engine::Contains(lower, n); });
  }
  for (std::string_view needle : needles) {
    if (needle.size() > name.size()) continue;
    // Tries each start position without building a lowered copy. For "CindrelRoadNetwork" and
    // "road" the match is found at i = 7.
    for (std::size_t i = 0; i + needle.size() <= name.size(); ++i) {
      std::size_t k = 0;
      while (k < needle.size() && AsciiLower(name[i + k]) == needle[k]) ++k;
      if (k == needle.size()) return true;
    }
  }
  return false;
}

}  // namespace

void MobileWorldOptimizer::Install() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) return;
  // An optimizer that already exists is kept, so repeated calls do not leave two of them switching
  // the same parts.
  if (engine::FindObjectOfType<MobileWorldOptimizer>()) return;
  engine::GameObject::Create("Zor_MobileWorldOptimizer")->AddComponent<MobileWorldOptimizer>();
}

void MobileWorldOptimizer::ApplyQualityTier(int preset) {
  // Out-of-range presets use the nearest tier: -1 gives tier 0 and 5 gives tier 2.
  const Tier& tier = kTiers[static_cast<std::size_t>(std::clamp(preset, 0, 2))];
  highDetailDistance = tier.highDetail;
  visibleDistance = tier.visible;
  colliderDistance = tier.collider;
  flightVisibleDistance = tier.flightVisible;
  updateInterval = tier.interval;
}

void MobileWorldOptimizer::OnPresetChanged(int preset) {
  ApplyQualityTier(preset);
  // Clearing the deadline lets the next Update apply the new distances at once instead of waiting
  // out the old interval.
  nextUpdate = 0.0f;
}

bool MobileWorldOptimizer::IsHighDetail(const Vector3& worldPosition) const {
  const engine::Transform* t = target.get();
  if (!t) return false;
  // Comparing squares avoids a square root; at 130 units the limit is 16900, boundary included.
  return (worldPosition - t->position()).sqrMagnitude() <= highDetailDistance * highDetailDistance;
}

void MobileWorldOptimizer::Start() {
  ApplyQualityTier(Core::DeviceGraphicsConfigurator::CurrentPreset());
  ResolveTarget();
  RebuildCache();
}

void MobileWorldOptimizer::OnEnable() {
  // Removing first keeps the subscription single even if this handler was already registered.
  Core::DeviceGraphicsConfigurator::PresetChanged().Remove(this, &MobileWorldOptimizer::OnPresetChanged);
  Core::DeviceGraphicsConfigurator::PresetChanged().Add(this, &MobileWorldOptimizer::OnPresetChanged);
}

void MobileWorldOptimizer::OnDisable() {
  Core::DeviceGraphicsConfigurator::PresetChanged().Remove(this, &MobileWorldOptimizer::OnPresetChanged);
}

void MobileWorldOptimizer::Update() {
  // Unscaled time keeps the culling going at its usual pace when game time is slowed or stopped.
  const float t = engine::Time::unscaledTime();
  // The rebuild comes before the pass, so a pass due in the same frame already works on the new
  // lists.
  if (t >= nextRecache) {
    nextRecache = t + recacheInterval;
    RebuildCache();
  }
  if (t < nextUpdate) return;
  nextUpdate = t + updateInterval;
  // Resolving is repeated on each pass until a local participant is found, so a camera used at
  // first gives way to the player.
  if (!target || !localParticipant) ResolveTarget();
  if (target) OptimizeScene();
}

void MobileWorldOptimizer::ResolveTarget() {
  for (BattleRoyale::MatchParticipant* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
    if (participant->IsLocalPlayer()) {
      localParticipant = participant;
      target = participant->transform();
      return;
    }
  }
  // The camera fallback sets target but leaves localParticipant alone, which is what makes Update
  // keep looking.
  if (engine::Camera* camera = engine::Camera::main()) target = camera->transform();
}

void MobileWorldOptimizer::CollectDynamicRoots() {
  dynamicRoots_.clear();
  auto take = [this](const auto& components) {
    for (const auto* c : components) dynamicRoots_.insert(c->transform());
  };
  take(engine::FindObjectsOfType<BattleRoyale::MatchParticipant>());
  take(engine::FindObjectsOfType<Vehicles::SimpleVehicleController>());
  take(engine::FindObjectsOfType<BattleRoyale::DropPlaneController>());
  take(engine::FindObjectsOfType<BattleRoyale::SafeZoneController>());
  // Moving things the culling must not switch off either: remote players, bodies the physics moves.
  take(engine::FindObjectsOfType<Networking::RemotePlayerProxy>());
  take(engine::FindObjectsOfType<engine::Rigidbody>());
  // Of the network identities just the remote ones are added here; a local player is covered by
  // the participant query above.
  for (const auto* identity : engine::FindObjectsOfType<Networking::NetworkPlayerIdentity>()) {
    if (!identity->IsLocalPlayer()) dynamicRoots_.insert(identity->transform());
  }
}

bool MobileWorldOptimizer::IsDynamicGameplayObject(const engine::Transform* t) const {
  if (dynamicRoots_.empty()) return false;
  // The walk starts at the object itself and climbs, so a mesh nested deep inside a vehicle is
  // recognised through the vehicle's root component.
  for (; t; t = t->parent()) {
    if (dynamicRoots_.contains(t)) return true;
  }
  return false;
}

bool MobileWorldOptimizer::IsLegacyPrototypeObject(const engine::Transform* t) {
  // The topmost ancestor's name decides, so a legacy name further down the hierarchy does not
  // count.
  return t && LegacyWorldRoots::Contains(t->root()->gameObject()->name());
}

namespace {

// Takes the entry an earlier cache held for the component with instance id `id`, if any: both lists follow the
// components' creation order, so the earlier list is walked once from `next` on. An entry is moved out, so its name
// and tests are kept rather than worked out again.
template <class Entry>
bool TakeKept(std::int64_t id, const std::vector<std::int64_t>& keptIds, std::vector<Entry>& kept, std::size_t& next,
              Entry& out) {
  while (next < keptIds.size() && keptIds[next] < id) ++next;
  // With kept ids 3, 5 and 9, asking for 5 skips 3 and takes 5; asking for 7 then fails but leaves
  // 9 in place for a later request. Ids must therefore be asked for in ascending order.
  if (next >= keptIds.size() || keptIds[next] != id) return false;
  out = std::move(kept[next++]);
  return true;
}

}  // namespace

// Rebuilds both lists while reusing what was worked out before. Renderers and colliders share the
// kept-id and kept-entry buffers, so the renderer loop has to finish before the second keep call
// overwrites them.
void MobileWorldOptimizer::RebuildCache() {
  // The earlier entries, by their components' ids (a live reference's component is the one it was made for).
  const auto keep = [](const auto& refs, std::vector<Entry>& entries, std::vector<std::int64_t>& ids,
                       std::vector<Entry>& kept) {
    ids.clear();
    kept.clear();
    for (std::size_t i = 0; i < refs.size(); ++i) {
      if (const auto* part = refs[i].get()) {
        ids.push_back(part->GetInstanceID());
        kept.push_back(std::move(entries[i]));
      }
    }
    entries.clear();
  };
  // Has to run before the references are cleared, because it pairs each live reference with its
  // entry by index.
  keep(worldRenderers, rendererEntries_, keptIds_, keptEntries_);
  worldRenderers.clear();
  // The set of moving objects must be current before either loop asks whether a part belongs to
  // one.
  CollectDynamicRoots();
  std::size_t next = 0;
  for (engine::Renderer* r : engine::FindObjectsOfType<engine::Renderer>()) {
    if (!r || IsDynamicGameplayObject(r->transform())) continue;
    if (IsLegacyPrototypeObject(r->transform())) {
      // Legacy parts are disabled and kept out of the list, so no later distance pass turns them
      // on again.
      r->SetEnabled(false);
      continue;
    }
    r->SetAllowOcclusionWhenDynamic(true);
    worldRenderers.emplace_back(r);
    Entry& entry = rendererEntries_.emplace_back();
    // If nothing was kept, the entry stays blank and its null object tells Refresh to fill in
    // everything.
    TakeKept(r->GetInstanceID(), keptIds_, keptEntries_, next, entry);
    Refresh(entry, *r, true);
  }
  keep(worldColliders, colliderEntries_, keptIds_, keptEntries_);
  worldColliders.clear();
  // The id list has been replaced by the colliders' ids, so the walk starts again at its
  // beginning.
  next = 0;
  for (engine::Collider* c : engine::FindObjectsOfType<engine::Collider>()) {
    // A character controller is itself a collider here; culling it by distance would interfere
    // with the character's movement.
    if (!c || dynamic_cast<engine::CharacterController*>(c) || IsDynamicGameplayObject(c->transform())) continue;
    if (IsLegacyPrototypeObject(c->transform())) {
      c->SetEnabled(false);
      continue;
    }
    worldColliders.emplace_back(c);
    Entry& entry = colliderEntries_.emplace_back();
    TakeKept(c->GetInstanceID(), keptIds_, keptEntries_, next, entry);
    Refresh(entry, *c, false);
  }
}

// Brings an entry up to date at the lowest cost: the object and transform are stored once, the
// name rules are worked out again after a rename, and the centre and root when the transform's
// change stamp differs.
template <class Part>
void MobileWorldOptimizer::Refresh(Entry& entry, const Part& part, bool isRenderer) {
  const bool fresh = entry.object == nullptr;
  if (fresh) {
    entry.object = part.gameObject();
    entry.transform = part.transform();
  }
  const std::string& name = entry.object->name();
  // The text searches behind these rules are costly compared with one string comparison, so an
  // unchanged name skips them.
  if (fresh || entry.name != name) {
    entry.name = name;
    entry.nameRule = isRenderer ? IsAlwaysVisible(name) : IsAlwaysCollision(name);
    if (isRenderer) entry.replacement = Presentation::QamProductionVisualController::ExternalReplacementFor(name);
  }
  const std::uint64_t stamp = entry.transform->changeStamp();
  if (fresh || entry.stamp != stamp) {
    entry.stamp = stamp;
    entry.centre = part.bounds().center;
    entry.root = entry.transform->root();
  }
}

bool MobileWorldOptimizer::IsLocalPlayerAirbornePhase() const {
  const BattleRoyale::MatchParticipant* participant = localParticipant.get();
  // Without a local participant the answer is false, so a camera used as target gets the ground
  // distance.
  if (!participant) return false;
  const auto* passenger = participant->GetComponent<BattleRoyale::DropPlanePassenger>();
  const auto* parachute = participant->GetComponent<BattleRoyale::ParachuteController>();
  return (passenger && passenger->IsAboard()) || (parachute && parachute->IsActive());
}

void MobileWorldOptimizer::OptimizeScene() {
  const engine::Transform* centre = target.get();
  if (!centre) return;
  const Vector3 p = centre->position();
  // Flight widens the view but not the collider radius: on tier 1 renderers reach 900 instead of
  // 360 while colliders stay at 125.
  const float renderRadius = IsLocalPlayerAirbornePhase() ? flightVisibleDistance : visibleDistance;
  const float renderSqr = renderRadius * renderRadius;
  const float colliderSqr = colliderDistance * colliderDistance;

  // Must come before the renderer loop, which reads the replacement names and the road-surface
  // flag it gathers.
  CollectReplacements();

  for (std::size_t i = 0; i < worldRenderers.size(); ++i) {
    engine::Renderer* r = worldRenderers[i].get();
    // Parts destroyed since the last rebuild leave an empty reference; skipping it keeps the
    // indices of both lists aligned.
    if (!r) continue;
    Entry& entry = rendererEntries_[i];
    Refresh(entry, *r, true);
    bool on;
    // The order sets the priority: a replaced object is hidden even if its name is on the
    // always-visible list or it stands right beside the player.
    if (HasExternalReplacement(entry)) {
      on = false;
    } else if (entry.nameRule) {
      on = true;
    } else {
      on = (entry.centre - p).sqrMagnitude() <= renderSqr;
    }
    // The flag is written just when it differs, so parts whose state is unchanged cost no engine
    // call.
    if (r->enabled() != on) r->SetEnabled(on);
  }
  for (std::size_t i = 0; i < worldColliders.size(); ++i) {
    engine::Collider* c = worldColliders[i].get();
    // Triggers are left as they are, so distance does not switch off the events they raise.
    if (!c || c->isTrigger()) continue;
    Entry& entry = colliderEntries_[i];
    Refresh(entry, *c, false);
    // Colliders under the production environment stay on at any distance. The renderer loop has no
    // such exception, so its meshes can still be hidden.
    const bool on = IsAuthoredProductionEnvironment(entry.root) || entry.nameRule ||
                    (entry.centre - p).sqrMagnitude() <= colliderSqr;
    if (c->enabled() != on) c->SetEnabled(on);
  }
}

void MobileWorldOptimizer::CollectReplacements() {
  using Presentation::QamProductionVisualController;
  roadSurfaces_ = engine::GameObject::Find(QamProductionVisualController::RoadSurfacesName) != nullptr;
  std::vector<engine::GameObject*> found =
      engine::GameObject::FindAllWithNamePrefix(QamProductionVisualController::ExternalPrefix, false);
  // Pointers and names are both compared, since an object can be renamed in place. Equal vectors
  // also have equal lengths, which keeps the name index in range; the stored pointers are compared
  // but not followed.
  bool same = found == externalObjects_;
  for (std::size_t i = 0; same && i < found.size(); ++i) same = found[i]->name() == externalObjectNames_[i];
  if (same) return;
  externalObjects_ = std::move(found);
  externalObjectNames_.clear();
  externalNames_.clear();
  for (engine::GameObject* go : externalObjects_) {
    externalObjectNames_.push_back(go->name());
    externalNames_.insert(go->name());
  }
}

// Any one of three conditions hides the original: an unconditional rule, the presence of the road
// surfaces, or an active set of names that includes its replacement.
bool MobileWorldOptimizer::HasExternalReplacement(const Entry& entry) const {
  const auto& rule = entry.replacement;
  if (rule.always) return true;
  if (rule.byRoadSurfaces && roadSurfaces_) return true;
  return !rule.replacementName.empty() && !externalNames_.empty() && externalNames_.contains(rule.replacementName);
}

bool MobileWorldOptimizer::IsAlwaysVisible(std::string_view objectName) {
  // The words must be lower case because just the object name is lowered; "QAM_Ocean_02" matches
  // through its first nine letters.
  static constexpr std::array<std::string_view, 3> kWords = {"ground_base", "cindrelroadnetwork", "qam_ocean"};
  return LowerContainsAny(objectName, kWords);
}

bool MobileWorldOptimizer::IsAlwaysCollision(std::string_view objectName) {
  // A match anywhere in the name is enough: "Crossroad_Sign" contains "road" and keeps its
  // collider at any distance.
  static constexpr std::array<std::string_view, 4> kWords = {"ground", "floor", "road", "bridge"};
  return LowerContainsAny(objectName, kWords);
}

bool MobileWorldOptimizer::IsAuthoredProductionEnvironment(const engine::Transform* root) {
  // An exact, case-sensitive comparison, unlike the word searches above; a null root gives false.
  return root && root->gameObject()->name() == kProductionEnvironment;
}

}  // namespace Zor::World
