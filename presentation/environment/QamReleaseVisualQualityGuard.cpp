#include "presentation/environment/QamReleaseVisualQualityGuard.h"

#include <fmt/format.h>

#include <string>

#include "engine/core/ObjectListing.h"
#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"

namespace Zor::BattleRoyale {

namespace {

struct InstanceSlot {
  engine::Ref<QamReleaseVisualQualityGuard> instance;
};

InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

bool InMatch() { return engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match"); }

void Report(const std::string& who, const QamReleaseVisualQualityGuard::Verdict& verdict) {
  if (!verdict.approved) {
    engine::Log::Error("QAM RELEASE QUALITY FAIL: participant '" + who + "' has no approved QAM character visual.");
  }
  if (verdict.placeholder) {
    engine::Log::Error("QAM RELEASE QUALITY FAIL: preview/placeholder visual is visible for participant '" + who +
                       "'.");
  }
}

bool Loads(std::string_view path) {
  return static_cast<bool>(engine::Resources::LoadTemplate(path)) || engine::Resources::LoadObject(path) != nullptr;
}

bool IsProductionCharacterName(std::string_view name) {
  return engine::ContainsIgnoreCase(name, "QAM_PRODUCTION_CHARACTER") ||
         engine::ContainsIgnoreCase(name, "QAM_ProductionCharacter");
}

bool IsHipsBone(std::string_view name) {
  if (engine::EqualsIgnoreCase(name, "Hips")) return true;
  return name.size() > 5 && engine::EndsWithIgnoreCase(name, ":Hips");
}

bool HasHipsBelow(const engine::Transform& t) {
  for (int i = 0; i < t.childCount(); ++i) {
    const engine::Transform* child = t.GetChild(i);
    if (IsHipsBone(child->gameObject()->name()) || HasHipsBelow(*child)) return true;
  }
  return false;
}

// Whether some object beneath `t` (inactive included) is a production character with a "Hips" bone below it.
bool HasRiggedProductionCharacter(const engine::Transform& t) {
  for (int i = 0; i < t.childCount(); ++i) {
    const engine::Transform* child = t.GetChild(i);
    if (IsProductionCharacterName(child->gameObject()->name()) && HasHipsBelow(*child)) return true;
    if (HasRiggedProductionCharacter(*child)) return true;
  }
  return false;
}

}  // namespace

void QamReleaseVisualQualityGuard::Bootstrap() {
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_ReleaseVisualQualityGuard");
  engine::DontDestroyOnLoad(go);
  QamReleaseVisualQualityGuard* guard = go->AddComponent<QamReleaseVisualQualityGuard>().get();
  Slot().instance = guard;
  engine::SceneManager::sceneLoaded().Add(guard, &QamReleaseVisualQualityGuard::OnSceneLoaded);
}

void QamReleaseVisualQualityGuard::Awake() { participantAuditReadyAt = engine::Time::unscaledTime() + 14.0f; }

void QamReleaseVisualQualityGuard::OnDestroy() {
  if (Slot().instance.get() != this) return;
  engine::SceneManager::sceneLoaded().Remove(this, &QamReleaseVisualQualityGuard::OnSceneLoaded);
  Slot().instance = nullptr;
}

void QamReleaseVisualQualityGuard::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  participantAuditReadyAt = engine::Time::unscaledTime() + 14.0f;
  staticAssetsChecked = false;
  nextAudit = 0.0f;
  kept_.clear();
}

void QamReleaseVisualQualityGuard::Update() {
  if (!InMatch()) return;
  if (!staticAssetsChecked) {
    staticAssetsChecked = true;
    CheckAssets();
    CheckEnvironment();
  }
  const float now = engine::Time::unscaledTime();
  if (now < participantAuditReadyAt || now < nextAudit) return;
  nextAudit = now + 1.0f;
  AuditParticipants();
}

void QamReleaseVisualQualityGuard::AuditParticipants() {
  ++audits_;
  for (const MatchParticipant* participant : engine::FindObjectsOfType<MatchParticipant>()) {
    Kept& kept = kept_[participant->GetInstanceID()];
    if (kept.audit == 0 || !StillHolds(kept)) Renew(kept, *participant);
    kept.audit = audits_;
    Report(participant->gameObject()->name(), kept.verdict);
  }
  std::erase_if(kept_, [this](const auto& entry) { return entry.second.audit != audits_; });
}

bool QamReleaseVisualQualityGuard::StillHolds(const Kept& kept) {
  if (kept.hierarchy != engine::Transform::HierarchyVersion() || kept.paths != engine::ObjectPathVersion() ||
      kept.attach != engine::ComponentAttachVersion()) {
    return false;
  }
  for (const RendererState& state : kept.renderers) {
    const engine::Renderer* r = state.renderer.get();
    if (!r || r->IsDestroyed() || r->enabled() != state.enabled ||
        r->gameObject()->activeInHierarchy() != state.active) {
      return false;
    }
  }
  return true;
}

void QamReleaseVisualQualityGuard::Renew(Kept& kept, const MatchParticipant& participant) {
  kept.hierarchy = engine::Transform::HierarchyVersion();
  kept.paths = engine::ObjectPathVersion();
  kept.attach = engine::ComponentAttachVersion();
  kept.renderers.clear();
  // Every renderer that can become shown without a new version: a destroyed one never comes back.
  for (engine::Renderer* r : participant.gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
    kept.renderers.push_back({engine::Ref<engine::Renderer>(r), r->enabled(), r->gameObject()->activeInHierarchy()});
  }
  kept.verdict = Judge(participant);
}

void QamReleaseVisualQualityGuard::CheckAssets() {
  for (std::string_view path : RequiredProductionAssets) {
    if (!Loads(path)) {
      engine::Log::Error("QAM RELEASE QUALITY FAIL: realistic Production model missing: " + std::string(path));
    }
  }
  for (int i = 1; i <= 6; ++i) {
    const std::string path = fmt::format("Models/QAM/Production/qam_character_{:02}", i);
    if (!Loads(path)) {
      engine::Log::Error("QAM RELEASE QUALITY FAIL: realistic Production rigged character missing: " + path);
    }
  }
}

void QamReleaseVisualQualityGuard::CheckEnvironment() {
  engine::GameObject* root = engine::GameObject::Find("QAM_PRODUCTION_ENVIRONMENT");
  if (!root) {
    engine::Log::Warning(
        "QAM RELEASE QUALITY: Environment V2 has not initialized yet; runtime authority will retry after scene "
        "load.");
    return;
  }
  if (root->GetComponentsInChildren<engine::Renderer>(true).size() <= 7) {
    engine::Log::Error("QAM RELEASE QUALITY FAIL: authored production environment has insufficient render geometry.");
  }
  if (root->GetComponentsInChildren<engine::Collider>(true).size() <= 7) {
    engine::Log::Error(
        "QAM RELEASE QUALITY FAIL: authored production environment has insufficient collision geometry.");
  }
}

void QamReleaseVisualQualityGuard::CheckParticipant(const MatchParticipant& participant) {
  Report(participant.gameObject()->name(), Judge(participant));
}

QamReleaseVisualQualityGuard::Verdict QamReleaseVisualQualityGuard::Judge(const MatchParticipant& participant) {
  bool approved = false;
  bool placeholder = false;
  // Every renderer below the participant shares its root: the root's name is looked at once, for the first renderer
  // shown, and each answer is sought only until it is known.
  bool rootLookedAt = false;
  for (const engine::Renderer* r : participant.gameObject()->GetComponentsInChildren<engine::Renderer>()) {
    if (!r->enabled() || !r->gameObject()->activeInHierarchy()) continue;
    if (!rootLookedAt) {
      rootLookedAt = true;
      placeholder = engine::ContainsIgnoreCase(r->transform()->root()->gameObject()->name(), "RiggedPreview");
    }
    const std::string& name = r->gameObject()->name();
    if (!approved && IsProductionCharacterName(name)) approved = true;
    if (!placeholder &&
        (engine::ContainsIgnoreCase(name, "Capsule") || engine::ContainsIgnoreCase(name, "Placeholder") ||
         engine::ContainsIgnoreCase(name, "Preview"))) {
      placeholder = true;
    }
    if (approved && placeholder) break;
  }
  return {approved || HasRiggedProductionCharacter(*participant.transform()), placeholder};
}

}  // namespace Zor::BattleRoyale
