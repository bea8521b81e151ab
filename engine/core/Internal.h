#pragma once
// Engine internals shared by the core sources: the object store, the routine scheduler and the scene state.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"

namespace engine {

class ObjectStore {
 public:
  ObjectStore();
  ~ObjectStore();

  GameObject* CreateGameObject(std::string name, Transform* parent);
  Component* Attach(GameObject* go, std::unique_ptr<Component> c);

  void BeginBuild() { ++buildDepth_; }
  void EndBuild();
  bool inBuild() const { return buildDepth_ > 0; }

  /// Recomputes activeInHierarchy below `go` and delivers the transitions.
  void UpdateActivation(GameObject* go);
  void SetComponentEnabled(Component* c, bool enabled);

  void MarkDestroy(Object* o, float delay);
  void DestroyNow(Object* o);
  void DestructionStep(double scaledTime);
  /// Destroys every object of a scene (all when handle is 0 and `all`).
  void DestroyScene(int sceneHandle, bool all);

  void StartPass();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  /// Frees zombies and compacts lists (end of frame).
  void Collect();

  const std::vector<Component*>& Registry(std::type_index type, detail::CastFn cast);
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  /// Objects by exact name, each list in creation order; may hold freed objects until the next Collect.
  const std::vector<GameObject*>* Named(std::string_view name) const;
  /// Every object whose name starts with `prefix`, in creation order (freed ones included until Collect).
  std::vector<GameObject*> NamedWithPrefix(std::string_view prefix) const;
  /// Moves `go` from its old name's list to its current name's.
  void Renamed(GameObject* go, const std::string& oldName);
  void ForEachLiveComponent(const std::function<void(Component&)>& fn);
  std::vector<Component*> AllComponents() const;

  int activeScene = 1;
  /// While a scene unloads, the scene that objects created meanwhile belong to (0 otherwise).
  int unloadingInto = 0;

 private:
  void Awaken(const std::vector<Component*>& comps);
  void AwakenOne(Component* c);
  void CollectSubtree(GameObject* go, std::vector<GameObject*>& out);
  void MarkSubtreeDestroyed(GameObject* go);
  void Teardown(GameObject* go);
  void TeardownComponent(Component* c);
  void Unlink(GameObject* go);
  void AddToUpdateLists(std::vector<Component*>& started);
  void RunList(std::vector<Component*>& list, int which);
  void SortForAwake(std::vector<Component*>& comps) const;

  void Unname(GameObject* go, const std::string& name);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<GameObject>> zombieObjects_;
  // The name index behind GameObject::Find and its kin.
  std::map<std::string, std::vector<GameObject*>, std::less<>> byName_;
  std::vector<std::unique_ptr<Component>> zombieComponents_;
  struct TypeRegistry {
    detail::CastFn cast;
    std::vector<Component*> items;
    // Whether a component of each dynamic type slot casts (-1 not asked yet): one cast per type, not per component.
    std::vector<std::int8_t> castsBySlot;
  };
  /// Whether `c` belongs in `reg` (its cast, asked once per dynamic type).
  static bool Casts(TypeRegistry& reg, Component* c);
  /// Notes a component just freed, for Collect to know which lists to compact.
  void NoteFreed(const Component* c);
  /// Whether `reg` may list a component freed since the last Collect.
  bool MayHoldFreed(const TypeRegistry& reg) const;
  std::unordered_map<std::type_index, TypeRegistry> registries_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> lists_[3];  // fixed, update, late
  std::vector<Component*> buildList_;
  std::vector<Object*> destroyQueue_;
  struct Delayed {
    Ref<Object> object;
    double due;
  };
  std::vector<Delayed> delayed_;
  int buildDepth_ = 0;
  bool dirty_ = false;
  /// Set when a component joins pendingStart_ or any component's enabled flag or object's activity changes.
  bool pendingMayStart_ = false;
  // The dynamic type slots of the components freed since the last Collect, and whether any had started or not.
  std::vector<int> freedSlots_;
  bool freedStarted_ = false;
  bool freedUnstarted_ = false;
  friend class Application;
};

class Scheduler {
 public:
  ~Scheduler();
  void Add(std::shared_ptr<detail::RoutineState> s) { states_.push_back(std::move(s)); }
  /// Resumes the waits of `kind` that are due.
  void ResumeDue(detail::WaitKind kind);
  /// Resumes a chain (checks owner and stop).
  void Resume(const std::shared_ptr<detail::RoutineState>& s);
  /// Stops every routine owned by `c` (deactivation only for those that stop on it).
  void StopAllFor(const Component* c, bool deactivation);
  void Stop(const std::shared_ptr<detail::RoutineState>& s);
  void Sweep();
  void DestroyAll();
  std::size_t activeCount() const { return states_.size(); }

 private:
  std::vector<std::shared_ptr<detail::RoutineState>> states_;
};

class SceneManagerState {
 public:
  struct SceneData {
    int handle;
    std::string name;
    bool loaded = false;
  };
  std::unordered_map<std::string, SceneManager::Builder> builders;
  std::vector<SceneData> scenes;  // live scenes (one active, plus the persistent set)
  int nextHandle = 2;
  std::string pending;
  bool hasPending = false;
  int loads = 0;
  Event<Scene, LoadSceneMode> sceneLoaded;
  Event<Scene> sceneUnloaded;
  const SceneData* Find(int handle) const {
    for (auto& s : scenes)
      if (s.handle == handle) return &s;
    return nullptr;
  }
};

/// The persistent set's scene handle.
inline constexpr int kPersistentScene = -1;

}  // namespace engine
