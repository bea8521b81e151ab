#include "presentation/characters/QamRigDiscovery.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/ObjectListing.h"
#include "engine/core/SceneManager.h"
#include "presentation/common/PresentationPasses.h"

namespace Zor::BattleRoyale {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

template <typename Test>
bool AnyNamed(const engine::Transform* t, const Test& test) {
  if (test(t->gameObject()->name())) return true;
  for (const engine::Transform* child : t->children()) {
    if (AnyNamed(child, test)) return true;
  }
  return false;
}

/// The candidate list of the last scan and what it was built from.
struct CandidateCache {
  std::vector<engine::Ref<engine::Transform>> refs;
  std::vector<engine::Transform*> live;
  const engine::Application* app = nullptr;
  int scene = 0;
  std::uint64_t version = 0;
  std::uint64_t renameOrMoveVersion = 0;
  std::int64_t newestSeen = 0;  // the newest game object's instance id at the last scan
  bool built = false;
};

CandidateCache& Cache() {
  static CandidateCache cache;
  return cache;
}

}  // namespace

bool QamRigDiscovery::ContainsAsciiLower(std::string_view haystack, std::string_view lowerNeedle) {
  // The needles are ASCII letters: folding ASCII alone decides (no other character folds onto these letters).
  if (lowerNeedle.empty()) return true;
  if (haystack.size() < lowerNeedle.size()) return false;
  const char first = lowerNeedle.front();
  for (std::size_t i = 0; i + lowerNeedle.size() <= haystack.size(); ++i) {
    if (Lower(haystack[i]) != first) continue;
    std::size_t j = 1;
    while (j < lowerNeedle.size() && Lower(haystack[i + j]) == lowerNeedle[j]) ++j;
    if (j == lowerNeedle.size()) return true;
  }
  return false;
}

bool QamRigDiscovery::IsCandidateName(std::string_view name) {
  return ContainsAsciiLower(name, "qam") && ContainsAsciiLower(name, "character");
}

namespace {

bool IsWorking(const engine::Animator* animator) {
  if (!animator || !animator->enabled() || !animator->runtimeAnimatorController()) return false;
  const auto& avatar = animator->avatar();
  return avatar && avatar->isValid() && avatar->isHuman();
}

}  // namespace

bool QamRigDiscovery::HasWorkingAnimator(const engine::Transform* root) {
  return IsWorking(root->gameObject()->GetComponentInChildren<engine::Animator>(true));
}

bool QamRigDiscovery::HasWorkingAnimator(const engine::Transform* root, AnimatorMemo& memo) {
  // The first animator in hierarchy order below the root can only change when a component is attached under it,
  // its subtree changes shape (both move its subtree stamp) or the one found goes; a root being destroyed sees its
  // subtree's destroyed components, so it is looked at afresh.
  const std::uint64_t stamp = root->subtreeStamp();
  const bool rootDestroyed = root->gameObject()->IsDestroyed();
  const bool foundGone = memo.found && (!memo.animator || memo.animator->IsDestroyed());
  if (rootDestroyed || !memo.known || foundGone || memo.root != root || memo.subtreeStamp != stamp) {
    engine::Animator* animator = root->gameObject()->GetComponentInChildren<engine::Animator>(true);
    memo.animator = animator;
    memo.found = animator != nullptr;
    memo.known = !rootDestroyed;
    memo.root = root;
    memo.subtreeStamp = stamp;
    return IsWorking(animator);
  }
  return IsWorking(memo.animator.get());
}

bool QamRigDiscovery::HasWeaponVisual(const engine::Transform* root) {
  if (!root) return false;
  return AnyNamed(root, [](std::string_view name) {
    return ContainsAsciiLower(name, "rifle") || ContainsAsciiLower(name, "smg") || ContainsAsciiLower(name, "weapon");
  });
}

bool QamRigDiscovery::HasWeaponVisual(const engine::Transform* root, WeaponVisualMemo& memo) {
  const std::uint64_t hierarchy = engine::Transform::HierarchyVersion();
  const std::uint64_t rename = engine::ObjectRenameOrMoveVersion();
  if (!memo.known || memo.root != root || memo.hierarchyVersion != hierarchy || memo.renameVersion != rename) {
    memo.answer = HasWeaponVisual(root);
    memo.root = root;
    memo.hierarchyVersion = hierarchy;
    memo.renameVersion = rename;
    memo.known = true;
  }
  return memo.answer;
}

const std::vector<engine::Transform*>& QamRigDiscovery::CandidateRoots() {
  CandidateCache& cache = Cache();
  const engine::Application* app = engine::Application::Current();
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  const std::uint64_t version = engine::ObjectListingVersion();
  const std::uint64_t renameOrMove = engine::ObjectRenameOrMoveVersion();
  const auto keep = [&cache](engine::GameObject* go) {
    if (IsCandidateName(go->name())) cache.refs.emplace_back(go->transform());
  };
  // A rename or scene move matters only for an object the last scan saw: a newer one is visited with its name and
  // scene of now by the scan of the objects created since.
  const bool seenRenamedOrMoved =
      cache.renameOrMoveVersion != renameOrMove &&
      engine::OldestObjectRenamedOrMovedSince(cache.renameOrMoveVersion) <= cache.newestSeen;
  if (!cache.built || cache.app != app || cache.scene != scene.handle() ||
      (cache.version != version && seenRenamedOrMoved)) {
    cache.refs.clear();
    cache.newestSeen = scene.ForEachGameObjectCreatedAfter(0, keep);
    cache.app = app;
    cache.scene = scene.handle();
    cache.renameOrMoveVersion = renameOrMove;
    cache.built = true;
  } else if (cache.version != version) {
    // Only objects were created since the last scan (none it saw renamed or moved between scenes): the earlier
    // candidates keep their names and scene, so the scan of the new objects after them gives the list a whole scan
    // would.
    std::erase_if(cache.refs, [](const engine::Ref<engine::Transform>& ref) {
      return !ref || ref->gameObject()->IsDestroyed();
    });
    cache.newestSeen = scene.ForEachGameObjectCreatedAfter(cache.newestSeen, keep);
    cache.renameOrMoveVersion = renameOrMove;
  }
  cache.version = version;  // a rename alone waits, as it always has, for the scene to gain an object
  // Destroying an object leaves the version as it was: the references tell which candidates are gone.
  cache.live.clear();
  for (const auto& ref : cache.refs) {
    if (ref) cache.live.push_back(ref.get());
  }
  return cache.live;
}

void QamRigDiscovery::OfferUnregisteredCandidates(std::vector<CandidateSlot>& slots,
                                                  const std::function<bool(std::int64_t)>& isRegistered,
                                                  const std::function<bool(engine::Transform*)>& tryRegister) {
  const std::vector<engine::Transform*>& roots = CandidateRoots();
  if (slots.size() > roots.size()) slots.resize(roots.size());
  for (std::size_t place = 0; place < roots.size(); ++place) {
    engine::Transform* t = roots[place];
    if (place == slots.size()) slots.emplace_back();
    CandidateSlot& slot = slots[place];
    if (slot.id != t->GetInstanceID()) slot = {t->GetInstanceID(), isRegistered(t->GetInstanceID()), {}};
    if (slot.registered || HasWorkingAnimator(t, slot.animatorCheck)) continue;
    slot.registered = tryRegister(t);
  }
}

void QamRigDiscovery::Ease(engine::Transform* bone, const engine::Quaternion& target, float fraction) {
  if (!bone) return;
  bone->SetLocalRotation(engine::Quaternion::Slerp(bone->localRotation(), target, fraction));
}

void QamRigDiscovery::EaseEuler(engine::Transform* bone, float x, float y, float z, float fraction) {
  if (bone) Ease(bone, engine::Quaternion::Euler(x, y, z), fraction);
}

bool QamRigDiscovery::InMatchScene() { return Presentation::ActiveSceneIs("Match"); }

}  // namespace Zor::BattleRoyale
