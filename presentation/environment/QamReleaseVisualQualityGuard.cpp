#include "presentation/environment/QamReleaseVisualQualityGuard.h"

#include <fmt/format.h>

#include <algorithm>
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

// The first "Hips" bone below `t`, or null.
engine::Transform* FindHipsBelow(const engine::Transform& t) {
  for (int i = 0; i < t.childCount(); ++i) {
    engine::Transform* child = t.GetChild(i);
    if (IsHipsBone(child->gameObject()->name())) return child;
    if (engine::Transform* hips = FindHipsBelow(*child)) return hips;
  }
  return nullptr;
}

// What HasRiggedProductionCharacter finds, as the model and its bone; {null, null} when it finds none.
std::pair<engine::Transform*, engine::Transform*> FindRiggedProductionCharacter(const engine::Transform& t) {
  for (int i = 0; i < t.childCount(); ++i) {
    engine::Transform* child = t.GetChild(i);
    if (IsProductionCharacterName(child->gameObject()->name())) {
      if (engine::Transform* hips = FindHipsBelow(*child)) return {child, hips};
    }
    if (auto found = FindRiggedProductionCharacter(*child); found.first) return found;
  }
  return {nullptr, nullptr};
}

// Whether some object beneath `t` (inactive included) is a production character with a "Hips" bone below it.
bool HasRiggedProductionCharacter(const engine::Transform& t) { return FindRiggedProductionCharacter(t).first; }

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
  watched_.clear();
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
  participants_ = engine::FindObjectsOfType<MatchParticipant>();
  byObject_.clear();
  for (const MatchParticipant* participant : participants_) {
    byObject_.emplace(participant->gameObject()->GetInstanceID(), participant->GetInstanceID());
  }
  MarkTouched();
  for (const MatchParticipant* participant : participants_) {
    const std::int64_t id = participant->GetInstanceID();
    Kept& kept = kept_[id];
    if (kept.audit == 0 || kept.touched || !StillHolds(kept, *participant)) Renew(kept, id, *participant);
    kept.audit = audits_;
    Report(participant->gameObject()->name(), kept.verdict);
  }
  std::erase_if(kept_, [this](const auto& entry) {
    if (entry.second.audit == audits_) return false;
    Unwatch(entry.second, entry.first);
    return true;
  });
}

void QamReleaseVisualQualityGuard::MarkTouched() {
  // Everything is worked out anew when the changes since the last audit are too many to list, or when a renamed
  // object may be a watched one. An object newer than every watched one can only have come below a participant
  // since its verdict was worked out by a state change (a renderer attached, a subtree holding one re-parented),
  // which touches that participant.
  changes_.clear();
  bool all = !engine::ComponentStateChangesSince(stateSeen_, changes_);
  stateSeen_ = engine::ComponentStateVersion();
  if (const std::uint64_t renames = engine::ObjectRenameOrMoveVersion(); renames != renamesSeen_) {
    if (engine::OldestObjectRenamedOrMovedSince(renamesSeen_) <= newestWatched_) all = true;
    renamesSeen_ = renames;
  }
  const auto touch = [this](std::int64_t participant) {
    if (auto it = kept_.find(participant); it != kept_.end()) it->second.touched = true;
  };
  if (all) {
    for (auto& [id, kept] : kept_) kept.touched = true;
    return;
  }
  for (const engine::ComponentStateChange& change : changes_) {
    // What it was under when last worked out (it may have left or been destroyed since) ...
    const auto [first, last] = watched_.equal_range(change.objectId);
    for (auto it = first; it != last; ++it) touch(it->second);
    // ... and what it is under now.
    if (!change.object) continue;
    for (const engine::Transform* t = change.object->transform(); t; t = t->parent()) {
      if (auto it = byObject_.find(t->gameObject()->GetInstanceID()); it != byObject_.end()) touch(it->second);
    }
  }
}

void QamReleaseVisualQualityGuard::Unwatch(const Kept& kept, std::int64_t id) {
  for (std::int64_t object : kept.watched) {
    const auto [first, last] = watched_.equal_range(object);
    for (auto it = first; it != last; ++it) {
      if (it->second == id) {
        watched_.erase(it);
        break;
      }
    }
  }
}

bool QamReleaseVisualQualityGuard::StillHolds(const Kept& kept, const MatchParticipant& participant) {
  // The shown renderers, their names and the root above them stay while no state change touched the participant
  // and no watched object was renamed (MarkTouched).
  if (kept.shownApproved) return true;
  if (!kept.rig.empty()) {
    // The rigged model approves it while the model and bone keep their names and their way up.
    const engine::Transform* above = participant.transform();
    for (std::size_t i = kept.rig.size(); i-- > 0;) {
      const engine::Transform* t = kept.rig[i].get();
      if (!t || t->IsDestroyed() || t->parent() != above) return false;
      above = t;
    }
    return IsHipsBone(kept.rig.front()->gameObject()->name()) &&
           IsProductionCharacterName(kept.rig[kept.rigModel]->gameObject()->name());
  }
  return kept.hierarchy == engine::Transform::HierarchyVersion() && kept.paths == engine::ObjectPathVersion() &&
         kept.attach == engine::ComponentAttachVersion();
}

void QamReleaseVisualQualityGuard::Renew(Kept& kept, std::int64_t id, const MatchParticipant& participant) {
  Unwatch(kept, id);
  kept.watched.clear();
  kept.touched = false;
  // Every renderer that can become shown, inactive ones included, and the way from it up to the root: a change of
  // one of these objects after it left the participant or was destroyed still names it.
  const engine::Transform* top = participant.transform();
  for (const engine::Renderer* r : participant.gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
    for (const engine::Transform* t = r->transform(); t && t != top; t = t->parent()) {
      kept.watched.push_back(t->gameObject()->GetInstanceID());
    }
  }
  for (const engine::Transform* t = top; t; t = t->parent()) kept.watched.push_back(t->gameObject()->GetInstanceID());
  std::sort(kept.watched.begin(), kept.watched.end());
  kept.watched.erase(std::unique(kept.watched.begin(), kept.watched.end()), kept.watched.end());
  for (std::int64_t object : kept.watched) watched_.emplace(object, id);
  if (!kept.watched.empty()) newestWatched_ = std::max(newestWatched_, kept.watched.back());
  kept.hierarchy = engine::Transform::HierarchyVersion();
  kept.paths = engine::ObjectPathVersion();
  kept.attach = engine::ComponentAttachVersion();
  kept.verdict = JudgeShown(participant);
  kept.shownApproved = kept.verdict.approved;
  kept.rig.clear();
  kept.rigModel = 0;
  if (!kept.verdict.approved) {
    const auto [model, hips] = FindRiggedProductionCharacter(*participant.transform());
    kept.verdict.approved = model != nullptr;
    for (engine::Transform* t = hips; t && t != participant.transform(); t = t->parent()) {
      if (t == model) kept.rigModel = kept.rig.size();
      kept.rig.emplace_back(t);
    }
  }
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
  Verdict verdict = JudgeShown(participant);
  if (!verdict.approved) verdict.approved = HasRiggedProductionCharacter(*participant.transform());
  return verdict;
}

QamReleaseVisualQualityGuard::Verdict QamReleaseVisualQualityGuard::JudgeShown(const MatchParticipant& participant) {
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
  return {approved, placeholder};
}

}  // namespace Zor::BattleRoyale
