#include "world/MobileWorldOptimizer.h"

#include <algorithm>
#include <array>
#include <unordered_map>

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
#include "presentation/environment/QamProductionVisualController.h"
#include "world/LegacyWorldRoots.h"

namespace Zor::World {

using engine::Vector3;

namespace {

struct Tier {
  float highDetail, visible, collider, flightVisible, interval;
};
constexpr std::array<Tier, 3> kTiers = {{{130.0f, 280.0f, 95.0f, 700.0f, 1.05f},
                                         {180.0f, 360.0f, 125.0f, 900.0f, 0.85f},
                                         {240.0f, 500.0f, 165.0f, 1100.0f, 0.65f}}};

constexpr std::string_view kProductionEnvironment = "QAM_PRODUCTION_ENVIRONMENT";
constexpr std::string_view kExternalPrefix = "QAM_EXT_";
constexpr std::string_view kRoadSurfaces = "QAM_V2_ROAD_SURFACES";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether the invariant lower case of `name` contains one of the lower-case ASCII `needles`. ASCII names are searched
// in place; other names are lowered first.
template <std::size_t N>
bool LowerContainsAny(std::string_view name, const std::array<std::string_view, N>& needles) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    const std::string lower = engine::ToLowerInvariant(name);
    return std::any_of(needles.begin(), needles.end(), [&](std::string_view n) { return engine::Contains(lower, n); });
  }
  for (std::string_view needle : needles) {
    if (needle.size() > name.size()) continue;
    for (std::size_t i = 0; i + needle.size() <= name.size(); ++i) {
      std::size_t k = 0;
      while (k < needle.size() && AsciiLower(name[i + k]) == needle[k]) ++k;
      if (k == needle.size()) return true;
    }
  }
  return false;
}

// A dynamic gameplay object carries one of these on itself or an ancestor; the answers are memoised per rescan.
bool OwnsDynamicComponent(const engine::GameObject& go) {
  if (go.GetComponent<BattleRoyale::MatchParticipant>() || go.GetComponent<Vehicles::SimpleVehicleController>() ||
      go.GetComponent<BattleRoyale::DropPlaneController>() || go.GetComponent<BattleRoyale::SafeZoneController>() ||
      go.GetComponent<Networking::RemotePlayerProxy>() || go.GetComponent<engine::Rigidbody>()) {
    return true;
  }
  const auto* identity = go.GetComponent<Networking::NetworkPlayerIdentity>();
  return identity && !identity->IsLocalPlayer();
}

class Classifier {
 public:
  bool IsDynamic(const engine::Transform* t) {
    if (!t) return false;
    if (auto it = dynamic_.find(t); it != dynamic_.end()) return it->second;
    const bool result = OwnsDynamicComponent(*t->gameObject()) || IsDynamic(t->parent());
    dynamic_.emplace(t, result);
    return result;
  }
  bool IsLegacy(const engine::Transform* t) {
    const engine::Transform* root = t->root();
    if (auto it = legacy_.find(root); it != legacy_.end()) return it->second;
    const bool result = LegacyWorldRoots::Contains(root->gameObject()->name());
    legacy_.emplace(root, result);
    return result;
  }

 private:
  std::unordered_map<const engine::Transform*, bool> dynamic_;
  std::unordered_map<const engine::Transform*, bool> legacy_;
};

}  // namespace

void MobileWorldOptimizer::Install() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) return;
  if (engine::FindObjectOfType<MobileWorldOptimizer>()) return;
  engine::GameObject::Create("Zor_MobileWorldOptimizer")->AddComponent<MobileWorldOptimizer>();
}

void MobileWorldOptimizer::ApplyQualityTier(int preset) {
  const Tier& tier = kTiers[static_cast<std::size_t>(std::clamp(preset, 0, 2))];
  highDetailDistance = tier.highDetail;
  visibleDistance = tier.visible;
  colliderDistance = tier.collider;
  flightVisibleDistance = tier.flightVisible;
  updateInterval = tier.interval;
}

void MobileWorldOptimizer::OnPresetChanged(int preset) {
  ApplyQualityTier(preset);
  nextUpdate = 0.0f;
}

bool MobileWorldOptimizer::IsHighDetail(const Vector3& worldPosition) const {
  const engine::Transform* t = target.get();
  if (!t) return false;
  return (worldPosition - t->position()).sqrMagnitude() <= highDetailDistance * highDetailDistance;
}

void MobileWorldOptimizer::Start() {
  ApplyQualityTier(Core::DeviceGraphicsConfigurator::CurrentPreset());
  ResolveTarget();
  RebuildCache();
}

void MobileWorldOptimizer::OnEnable() {
  Core::DeviceGraphicsConfigurator::PresetChanged().Remove(this, &MobileWorldOptimizer::OnPresetChanged);
  Core::DeviceGraphicsConfigurator::PresetChanged().Add(this, &MobileWorldOptimizer::OnPresetChanged);
}

void MobileWorldOptimizer::OnDisable() {
  Core::DeviceGraphicsConfigurator::PresetChanged().Remove(this, &MobileWorldOptimizer::OnPresetChanged);
}

void MobileWorldOptimizer::Update() {
  const float t = engine::Time::unscaledTime();
  if (t >= nextRecache) {
    nextRecache = t + recacheInterval;
    RebuildCache();
  }
  if (t < nextUpdate) return;
  nextUpdate = t + updateInterval;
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
  if (engine::Camera* camera = engine::Camera::main()) target = camera->transform();
}

void MobileWorldOptimizer::RebuildCache() {
  worldRenderers.clear();
  worldColliders.clear();
  Classifier classes;
  for (engine::Renderer* r : engine::FindObjectsOfType<engine::Renderer>()) {
    if (!r || classes.IsDynamic(r->transform())) continue;
    if (classes.IsLegacy(r->transform())) {
      r->SetEnabled(false);
      continue;
    }
    r->SetAllowOcclusionWhenDynamic(true);
    worldRenderers.emplace_back(r);
  }
  for (engine::Collider* c : engine::FindObjectsOfType<engine::Collider>()) {
    if (!c || dynamic_cast<engine::CharacterController*>(c) || classes.IsDynamic(c->transform())) continue;
    if (classes.IsLegacy(c->transform())) {
      c->SetEnabled(false);
      continue;
    }
    worldColliders.emplace_back(c);
  }
}

bool MobileWorldOptimizer::IsLocalPlayerAirbornePhase() const {
  const BattleRoyale::MatchParticipant* participant = localParticipant.get();
  if (!participant) return false;
  const auto* passenger = participant->GetComponent<BattleRoyale::DropPlanePassenger>();
  const auto* parachute = participant->GetComponent<BattleRoyale::ParachuteController>();
  return (passenger && passenger->IsAboard()) || (parachute && parachute->IsActive());
}

void MobileWorldOptimizer::OptimizeScene() {
  const engine::Transform* centre = target.get();
  if (!centre) return;
  const Vector3 p = centre->position();
  const float renderRadius = IsLocalPlayerAirbornePhase() ? flightVisibleDistance : visibleDistance;
  const float renderSqr = renderRadius * renderRadius;
  const float colliderSqr = colliderDistance * colliderDistance;

  externalNames_.clear();
  for (engine::GameObject* go : engine::GameObject::FindAllWithNamePrefix(kExternalPrefix, false)) {
    externalNames_.insert(go->name());
  }
  roadSurfaces_ = engine::GameObject::Find(kRoadSurfaces) != nullptr;

  for (const auto& ref : worldRenderers) {
    engine::Renderer* r = ref.get();
    if (!r) continue;
    const std::string& name = r->gameObject()->name();
    if (HasExternalReplacement(name)) {
      r->SetEnabled(false);
    } else if (IsAlwaysVisible(name)) {
      r->SetEnabled(true);
    } else {
      r->SetEnabled((r->bounds().center - p).sqrMagnitude() <= renderSqr);
    }
  }
  for (const auto& ref : worldColliders) {
    engine::Collider* c = ref.get();
    if (!c || c->isTrigger()) continue;
    if (IsAuthoredProductionEnvironment(c->transform()) || IsAlwaysCollision(c->gameObject()->name())) {
      c->SetEnabled(true);
    } else {
      c->SetEnabled((c->bounds().center - p).sqrMagnitude() <= colliderSqr);
    }
  }
}

bool MobileWorldOptimizer::HasExternalReplacement(std::string_view name) {
  return Presentation::QamProductionVisualController::HasExternalReplacement(
      name, [this](std::string_view prefix, std::string_view rest) {
        if (prefix == kRoadSurfaces) return roadSurfaces_;
        if (externalNames_.empty()) return false;
        scratch_.assign(prefix).append(rest);
        return externalNames_.contains(scratch_);
      });
}

bool MobileWorldOptimizer::IsAlwaysVisible(std::string_view objectName) {
  static constexpr std::array<std::string_view, 3> kWords = {"ground_base", "cindrelroadnetwork", "qam_ocean"};
  return LowerContainsAny(objectName, kWords);
}

bool MobileWorldOptimizer::IsAlwaysCollision(std::string_view objectName) {
  static constexpr std::array<std::string_view, 4> kWords = {"ground", "floor", "road", "bridge"};
  return LowerContainsAny(objectName, kWords);
}

bool MobileWorldOptimizer::IsAuthoredProductionEnvironment(const engine::Transform* t) {
  return t && t->root()->gameObject()->name() == kProductionEnvironment;
}

}  // namespace Zor::World
