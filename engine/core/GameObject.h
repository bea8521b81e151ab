#pragma once
// engine::GameObject: a Transform (always present), components in the order added, active state, layer, tag, the
// scene it belongs to and a persistent flag.
//
// Builds: while a BuildScope is open (scene builders, template builders, Instantiate copies), AddComponent only
// attaches. When the outermost scope closes, Awake then OnEnable run for every new component of the finished tree,
// ordered by execution order, then hierarchy order. Outside builds, AddComponent on an active object runs Awake (and
// OnEnable when enabled) at once; on an inactive object they wait for its first activation.
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine {

class Transform;

class GameObject final : public Object {
  struct Key {};

 public:
  GameObject(Key, std::string name);
  ~GameObject() override;

  /// Creates a game object in the active scene (under `parent` when given).
  static GameObject* Create(std::string name = "New Game Object", Transform* parent = nullptr);

  Transform* transform() const { return transform_; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activates or deactivates the object (and so its subtree in the hierarchy).
  void SetActive(bool active);
  int layer() const { return layer_; }
  /// Sets the layer (0-31; other values are clamped with a warning).
  void SetLayer(int layer);
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// The scene the object belongs to (the persistent set for persistent objects).
  Scene scene() const { return Scene(sceneHandle_); }
  /// True when the object (a root) survives scene loads.
  bool isPersistent() const { return persistent_; }
  std::string_view TypeName() const override { return "GameObject"; }
  /// "root/child/name".
  std::string GetFullPath() const;

  /// Adds a component of type T (its required companions first). Returns an empty Ref on a destroyed object or for a
  /// second component of a type that allows only one (with a warning).
  template <class T>
  Ref<T> AddComponent();
  /// Adds an already constructed component (used by cloning and templates).
  Component* AddComponentInstance(std::unique_ptr<Component> component);
  // Lookups from a live object skip components and objects marked for destruction (as every find does); on a marked
  // object they still see its marked components and subtree, so its own OnDisable / OnDestroy can unsubscribe.

  /// The first component of type T (T may be an interface), or nullptr.
  template <class T>
  T* GetComponent() const;
  template <class T>
  bool TryGetComponent(T*& out) const {
    out = GetComponent<T>();
    return out != nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const;
  /// Depth-first, pre-order, this object first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  /// This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;
  /// The first component whose TypeName() equals `typeName`.
  Component* GetComponentByTypeName(std::string_view typeName) const;
  /// Every component in the order added (the Transform first).
  std::vector<Component*> components() const;
  /// Calls `fn(Component*)` for each component components() lists, in the same order, without building a list; `fn`
  /// must not add or remove components (collect references first when callbacks may).
  template <class Fn>
  void ForEachComponent(Fn&& fn) const {
    for (const auto& c : components_)
      if (!c->freed_) fn(c.get());
  }

  /// The first active object with this name; a name with '/' is a path from a root.
  static GameObject* Find(std::string_view name);
  /// Every object with this name, in creation order (inactive ones too when asked).
  static std::vector<GameObject*> FindAll(std::string_view name, bool includeInactive);
  /// Every object whose name starts with `prefix`, in creation order (inactive ones too when asked).
  static std::vector<GameObject*> FindAllWithNamePrefix(std::string_view prefix, bool includeInactive);
  /// The first active object with the tag.
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 protected:
  void OnNameChanged(const std::string& oldName) override;

 private:
  friend class ObjectStore;
  friend class Transform;
  friend class Component;
  friend void DontDestroyOnLoad(GameObject* object);
  void SetSceneHandleRecursive(int handle);
  template <class T>
  void AddRequired(TypeList<>) {}
  template <class T, class R, class... Rest>
  void AddRequired(TypeList<R, Rest...>) {
    if (!GetComponent<R>()) AddComponent<R>();
    AddRequired<T>(TypeList<Rest...>{});
  }
  bool RefuseSecond(std::string_view typeName);
  /// Whether a lookup sees `c`: never once freed; while marked, only from a marked object.
  static bool Sees(const Component& c, bool fromMarked) { return !c.freed_ && (fromMarked || !c.IsDestroyed()); }
  /// dynamic_cast<T*>(c), remembered per dynamic type of `c` (a failed cast walks the whole class hierarchy).
  template <class T>
  static T* CastTo(Component* c);
  /// CastTo's first ask for a dynamic type: gives `c` its slot and records where its T part lies (or that it has none).
  template <class T>
  [[gnu::noinline]] static std::ptrdiff_t LearnCastOffset(Component* c);
  template <class T>
  T* FirstOwn(bool fromMarked) const;
  template <class T>
  void AppendOwn(std::vector<T*>& out, bool fromMarked) const;
  /// Visits `go` and its descendants in pre-order until `visit` returns false (then returns false); inactive ones
  /// are skipped unless `includeInactive`, marked ones unless `fromMarked` (a walk from a marked object).
  template <class Node, class Visit>
  static bool WalkPreorder(const Node& go, bool includeInactive, bool fromMarked, const Visit& visit);

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  bool freed_ = false;
  int layer_ = 0;
  std::string tag_ = "Untagged";
  int sceneHandle_ = 0;
  std::size_t storeIndex_ = 0;
};

/// Destroys an object (game object, component or asset) after `delay` seconds of scaled time. From the call on (or
/// from the delay's end) it and its subtree read as destroyed; OnDisable and OnDestroy run in the frame's
/// destruction step.
void Destroy(Object* object, float delay = 0.0f);
/// Destroys at once (OnDisable, OnDestroy, freed); safe while the engine iterates any of its lists.
void DestroyImmediate(Object* object);
/// Makes a root object survive scene loads; a child is refused with a warning.
void DontDestroyOnLoad(GameObject* object);

/// Opens a build: AddComponent only attaches until the outermost scope closes, then the new components awaken in
/// execution order, then hierarchy order.
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

namespace detail {
/// A small number per dynamic component type, the same for every object of that type.
int ComponentTypeSlot(const std::type_info& type);
/// Per dynamic type slot, where the T part of such a component lies (kUnknown until first asked, kNotCastable).
template <class T>
struct CastOffsets {
  static constexpr std::ptrdiff_t kUnknown = std::numeric_limits<std::ptrdiff_t>::min();
  static constexpr std::ptrdiff_t kNotCastable = std::numeric_limits<std::ptrdiff_t>::max();
  static inline std::vector<std::ptrdiff_t> bySlot;
};
using CastFn = bool (*)(Component*);
/// Components castable to a type (the per-type registry), in creation order; may hold destroyed entries.
const std::vector<Component*>& RegistryFor(std::type_index type, CastFn cast);
bool IsFindable(const Component* c, bool includeInactive);
/// A registry entry as T: the registry holds only components castable to T, so a component type needs no runtime
/// check; an interface is cast across.
template <class T>
T* RegistryCast(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>) {
    return static_cast<T*>(c);
  } else {
    return dynamic_cast<T*>(c);
  }
}
}  // namespace detail

/// The first live component of type T (T may be an interface) over the loaded scenes and the persistent set.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  const auto& reg = detail::RegistryFor(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
  for (Component* c : reg) {
    if (detail::IsFindable(c, includeInactive)) return detail::RegistryCast<T>(c);
  }
  return nullptr;
}

/// Every live component of type T in creation order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  const auto& reg = detail::RegistryFor(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
  std::vector<T*> out;
  out.reserve(reg.size());
  for (Component* c : reg) {
    if (detail::IsFindable(c, includeInactive)) out.push_back(detail::RegistryCast<T>(c));
  }
  return out;
}

/// Calls `f(T*)` with every component FindObjectsOfType<T>(includeInactive) lists, in the same order, without
/// building the list. `f` must attach and destroy no component of type T.
template <class T, class F>
void ForEachObjectOfType(F&& f, bool includeInactive = false) {
  const auto& reg = detail::RegistryFor(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
  for (Component* c : reg) {
    if (detail::IsFindable(c, includeInactive)) f(detail::RegistryCast<T>(c));
  }
}

/// The first component FindObjectsOfType<T>(includeInactive) lists for which `pred(T*)` holds, or null, without
/// building the list.
template <class T, class P>
T* FindFirstObjectOfType(P&& pred, bool includeInactive = false) {
  const auto& reg = detail::RegistryFor(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
  for (Component* c : reg) {
    if (!detail::IsFindable(c, includeInactive)) continue;
    T* t = detail::RegistryCast<T>(c);
    if (pred(t)) return t;
  }
  return nullptr;
}

/// The same for the components created after the object with instance id `afterId`; `newest` receives the newest
/// instance id among the components of type T created after it, live or not (`afterId` when there is none), for the
/// next call. The cost follows the number of such components, not of all of type T.
template <class T>
std::vector<T*> FindObjectsOfTypeCreatedAfter(std::int64_t afterId, std::int64_t& newest, bool includeInactive = false) {
  const auto& reg = detail::RegistryFor(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
  // The registry lists components in creation order, so instance ids rise along it.
  std::size_t first = reg.size();
  while (first > 0 && reg[first - 1]->GetInstanceID() > afterId) --first;
  newest = first < reg.size() ? reg.back()->GetInstanceID() : afterId;
  std::vector<T*> out;
  for (std::size_t i = first; i < reg.size(); ++i) {
    if (detail::IsFindable(reg[i], includeInactive)) out.push_back(detail::RegistryCast<T>(reg[i]));
  }
  return out;
}

/// The first live component with the given type name, in creation order.
Component* FindObjectByTypeName(std::string_view typeName, bool includeInactive = false);

// ---- templates ----

template <class T>
Ref<T> GameObject::AddComponent() {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
  if (IsDestroyed()) return {};
  if constexpr (requires { typename T::RequiredComponents; }) {
    AddRequired<T>(typename T::RequiredComponents{});
  }
  if constexpr (requires { T::kDisallowMultiple; }) {
    if (GetComponent<T>() && RefuseSecond(T::kTypeName)) return {};
  }
  auto c = std::make_unique<T>();
  T* raw = c.get();
  AddComponentInstance(std::move(c));
  return Ref<T>(raw);
}

template <class T>
T* GameObject::CastTo(Component* c) {
  using Offsets = detail::CastOffsets<T>;
  // The common case, a slot whose offset is known, stays inline; the first ask for a slot takes the slow path.
  const int slot = c->typeSlot_;
  const std::vector<std::ptrdiff_t>& bySlot = Offsets::bySlot;
  std::ptrdiff_t offset = slot >= 0 && static_cast<std::size_t>(slot) < bySlot.size()
                              ? bySlot[static_cast<std::size_t>(slot)]
                              : Offsets::kUnknown;
  if (offset == Offsets::kUnknown) offset = LearnCastOffset<T>(c);
  if (offset == Offsets::kNotCastable) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
}

template <class T>
std::ptrdiff_t GameObject::LearnCastOffset(Component* c) {
  using Offsets = detail::CastOffsets<T>;
  if (c->typeSlot_ < 0) c->typeSlot_ = detail::ComponentTypeSlot(typeid(*c));
  const auto slot = static_cast<std::size_t>(c->typeSlot_);
  if (slot >= Offsets::bySlot.size()) Offsets::bySlot.resize(slot + 1, Offsets::kUnknown);
  std::ptrdiff_t& offset = Offsets::bySlot[slot];
  if (offset == Offsets::kUnknown) {
    // Every object of one most-derived type holds its T part at the same offset.
    T* t = dynamic_cast<T*>(c);
    offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : Offsets::kNotCastable;
  }
  return offset;
}

template <class T>
T* GameObject::FirstOwn(bool fromMarked) const {
  for (auto& c : components_) {
    if (!Sees(*c, fromMarked)) continue;
    if (auto* t = CastTo<T>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::AppendOwn(std::vector<T*>& out, bool fromMarked) const {
  for (auto& c : components_) {
    if (!Sees(*c, fromMarked)) continue;
    if (auto* t = CastTo<T>(c.get())) out.push_back(t);
  }
}

template <class T>
T* GameObject::GetComponent() const {
  return FirstOwn<T>(IsDestroyed());
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  AppendOwn(out, IsDestroyed());
  return out;
}

template <class Node, class Visit>
bool GameObject::WalkPreorder(const Node& go, bool includeInactive, bool fromMarked, const Visit& visit) {
  if (!includeInactive && !go.activeInHierarchy_) return true;
  if (!fromMarked && go.IsDestroyed()) return true;
  if (!visit(go)) return false;
  for (const auto* child : go.transform_->children()) {
    if (!WalkPreorder(*child->gameObject(), includeInactive, fromMarked, visit)) return false;
  }
  return true;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  const bool fromMarked = IsDestroyed();
  T* found = nullptr;
  WalkPreorder(*this, includeInactive, fromMarked, [&](const GameObject& go) {
    found = go.FirstOwn<T>(fromMarked);
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  const bool fromMarked = IsDestroyed();
  std::vector<T*> out;
  WalkPreorder(*this, includeInactive, fromMarked, [&](const GameObject& go) {
    go.AppendOwn(out, fromMarked);
    return true;
  });
  return out;
}

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_->GetComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine

#include "engine/core/Transform.h"
