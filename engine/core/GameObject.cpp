/*
 * Implements game objects as a thin layer over the application's ObjectStore: methods check their
 * arguments, change the object's own state, then tell the store or the listing counters. Plain
 * names and prefixes are looked up through the store's name index, while tags, slash paths and
 * component type names are found by walking lists. Whatever calls Store() needs a current
 * Application.
 */
#include "engine/core/GameObject.h"

#include <fmt/format.h>

#include <typeindex>
#include <unordered_map>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectListing.h"

namespace engine {
namespace {
ObjectStore& Store() { return Application::Current()->store(); }
std::uint64_t g_layerVersion = 1;  // main thread only, as the objects
}  // namespace

// The size is read before the insertion, so the first type gets 0, the next 1, and so on. For a
// known type emplace changes nothing and returns the slot already given; slots are never reused.
int detail::ComponentTypeSlot(const std::type_info& type) {
  static std::unordered_map<std::type_index, int> slots;
  return slots.emplace(type, static_cast<int>(slots.size())).first->second;
}

GameObject::GameObject(Key, std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

void GameObject::OnNameChanged(const std::string& oldName) {
  detail::NoteObjectRenamedOrMoved(GetInstanceID());
  detail::NoteObjectRepathed(GetInstanceID());
  if (transform_) transform_->NoteSubtreeChanged();
  // The name index drops freed objects by their current name, so it follows every rename.
  if (auto* app = Application::Current()) app->store().Renamed(this, oldName);
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return Store().CreateGameObject(std::move(name), parent);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active || freed_) return;
  activeSelf_ = active;
  Store().UpdateActivation(this);
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Warning(fmt::format("Layer {} is outside 0-31; clamped.", layer), this);
    layer = layer < 0 ? 0 : 31;
  }
  // Compared after clamping: layer 40 on an object already at 31 logs a warning but leaves the
  // version alone.
  if (layer_ != layer) ++g_layerVersion;
  layer_ = layer;
}

std::uint64_t LayerVersion() { return g_layerVersion; }

// Built from the leaf upwards: "c" becomes "b/c", then "a/b/c". The result has no leading slash.
std::string GameObject::GetFullPath() const {
  std::string path = name();
  for (Transform* t = transform_->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

// Takes ownership even when it refuses: the component is then destroyed on return.
Component* GameObject::AddComponentInstance(std::unique_ptr<Component> component) {
  if (!component || IsDestroyed()) return nullptr;
  return Store().Attach(this, std::move(component));
}

bool GameObject::RefuseSecond(std::string_view typeName) {
  Log::Warning(fmt::format("The component {} can't be added because {} already contains one and allows only one.",
                           typeName, name()),
               this);
  return true;
}

// Compares the exact type name, so a derived type that declares its own name does not match its
// base's.
Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
  for (auto& c : components_)
    if (Sees(*c, IsDestroyed()) && c->TypeName() == typeName) return c.get();
  return nullptr;
}

std::vector<Component*> GameObject::components() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  ForEachComponent([&out](Component* c) { out.push_back(c); });
  return out;
}

// "/a/b/c" splits into first "a" and tail "b/c", and the leading slash demands an "a" without a
// parent. "a/b" may start at any depth.
GameObject* GameObject::Find(std::string_view name) {
  auto& objs = Store().objects();
  if (name.find('/') != std::string_view::npos) {
    bool rooted = name.front() == '/';
    std::string_view rest = rooted ? name.substr(1) : name;
    auto slash = rest.find('/');
    std::string_view first = rest.substr(0, slash);
    std::string_view tail = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    for (auto& o : objs) {
      // Several objects can share the first name, so one without the tail below it does not end
      // the search.
      if (!o || o->freed_ || o->IsDestroyed() || o->name() != first) continue;
      if (rooted && o->transform_->parent()) continue;
      Transform* t = tail.empty() ? o->transform_ : o->transform_->Find(tail);
      if (t && t->gameObject()->activeInHierarchy() && !t->gameObject()->IsDestroyed()) return t->gameObject();
    }
    return nullptr;
  }
  if (const auto* named = Store().Named(name)) {
    for (GameObject* o : *named) {
      if (!o->freed_ && !o->IsDestroyed() && o->activeInHierarchy_) return o;
    }
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindAll(std::string_view name, bool includeInactive) {
  std::vector<GameObject*> out;
  if (const auto* named = Store().Named(name)) {
    for (GameObject* o : *named) {
      if (o->freed_ || o->IsDestroyed()) continue;
      if (!includeInactive && !o->activeInHierarchy_) continue;
      out.push_back(o);
    }
  }
  return out;
}

// The index gives candidates by name alone; freed, destroyed and unwanted inactive ones are
// dropped here.
std::vector<GameObject*> GameObject::FindAllWithNamePrefix(std::string_view prefix, bool includeInactive) {
  std::vector<GameObject*> out = Store().NamedWithPrefix(prefix);
  std::erase_if(out, [includeInactive](const GameObject* o) {
    return o->freed_ || o->IsDestroyed() || (!includeInactive && !o->activeInHierarchy_);
  });
  return out;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  // Entries in the object list can be null, so that test comes first.
  for (auto& o : Store().objects()) {
    if (o && !o->freed_ && !o->IsDestroyed() && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (auto& o : Store().objects()) {
    if (o && !o->freed_ && !o->IsDestroyed() && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  }
  return out;
}

void Destroy(Object* object, float delay) {
  // Without an Application there is no store to reach, so the call does nothing.
  if (!object || !Application::Current()) return;
  Store().MarkDestroy(object, delay);
}

void DestroyImmediate(Object* object) {
  if (!object || !Application::Current()) return;
  Store().DestroyNow(object);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object || object->IsDestroyed()) return;
  // Only roots are accepted, as the persistent scene handle is spread from the object down through
  // its children.
  if (object->transform()->parent()) {
    Log::Warning("DontDestroyOnLoad only works for root objects; " + object->name() + " has a parent.", object);
    return;
  }
  object->persistent_ = true;
  object->SetSceneHandleRecursive(kPersistentScene);
}

void GameObject::SetSceneHandleRecursive(int handle) {
  if (sceneHandle_ != handle) {
    detail::AdvanceObjectListingVersion();
    detail::NoteObjectRenamedOrMoved(GetInstanceID());
  }
  sceneHandle_ = handle;
  // Descends even when this object's handle already matched, since a child's may differ.
  for (Transform* ch : transform_->children()) ch->gameObject()->SetSceneHandleRecursive(handle);
}

// The constructor and destructor pair the calls, so EndBuild also runs when an exception leaves
// the scope.
BuildScope::BuildScope() { Store().BeginBuild(); }
BuildScope::~BuildScope() { Store().EndBuild(); }

namespace detail {
const std::vector<Component*>& RegistryFor(std::type_index type, CastFn cast) {
  return Store().Registry(type, cast);
}
bool IsFindable(const Component* c, bool includeInactive) {
  if (!c || c->IsDestroyed()) return false;
  GameObject* go = c->gameObject();
  if (!go || go->IsDestroyed()) return false;
  return includeInactive || go->activeInHierarchy();
}
}  // namespace detail

Component* FindObjectByTypeName(std::string_view typeName, bool includeInactive) {
  // The store lists components object by object; "first" means the earliest created, as for every find.
  Component* first = nullptr;
  for (Component* c : Store().AllComponents()) {
    // The cheap ID test spares a name comparison. With matching, findable components of IDs 12, 5
    // and 9, 12 is taken, 5 replaces it and 9 is skipped.
    if (first && c->GetInstanceID() > first->GetInstanceID()) continue;
    if (c->TypeName() == typeName && detail::IsFindable(c, includeInactive)) first = c;
  }
  return first;
}

}  // namespace engine
