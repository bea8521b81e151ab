/*
 * Replaces placeholder visuals with template models through repeated passes, so that objects which
 * appear after a scene load are picked up by a later one. Bootstrap and the scene-loaded handler
 * each start a Passes coroutine, and its passes call Apply, which settles the environment first
 * and then dresses the actors it finds. Characters, planes, vehicles and weapons go through
 * ApplyProductionModel, which recognises its earlier work by a child's fixed name and the path
 * stored in its marker. Object names act as shared state: the prefix tested by
 * IsProductionRenderer keeps the hiding steps away from the new models.
 */
#include "presentation/environment/QamProductionVisualController.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "backend/LobbyState.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/text/Text.h"
#include "match/DropPlaneController.h"
#include "match/MatchParticipant.h"
#include "match/MatchSeeding.h"
#include "match/ParachuteController.h"
#include "player/HitscanWeapon.h"
#include "player/SimpleVehicleController.h"
#include "player/StarterVehicleInput.h"
#include "presentation/characters/QamWeaponFxRuntime.h"
#include "presentation/characters/QamWeaponHandFollower.h"
#include "presentation/environment/QamProductionModelMarker.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"

namespace Zor::Presentation {

namespace {

constexpr std::string_view kHiddenUntextured = "QAM_HIDDEN_UNTEXTURED_";
constexpr std::string_view kSafetyGround = "RuntimeSafetyGround";

struct InstanceSlot {
  engine::Ref<QamProductionVisualController> instance;
};

InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

// Looks at direct children only, so a weapon's model deeper in a character's hierarchy is not
// taken for the character's own. Children marked as destroyed are passed over, so a model on its
// way out does not count as the current one.
engine::Transform* DirectChild(engine::Transform* owner, std::string_view name) {
  for (engine::Transform* child : owner->children()) {
    if (!child->IsDestroyed() && child->gameObject()->name() == name) return child;
  }
  return nullptr;
}

// Muzzle flashes, impacts and tracers live beside the legacy model under a weapon: they are effects, not a model.
bool IsEffectRenderer(const engine::Renderer* r) {
  return dynamic_cast<const engine::ParticleSystemRenderer*>(r) || dynamic_cast<const engine::LineRenderer*>(r) ||
         dynamic_cast<const engine::TrailRenderer*>(r);
}

void SetAllRenderers(engine::GameObject* root, bool enabled) {
  // Null is accepted because SetLegacyWorldVisible passes the result of Find straight in.
  if (!root) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) r->SetEnabled(enabled);
}

void MakeUsable(engine::Renderer* r) {
  r->SetShadowCastingMode(engine::ShadowCastingMode::On);
  r->SetReceiveShadows(true);
}

// Whether the object or an ancestor has a vehicle input that reports driving.
bool IsDriving(const engine::GameObject* go, bool ancestors) {
  // A weapon is asked through its ancestors, since the input sits on an object above it, while a
  // participant is asked directly. Having no input component counts as not driving.
  const Vehicles::StarterVehicleInput* input = ancestors
                                                   ? go->GetComponentInParent<Vehicles::StarterVehicleInput>(true)
                                                   : go->GetComponent<Vehicles::StarterVehicleInput>();
  return input && input->IsDriving();
}

bool IsFinite(const engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void QamProductionVisualController::Bootstrap() {
  // A repeated call must not add a second controller, which would subscribe to scene loads again
  // and double the passes.
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_ProductionVisualController");
  engine::DontDestroyOnLoad(go);
  QamProductionVisualController* controller = go->AddComponent<QamProductionVisualController>().get();
  Slot().instance = controller;
  engine::SceneManager::sceneLoaded().Add(controller, &QamProductionVisualController::OnSceneLoaded);
  controller->StartCoroutine(controller->Passes());
}

QamProductionVisualController* QamProductionVisualController::Instance() { return Slot().instance.get(); }

void QamProductionVisualController::OnDestroy() {
  // Only the registered instance may clear the slot; otherwise destroying a stray copy would make
  // Instance() return null while the real controller still runs.
  if (Slot().instance.get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamProductionVisualController::OnSceneLoaded);
  Slot().instance = nullptr;
}

void QamProductionVisualController::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  // A routine still running from an earlier load keeps going; this one starts beside it.
  StartCoroutine(Passes());
}

engine::Routine QamProductionVisualController::Passes() {
  // The scene name is tested only here, at the start. The controller outlives scene changes, so a
  // routine that began in "Match" runs its remaining passes whatever is loaded next.
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) co_return;
  co_await engine::NextFrame();
  for (int pass = 0; pass < PassCount; ++pass) {
    // The wait comes before each pass but the first, so the last of the 32 passes runs about 31 *
    // 0.25 = 7.75 s after the first. It counts real time, so a changed time scale does not stretch
    // it.
    if (pass > 0) co_await engine::WaitForSecondsRealtime(PassInterval);
    Apply();
    ++passesRun;
  }
}

void QamProductionVisualController::Apply() {
  // The environment comes first because its result decides the old world's visibility: without an
  // acceptable environment, the legacy renderers are switched back on in the same pass.
  SetLegacyWorldVisible(!EnsureEnvironmentV2());
  for (BattleRoyale::MatchParticipant* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
    ApplyCharacter(*participant);
    ApplyParachute(*participant);
  }
  for (BattleRoyale::DropPlaneController* plane : engine::FindObjectsOfType<BattleRoyale::DropPlaneController>()) {
    ApplyProductionModel(plane->gameObject(), PlanePath, PlaneMarker, PlaneScale);
  }
  for (Vehicles::SimpleVehicleController* vehicle : engine::FindObjectsOfType<Vehicles::SimpleVehicleController>()) {
    ApplyVehicleVisual(vehicle);
  }
  for (Combat::HitscanWeapon* weapon : engine::FindObjectsOfType<Combat::HitscanWeapon>()) {
    engine::GameObject* go = weapon->gameObject();
    ApplyProductionModel(go, ResolveWeaponVisualPath(weapon->Config().get()), WeaponMarker, WeaponScale);
    // This has to follow ApplyProductionModel, which has just switched the model's renderers on.
    // Once driving ends, the next pass simply leaves them on.
    if (IsDriving(go, true)) {
      if (engine::Transform* model = DirectChild(go->transform(), WeaponMarker)) {
        SetAllRenderers(model->gameObject(), false);
      }
    }
    // Each helper is looked up before it is added, as the passes repeat and would otherwise pile
    // up one more component every time. Configure is called again on each pass, for new and
    // existing helpers alike.
    auto* follower = go->GetComponent<BattleRoyale::QamWeaponHandFollower>();
    if (!follower) follower = go->AddComponent<BattleRoyale::QamWeaponHandFollower>().get();
    if (follower) follower->Configure(weapon);
    auto* fx = go->GetComponent<BattleRoyale::QamWeaponFxRuntime>();
    if (!fx) fx = go->AddComponent<BattleRoyale::QamWeaponFxRuntime>().get();
    if (fx) fx->Configure(weapon);
  }
}

void QamProductionVisualController::ApplyVehicleVisual(Vehicles::SimpleVehicleController* vehicle) {
  if (!vehicle) return;
  ApplyProductionModel(vehicle->gameObject(), VehiclePath, VehicleMarker, VehicleScale);
}

// Works in three stages: switch off the owner's old renderers, drop a child whose marker is absent
// or names another path, then refresh the child that is left or instantiate a new one. With an
// unchanged path a repeated call creates nothing, which the periodic passes rely on. The old
// renderers go off before the template is looked up, whatever the outcome of the load.
void QamProductionVisualController::ApplyProductionModel(engine::GameObject* owner, std::string_view path,
                                                         std::string_view markerName, const engine::Vector3& scale) {
  if (!owner || owner->IsDestroyed()) return;
  engine::Transform* child = DirectChild(owner->transform(), markerName);
  // Repeated on each call, so legacy renderers that were enabled or added since the last pass go
  // off again. For a character this also reaches the weapons below it, whose production models are
  // spared because the ancestor test finds their prefixed name.
  for (engine::Renderer* r : owner->GetComponentsInChildren<engine::Renderer>(true)) {
    if (!IsProductionRenderer(r->transform()) && !IsEffectRenderer(r)) r->SetEnabled(false);
  }
  if (child) {
    const auto* marker = child->gameObject()->GetComponent<QamProductionModelMarker>();
    // The child's name is the same for every weapon, so only the recorded path shows a change: if
    // the configuration's class goes from SMG to Sniper, the MP5 model is destroyed here and the
    // AWM model is created below.
    if (!marker || marker->SourcePath() != path) {
      engine::Destroy(child->gameObject());
      child = nullptr;
    }
  }
  const bool isVehicle = markerName == VehicleMarker;
  if (child) {
    // An existing character model keeps whatever scale it has by now, while the other kinds are
    // set back to `scale` on each call. A new character model still gets `scale` once, when it is
    // created.
    if (markerName.find("CHARACTER") == std::string_view::npos) child->SetLocalScale(scale);
    // Switches the kept model's renderers on again, which is how a model hidden during driving
    // comes back. Callers that want it hidden must do so after this call.
    PrepareModelRenderers(child->gameObject()->GetComponentsInChildren<engine::Renderer>(true));
    return;
  }
  const engine::TemplateRef source = engine::Resources::LoadTemplate(path);
  if (!source) {
    // Only the vehicle's missing template is logged, once per call and so again on later passes;
    // the other kinds return silently.
    if (isVehicle) {
      engine::Log::Error("QAM_STAGE7_VEHICLE_PREFAB_MISSING path=" + std::string(path) + " owner=" + owner->name());
    }
    return;
  }
  engine::GameObject* model = engine::Instantiate(source, owner->transform());
  if (!model) return;
  // DirectChild finds the model by this name on the next pass, and its prefix protects the model's
  // renderers from the hiding loop above.
  model->SetName(std::string(markerName));
  model->transform()->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
  model->transform()->SetLocalScale(scale);
  // A marker that came with the template is reused. Without a recorded path, the next pass would
  // treat this model as foreign and rebuild it.
  auto* marker = model->GetComponent<QamProductionModelMarker>();
  if (!marker) marker = model->AddComponent<QamProductionModelMarker>().get();
  if (marker) marker->SetSource(path);
  const auto renderers = model->GetComponentsInChildren<engine::Renderer>(true);
  if (isVehicle) {
    engine::Log::Info("QAM_STAGE7_VEHICLE_VISUAL_APPLIED owner=" + owner->name() + " source=" + std::string(path) +
                      " renderers=" + std::to_string(renderers.size()));
  }
  PrepareModelRenderers(renderers);
}

// The returned view refers to a static constant, so it stays valid after the configuration is
// gone.
std::string_view QamProductionVisualController::ResolveWeaponVisualPath(const Combat::WeaponConfig* config) {
  if (!config) return RiflePath;
  switch (config->weaponClass) {
    case Combat::WeaponClass::Assault: return ScarlPath;
    case Combat::WeaponClass::SMG: return Mp5Path;
    case Combat::WeaponClass::Marksman: return M24Path;
    case Combat::WeaponClass::Sniper: return AwmPath;
    case Combat::WeaponClass::LMG: return Ak74Path;
    default: return RiflePath;  // Shotgun, Pistol and any other value
  }
}

int QamProductionVisualController::SelectedCharacterIndex() {
  const engine::Ref<Lobby::LobbyState> lobby = Lobby::LobbyState::Instance();
  // Without a lobby state the id "soldier_02" gives index 2, whereas a blank id from an existing
  // lobby gives 1.
  return CharacterIndexForId(lobby ? std::string_view(lobby->SelectedCharacterId()) : std::string_view("soldier_02"));
}

int QamProductionVisualController::CharacterIndexForId(std::string_view characterId) {
  constexpr std::string_view kPrefix = "soldier_";
  if (engine::IsBlank(characterId) || !engine::StartsWithIgnoreCase(characterId, kPrefix)) return 1;
  const std::string rest = engine::Trim(characterId.substr(kPrefix.size()));
  int value = 0;
  // The number must fill the whole trimmed text. "soldier_04" gives 4 and "soldier_9" is clamped
  // to 6, while "soldier_4x" or a number too large for int counts as 0 and is clamped to 1.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end != rest.data() + rest.size()) value = 0;
  return std::clamp(value, 1, 6);
}

int QamProductionVisualController::BotCharacterIndex(const BattleRoyale::MatchParticipant& participant) {
  const std::string& name = participant.DisplayName();
  // The key has to stay the same between passes: a different index means a different path, and
  // ApplyProductionModel would then destroy and rebuild the bot's model.
  const std::string key =
      engine::IsBlank(name) ? std::to_string(participant.gameObject()->GetInstanceID()) : name;
  std::int32_t h = BattleRoyale::MatchSeeding::StableHash(key, 17);
  // The smallest int32 has no positive counterpart, so negating it would overflow; it is mapped to
  // 0 first. The other negatives are negated because % keeps the sign and could give an index
  // below 1. For example, -8 becomes 8, and 1 + 8 % 6 = 3.
  if (h == std::numeric_limits<std::int32_t>::min()) {
    h = 0;
  } else if (h < 0) {
    h = -h;
  }
  return 1 + h % 6;
}

std::string QamProductionVisualController::CharacterPath(int index) {
  // The index is padded to two digits, so 3 gives a name ending in "qam_character_03".
  return fmt::format("{}qam_character_{:02}", ProductionBasePath, index);
}

void QamProductionVisualController::ApplyCharacter(BattleRoyale::MatchParticipant& participant) {
  const int index = participant.IsLocalPlayer() ? SelectedCharacterIndex() : BotCharacterIndex(participant);
  engine::GameObject* owner = participant.gameObject();
  ApplyProductionModel(owner, CharacterPath(index), CharacterMarker, CharacterScale);
  // Comes after the swap, since that call turns the renderers of the character model on.
  if (IsDriving(owner, false)) {
    if (engine::Transform* model = DirectChild(owner->transform(), CharacterMarker)) {
      SetAllRenderers(model->gameObject(), false);
    }
  }
}

// Does not use ApplyProductionModel: the participant's old renderers are left alone and no source
// path is recorded, so an existing child is kept whatever it was made from. Only shadow settings
// are applied to its renderers, not their enabled state; the object is then handed to the
// parachute controller.
void QamProductionVisualController::ApplyParachute(BattleRoyale::MatchParticipant& participant) {
  auto* parachute = participant.gameObject()->GetComponent<BattleRoyale::ParachuteController>();
  if (!parachute) return;
  engine::Transform* child = DirectChild(participant.transform(), ParachuteMarker);
  if (!child) {
    const engine::TemplateRef source = engine::Resources::LoadTemplate(ParachutePath);
    if (!source) return;
    engine::GameObject* model = engine::Instantiate(source, participant.transform());
    if (!model) return;
    model->SetName(std::string(ParachuteMarker));
    // The height of 1.65 above the participant's origin is set only on creation, whereas the scale
    // below is reapplied on each pass.
    model->transform()->SetLocalPositionAndRotation({0.0f, 1.65f, 0.0f}, engine::Quaternion::identity());
    child = model->transform();
  }
  child->SetLocalScale(ParachuteScale);
  EnsureUsableMaterials(child->gameObject());
  parachute->ConfigureVisual(child->gameObject());
}

// Tries three sources in order: a root with the runtime name and marker component, an authored
// root in the scene, and the template. The first is only judged again, while either of the others
// is destroyed if its bounds fail. An accepted authored root is neither renamed nor marked, so
// later passes find it by its own name and check it anew.
bool QamProductionVisualController::EnsureEnvironmentV2() {
  engine::GameObject* root = engine::GameObject::Find(EnvironmentName);
  if (root && root->GetComponent<QamRuntimeEnvironmentV2Marker>()) {
    SetProductionRenderers(root, true);
    return EnvironmentBoundsAreSane(root);
  }
  engine::GameObject* environment = engine::GameObject::Find(AuthoredEnvironmentName);
  if (!environment) {
    const engine::TemplateRef source = engine::Resources::LoadTemplate(EnvironmentV2Path);
    if (!source) return false;
    environment = engine::Instantiate(source);
    if (!environment) return false;
    environment->SetName(std::string(EnvironmentName));
    environment->transform()->SetPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
    environment->transform()->SetLocalScale(engine::Vector3::one());
    environment->AddComponent<QamRuntimeEnvironmentV2Marker>();
    // The renderers stay off until the bounds are accepted, so a rejected environment is not
    // shown. The check below does not look at their enabled state.
    SetProductionRenderers(environment, false);
  }
  if (!EnvironmentBoundsAreSane(environment)) {
    engine::Destroy(environment);
    return false;
  }
  SetProductionRenderers(environment, true);
  return true;
}

bool QamProductionVisualController::EnvironmentBoundsAreSane(engine::GameObject* root) {
  if (!root) return false;
  const auto renderers = root->GetComponentsInChildren<engine::Renderer>(true);
  if (renderers.empty()) return false;
  engine::Bounds united;
  bool first = true;
  for (const engine::Renderer* r : renderers) {
    const engine::Bounds b = r->bounds();
    // One box with a NaN or infinite value rejects the whole root, before it can distort the
    // union.
    if (!IsFinite(b.center) || !IsFinite(b.size())) return false;
    // The first box is taken as it is; starting from a default Bounds would pull that box's own
    // position into the result.
    if (first) {
      united = b;
      first = false;
    } else {
      united.Encapsulate(b);
    }
  }
  const engine::Vector3 size = united.size();
  // Only the longer horizontal side is tested, with inclusive limits: 180 by 60 passes, but 140 by
  // 120 is too small. Height has an upper limit only.
  const float horizontal = std::max(size.x, size.z);
  return horizontal >= MinEnvironmentHorizontal && horizontal <= MaxEnvironmentHorizontal &&
         size.y <= MaxEnvironmentHeight;
}

void QamProductionVisualController::SetLegacyWorldVisible(bool visible) {
  for (std::string_view name : LegacyWorldRoots) {
    engine::GameObject* root = engine::GameObject::Find(name);
    if (!root) continue;
    for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
      // Production objects placed below a legacy root keep their own state, whichever way the old
      // world is switched.
      if (!IsProductionRenderer(r->transform())) r->SetEnabled(visible);
    }
  }
  // Independent of `visible`, the safety ground is not drawn. Only its renderers are changed, so
  // its other components go on as before.
  SetAllRenderers(engine::GameObject::Find(kSafetyGround), false);
}

void QamProductionVisualController::HideLegacyRenderers(engine::GameObject* root) {
  if (!root) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    if (!IsProductionRenderer(r->transform())) r->SetEnabled(false);
  }
}

bool QamProductionVisualController::IsProductionRenderer(const engine::Transform* transform) {
  // Starts at the object itself and climbs to the top, so one prefixed name covers a whole
  // subtree. Names starting with "QAM_EXT_" do not match.
  for (const engine::Transform* t = transform; t; t = t->parent()) {
    if (t->gameObject()->name().starts_with(ProductionRoot)) return true;
  }
  return false;
}

void QamProductionVisualController::SetProductionRenderers(engine::GameObject* root, bool enabled) {
  if (!root) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) SetProductionRenderer(r, enabled);
}

void QamProductionVisualController::EnsureUsableMaterials(engine::GameObject* root) {
  if (!root) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) MakeUsable(r);
}

void QamProductionVisualController::SetProductionRenderer(engine::Renderer* r, bool enabled) {
  const std::string& name = r->gameObject()->name();
  // The order of the cases matters: the hidden prefix wins over any requested state, and a
  // replaced placeholder stays off even when it should be enabled. Switching off skips the
  // replacement lookup, which could not change the result.
  if (name.starts_with(kHiddenUntextured)) {
    r->SetEnabled(false);
  } else if (enabled && HasExternalReplacement(name)) {
    r->SetEnabled(false);
  } else {
    r->SetEnabled(enabled);
  }
}

void QamProductionVisualController::PrepareModelRenderers(const std::vector<engine::Renderer*>& renderers) {
  // Shadow settings are plain fields and enabling runs no code, so one pass does what the two whole walks did.
  for (engine::Renderer* r : renderers) {
    MakeUsable(r);
    SetProductionRenderer(r, true);
  }
}

bool QamProductionVisualController::HasExternalReplacement(std::string_view name) {
  // The lookup is made afresh each time and nothing is cached, so a replacement that appears or
  // disappears takes effect the next time the renderer is enabled.
  const ExternalReplacementRule rule = ExternalReplacementFor(name);
  if (rule.always) return true;
  if (rule.byRoadSurfaces && engine::GameObject::Find(RoadSurfacesName)) return true;
  // The empty check comes first so that Find is not called for names that have no replacement.
  return !rule.replacementName.empty() && engine::GameObject::Find(rule.replacementName);
}

QamProductionVisualController::ExternalReplacementRule QamProductionVisualController::ExternalReplacementFor(
    std::string_view name) {
  ExternalReplacementRule rule;
  auto named = [&rule](std::string_view prefix, std::string_view rest) {
    rule.replacementName.reserve(prefix.size() + rest.size());
    rule.replacementName.append(prefix).append(rest);
    return rule;
  };
  // A main road without the road surfaces goes on to the later rules, which none of them matches.
  if (name == "ROAD_MAIN_EW" || name == "ROAD_MAIN_NS" || name == "ROAD_DIAGONAL") {
    rule.byRoadSurfaces = true;
    return rule;
  }
  if (name.starts_with("BUILDING_")) return named("QAM_EXT_BUILDING_", name);
  // Both prefixes are 11 characters long, so substr(11) leaves just the suffix. TREE_TRUNK_04 and
  // TREE_CROWN_04 both give QAM_EXT_TREE_04, and one imported tree thus replaces both parts.
  if (name.starts_with("TREE_TRUNK_") || name.starts_with("TREE_CROWN_")) return named("QAM_EXT_TREE_", name.substr(11));
  if (name.starts_with("ROOF_")) {
    rule.always = true;
    return rule;
  }
  // "CENTRAL_COVER_" needs its own test because starts_with looks only at the beginning of the
  // name, where "COVER_" does not match it.
  if (name.starts_with("ROCK_") || name.starts_with("COVER_") || name.starts_with("CENTRAL_COVER_") ||
      name == "LANDMARK_TOWER") {
    return named(ExternalPrefix, name);
  }
  // The rule is still in its default state here, so HasExternalReplacement returns false and the
  // placeholder may be shown.
  return rule;
}

}  // namespace Zor::Presentation
