/*
 * Owns the game objects and their components and takes them through awakening, start, per-frame
 * updates and destruction. A new component awakens at once, at the end of a build or when its
 * object is activated; it then waits for StartPass, which merges it into the three update lists.
 * Destruction goes in stages: marking, teardown with its callbacks, then Collect, which clears
 * freed pointers out of the lists before releasing the memory. Until Collect the lists may hold
 * freed entries, so loops test freed_. Version counters beside the store let callers keep cached
 * lookups.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include "engine/core/Internal.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectListing.h"

namespace engine {
namespace {

// Runs one lifecycle callback and logs whatever it throws as "Type.Method" with the component as
// context, so one failing component does not end the loop over the others. The handler still reads
// c, which therefore has to stay allocated through its own callback, even if that callback
// destroys it.
template <class F>
void Guard(F&& f, Component* c, const char* where) {
  try {
    f();
  } catch (...) {
    std::string w = fmt::format("{}.{}", c->TypeName(), where);
    Log::CurrentException(w, c);
  }
}

// Orders by execution order, then by instance id. For orders 0, 0, -5 with ids 7, 3, 9 the result
// is 9, 3, 7. The merges in StartPass and AddToUpdateLists need their input sorted by exactly this
// rule.
bool OrderLess(const Component* a, const Component* b) {
  return a->ExecutionOrder() != b->ExecutionOrder() ? a->ExecutionOrder() < b->ExecutionOrder()
                                                    : a->GetInstanceID() < b->GetInstanceID();
}

}  // namespace

namespace {
std::atomic<std::uint64_t> g_listingVersion{0};
std::uint64_t g_attachVersion = 0;    // main thread only, as attaching
std::uint64_t g_activityVersion = 0;  // main thread only, as activation and destruction

/// The objects of the latest counted component state changes (main thread only): change v sits at v % kSize.
class StateLog {
 public:
  std::uint64_t Version() const { return version_; }
  void Note(GameObject* object) {
    // Change 2048 overwrites change 0. The id is stored beside the weak reference so that it can
    // still be reported once the object is gone; a null object is noted with id 0.
    entries_[version_ % kSize] = {object ? object->GetInstanceID() : 0, Ref<GameObject>(object)};
    ++version_;
  }
  bool Since(std::uint64_t version, std::vector<ComponentStateChange>& out) const {
    // At version_ 3000 the oldest version answered is 952, since 3000 - 952 = 2048; from 951 on
    // back, entries have been overwritten. Testing for a version ahead of the log first keeps the
    // unsigned subtraction from wrapping.
    if (version > version_ || version_ - version > kSize) return false;
    for (std::uint64_t v = version; v < version_; ++v) {
      const Entry& e = entries_[v % kSize];
      out.push_back({e.id, e.object.get()});
    }
    return true;
  }

 private:
  struct Entry {
    std::int64_t id = 0;
    Ref<GameObject> object;
  };
  static constexpr std::uint64_t kSize = 2048;
  std::uint64_t version_ = 0;
  std::array<Entry, kSize> entries_{};
};

StateLog& StateChanges() {
  static StateLog log;
  return log;
}

/// The objects of the latest changes of one kind: change number v (counting from 0) sits at v % kSize.
class ChangeLog {
 public:
  // Read without the mutex; the acquire pairs with the release store in Note.
  std::uint64_t Version() const { return version_.load(std::memory_order_acquire); }
  void Note(std::int64_t objectId) {
    const std::lock_guard lock(mutex_);
    const std::uint64_t v = version_.load(std::memory_order_relaxed);
    ids_[v % kSize] = objectId;
    version_.store(v + 1, std::memory_order_release);
  }
  /// The lowest id noted since `version`: INT64_MAX when none was, 0 when that lies beyond what the log keeps.
  std::int64_t OldestSince(std::uint64_t version) {
    const std::lock_guard lock(mutex_);
    const std::uint64_t now = version_.load(std::memory_order_relaxed);
    // Ids start at 1, so 0 is below all of them and sends a caller that compares it with its
    // newest seen object to a full pass. With now at 1500, version 476 is still answered and 475
    // gives 0. If ids 40, 12 and 33 were noted since, the answer is 12.
    if (version > now || now - version > kSize) return 0;
    std::int64_t oldest = std::numeric_limits<std::int64_t>::max();
    for (std::uint64_t v = version; v < now; ++v) oldest = std::min(oldest, ids_[v % kSize]);
    return oldest;
  }

 private:
  static constexpr std::uint64_t kSize = 1024;
  std::mutex mutex_;  // guards ids_ and the writing of version_
  std::atomic<std::uint64_t> version_{0};
  std::array<std::int64_t, kSize> ids_{};
};

ChangeLog& Repaths() {
  static ChangeLog log;
  return log;
}
ChangeLog& RenamesOrMoves() {
  static ChangeLog log;
  return log;
}
}  // namespace

std::uint64_t ComponentAttachVersion() { return g_attachVersion; }

std::uint64_t ObjectActivityVersion() { return g_activityVersion; }

void detail::AdvanceObjectActivityVersion() { ++g_activityVersion; }

std::uint64_t ComponentStateVersion() { return StateChanges().Version(); }

bool ComponentStateChangesSince(std::uint64_t version, std::vector<ComponentStateChange>& out) {
  return StateChanges().Since(version, out);
}

void detail::NoteComponentStateChange(GameObject* object) { StateChanges().Note(object); }

std::uint64_t ObjectPathVersion() { return Repaths().Version(); }

std::int64_t OldestObjectRepathedSince(std::uint64_t version) { return Repaths().OldestSince(version); }

void detail::NoteObjectRepathed(std::int64_t objectId) { Repaths().Note(objectId); }

std::uint64_t ObjectListingVersion() { return g_listingVersion.load(std::memory_order_relaxed); }
std::uint64_t ObjectRenameOrMoveVersion() { return RenamesOrMoves().Version(); }

std::int64_t OldestObjectRenamedOrMovedSince(std::uint64_t version) { return RenamesOrMoves().OldestSince(version); }

void detail::NoteObjectRenamedOrMoved(std::int64_t objectId) { RenamesOrMoves().Note(objectId); }

void detail::AdvanceObjectListingVersion() { g_listingVersion.fetch_add(1, std::memory_order_relaxed); }

ObjectStore::ObjectStore() = default;
ObjectStore::~ObjectStore() = default;

GameObject* ObjectStore::CreateGameObject(std::string name, Transform* parent) {
  auto go = std::make_unique<GameObject>(GameObject::Key{}, std::move(name));
  GameObject* raw = go.get();
  // A nonzero unloadingInto overrides the active scene for objects created meanwhile.
  raw->sceneHandle_ = unloadingInto != 0 ? unloadingInto : activeScene;
  // Has to match the object's place in objects_, because Teardown finds the owning slot through
  // it. Collect renumbers when it closes gaps.
  raw->storeIndex_ = objects_.size();
  objects_.push_back(std::move(go));
  detail::AdvanceObjectListingVersion();
  // Ids only grow, so appending keeps each name's list in id order, which the binary search in
  // Renamed relies on.
  byName_[raw->name()].push_back(raw);
  // The transform is attached without a lifecycle of its own.
  auto t = std::make_unique<Transform>();
  Transform* tr = t.get();
  tr->gameObject_ = raw;
  // With awoken_ set, AwakenOne returns early, so the transform never enters the start queue.
  tr->awoken_ = true;
  tr->started_ = true;
  raw->transform_ = tr;
  raw->components_.push_back(std::move(t));
  // Registries already built must hear of each new component. A type not asked for yet needs
  // nothing here, as Registry scans all objects on first use.
  for (auto& [type, reg] : registries_) {
    if (Casts(reg, tr)) reg.items.push_back(tr);
  }
  if (parent) tr->SetParent(parent, false);
  return raw;
}

// Takes ownership of the component, updates counters and registries, and then settles when Awake
// runs: at the end of the build, now if the object is active, or otherwise when UpdateActivation
// finds the object switched on.
Component* ObjectStore::Attach(GameObject* go, std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = go;
  // SortForAwake compares this stored order, whereas OrderLess asks ExecutionOrder() each time.
  raw->order_ = raw->ExecutionOrder();
  go->components_.push_back(std::move(c));
  ++g_attachVersion;
  if (go->transform_) go->transform_->NoteSubtreeChanged();
  if (raw->stateVersioned_) detail::NoteComponentStateChange(go);
  for (auto& [type, reg] : registries_) {
    if (Casts(reg, raw)) reg.items.push_back(raw);
  }
  if (inBuild()) {
    buildList_.push_back(raw);
  } else if (go->activeInHierarchy_) {
    AwakenOne(raw);
  }
  return raw;
}

// Sets awoken_ before calling Awake, so that an activation from inside Awake cannot run it twice.
// Awake may destroy, disable or deactivate its own component, so all conditions are tested again
// before OnEnable. A disabled component on an active object still gets Awake and then waits in
// pendingStart_ until it is switched on.
void ObjectStore::AwakenOne(Component* c) {
  if (c->awoken_ || c->freed_ || c->IsDestroyed()) return;
  c->awoken_ = true;
  Guard([&] { c->Awake(); }, c, "Awake");
  if (!c->freed_ && !c->IsDestroyed() && c->enabled_ && c->gameObject_->activeInHierarchy_ && !c->enableCalled_) {
    c->enableCalled_ = true;
    Guard([&] { c->OnEnable(); }, c, "OnEnable");
  }
  if (!c->started_ && !c->freed_) {
    pendingStart_.push_back(c);
    pendingMayStart_ = true;
  }
}

// Sorts by stored order, then by the object's place in the hierarchy walk, then by the component's
// slot in its object. With root A (id 1), its child B and root C (id 5), the walk numbers A 0, B
// 1, C 2, so at equal order B's components awaken before C's even if B was created last.
void ObjectStore::SortForAwake(std::vector<Component*>& comps) const {
  // Hierarchy order: roots in creation order, then pre-order below each root.
  std::unordered_map<const GameObject*, std::size_t> index;
  std::vector<Transform*> roots;
  for (Component* c : comps) {
    Transform* r = c->gameObject_->transform_->root();
    if (std::find(roots.begin(), roots.end(), r) == roots.end()) roots.push_back(r);
  }
  std::sort(roots.begin(), roots.end(),
            [](Transform* a, Transform* b) { return a->gameObject_->GetInstanceID() < b->gameObject_->GetInstanceID(); });
  std::size_t next = 0;
  std::function<void(Transform*)> walk = [&](Transform* t) {
    index[t->gameObject_] = next++;
    for (Transform* ch : t->children_) walk(ch);
  };
  // Each tree that holds a listed component is walked in full, so the cost follows the size of the
  // trees and not the length of comps.
  for (Transform* r : roots) walk(r);
  std::unordered_map<const Component*, std::size_t> slot;
  for (Component* c : comps) {
    auto& v = c->gameObject_->components_;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i].get() == c) slot[c] = i;
  }
  std::stable_sort(comps.begin(), comps.end(), [&](Component* a, Component* b) {
    if (a->order_ != b->order_) return a->order_ < b->order_;
    auto ia = index[a->gameObject_], ib = index[b->gameObject_];
    if (ia != ib) return ia < ib;
    return slot[a] < slot[b];
  });
}

void ObjectStore::Awaken(const std::vector<Component*>& list) {
  std::vector<Component*> comps;
  for (Component* c : list) {
    // Components left out because their object is inactive are not lost: they stay unawoken, and
    // UpdateActivation awakens them when the object is switched on.
    if (!c->freed_ && !c->IsDestroyed() && c->gameObject_->activeInHierarchy_ && !c->awoken_) comps.push_back(c);
  }
  SortForAwake(comps);
  // An earlier Awake of the same build may deactivate a later object: its components wait for its activation.
  for (Component* c : comps)
    if (c->gameObject_->activeInHierarchy_) AwakenOne(c);
}

void ObjectStore::EndBuild() {
  // Builds nest and only the outermost end awakens: from depth 2 the first call leaves 1 and
  // returns, the second reaches 0. The list is moved out before Awaken, so a build begun inside an
  // Awake starts with an empty one.
  if (--buildDepth_ > 0) return;
  auto list = std::move(buildList_);
  buildList_.clear();
  Awaken(list);
}

// Lists a parent before its children. Teardown depends on this when it walks the result backwards
// to reach children first.
void ObjectStore::CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* ch : go->transform_->children_) CollectSubtree(ch->gameObject_, out);
}

// Recomputes activeInHierarchy_ for the whole subtree before any callback runs, so callbacks see
// the tree in its new state. Objects that went inactive get their OnDisable calls first; only then
// do the newly active ones get Awake or OnEnable. Objects whose state did not change get no
// callback.
void ObjectStore::UpdateActivation(GameObject* root) {
  std::vector<GameObject*> became_active, became_inactive;
  // Activity changes and re-parenting both come here: either may change what a counted component hangs in.
  bool counted = false;
  std::function<void(GameObject*, bool)> walk = [&](GameObject* go, bool parentActive) {
    for (std::size_t i = 0; !counted && i < go->components_.size(); ++i) counted = go->components_[i]->stateVersioned_;
    // A child with activeSelf_ true under an inactive parent becomes inactive, but its own flag is
    // kept, so switching the parent back on restores it.
    bool now = go->activeSelf_ && parentActive;
    if (now != go->activeInHierarchy_) {
      go->activeInHierarchy_ = now;
      pendingMayStart_ = true;
      detail::AdvanceObjectActivityVersion();
      (now ? became_active : became_inactive).push_back(go);
    }
    for (Transform* ch : go->transform_->children_) walk(ch->gameObject_, now);
  };
  Transform* p = root->transform_->parent_;
  // A root has no parent to hold it back and counts as being under an active one.
  walk(root, p ? p->gameObject_->activeInHierarchy_ : true);
  // One note for the top object covers the subtree, however many counted components it holds.
  if (counted) detail::NoteComponentStateChange(root);

  for (GameObject* go : became_inactive) {
    // A copy is walked because OnDisable may attach or destroy components and so change
    // components_.
    std::vector<Component*> comps;
    for (auto& c : go->components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (c->freed_) continue;
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        Guard([&] { c->OnDisable(); }, c, "OnDisable");
      }
      Application::Current()->scheduler().StopAllFor(c, true);
    }
  }
  if (became_active.empty()) return;
  std::vector<Component*> comps;
  for (GameObject* go : became_active)
    for (auto& c : go->components_)
      if (!c->freed_ && !c->IsDestroyed()) comps.push_back(c.get());
  if (inBuild()) {
    // Inside a build the new components wait for the build's end; already awoken ones get OnEnable now.
    for (Component* c : comps) {
      if (!c->awoken_) {
        // Attach may have queued the component in this same build already; the search keeps it
        // from being listed twice.
        if (std::find(buildList_.begin(), buildList_.end(), c) == buildList_.end()) buildList_.push_back(c);
      } else if (c->enabled_ && !c->enableCalled_ && c->gameObject_->activeInHierarchy_) {
        c->enableCalled_ = true;
        Guard([&] { c->OnEnable(); }, c, "OnEnable");
      }
    }
    return;
  }
  SortForAwake(comps);
  for (Component* c : comps) {
    // An earlier callback in this loop may have destroyed this component or deactivated its
    // object, so the state is tested at its turn and not just when the list was made.
    if (c->freed_ || c->IsDestroyed() || !c->gameObject_->activeInHierarchy_) continue;
    if (!c->awoken_) {
      AwakenOne(c);
    } else if (c->enabled_ && !c->enableCalled_) {
      c->enableCalled_ = true;
      Guard([&] { c->OnEnable(); }, c, "OnEnable");
    }
  }
}

// Records the flag in every state, but calls back only for an awoken component; for others
// AwakenOne or UpdateActivation calls OnEnable later. enableCalled_ keeps the callbacks paired:
// OnDisable runs only after OnEnable was called, and neither runs twice in a row. It is set before
// the callback, so a nested call sees the new state.
void ObjectStore::SetComponentEnabled(Component* c, bool enabled) {
  if (c->enabled_ == enabled) return;
  c->enabled_ = enabled;
  if (c->stateVersioned_) detail::NoteComponentStateChange(c->gameObject_);
  pendingMayStart_ = true;
  if (!c->awoken_ || c->freed_ || c->IsDestroyed()) return;
  if (enabled) {
    if (c->gameObject_->activeInHierarchy_ && !c->enableCalled_) {
      c->enableCalled_ = true;
      Guard([&] { c->OnEnable(); }, c, "OnEnable");
    }
  } else if (c->enableCalled_) {
    c->enableCalled_ = false;
    Guard([&] { c->OnDisable(); }, c, "OnDisable");
  }
}

// Makes the whole subtree read as destroyed at once, while callbacks and release wait for the
// teardown. Marking a subtree again advances no counter, since only objects and components not yet
// marked count as a change.
void ObjectStore::MarkSubtreeDestroyed(GameObject* go) {
  if (!go->IsDestroyed()) detail::AdvanceObjectActivityVersion();
  go->MarkDestroyed();
  bool counted = false;
  for (auto& c : go->components_) {
    if (c->stateVersioned_ && !c->IsDestroyed()) counted = true;
    c->MarkDestroyed();
  }
  if (counted) detail::NoteComponentStateChange(go);
  for (Transform* ch : go->transform_->children_) MarkSubtreeDestroyed(ch->gameObject_);
}

void ObjectStore::MarkDestroy(Object* o, float delay) {
  if (!o || o->IsDestroyed()) return;
  if (delay > 0.0f) {
    // Until it is due the object stays unmarked and is held by a weak reference, so it may go away
    // earlier by other means. At time 12 a delay of 3 gives a due time of 15, when DestructionStep
    // calls back with delay 0.
    delayed_.push_back({Ref<Object>(o), Application::Current()->time().time + delay});
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    MarkSubtreeDestroyed(go);
    destroyQueue_.push_back(go);
  } else if (dynamic_cast<Transform*>(o)) {
    Log::Error("Destroying the transform component is not allowed; destroy the game object instead.");
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    if (c->stateVersioned_) detail::NoteComponentStateChange(c->gameObject_);
    c->MarkDestroyed();
    destroyQueue_.push_back(c);
  } else {
    // Other objects are only marked; nothing here queues them or calls them back.
    o->MarkDestroyed();
  }
}

// Marks and tears down in one call instead of going through destroyQueue_. It tests freed_ and not
// IsDestroyed(), so an object already marked and waiting in the queue is torn down now;
// DestructionStep later skips it by the same flag. The memory still waits for Collect.
void ObjectStore::DestroyNow(Object* o) {
  if (!o) return;
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    if (go->freed_) return;
    MarkSubtreeDestroyed(go);
    Teardown(go);
  } else if (dynamic_cast<Transform*>(o)) {
    Log::Error("Destroying the transform component is not allowed; destroy the game object instead.");
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    if (c->freed_) return;
    if (c->stateVersioned_ && !c->IsDestroyed()) detail::NoteComponentStateChange(c->gameObject_);
    c->MarkDestroyed();
    TeardownComponent(c);
  } else {
    o->MarkDestroyed();
  }
}

// Calls OnDisable only if OnEnable was called, and OnDestroy only if the component was awoken, so
// one that never awoke gets neither. Its owning pointer then moves to zombieComponents_, which
// keeps raw pointers in the update lists and registries readable until Collect has removed them.
void ObjectStore::TeardownComponent(Component* c) {
  if (c->freed_) return;
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    Guard([&] { c->OnDisable(); }, c, "OnDisable");
  }
  if (c->awoken_) Guard([&] { c->OnDestroy(); }, c, "OnDestroy");
  Application::Current()->scheduler().StopAllFor(c, false);
  c->freed_ = true;
  NoteFreed(c);
  auto& v = c->gameObject_->components_;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->get() == c) {
      zombieComponents_.push_back(std::move(*it));
      v.erase(it);
      break;
    }
  }
  dirty_ = true;
}

void ObjectStore::Unlink(GameObject* go) {
  go->transform_->DetachFromParent();
}

void ObjectStore::Teardown(GameObject* root) {
  std::vector<GameObject*> all;
  CollectSubtree(root, all);
  // OnDisable for the whole tree, then OnDestroy children first; GetComponent keeps working meanwhile.
  for (GameObject* go : all) {
    std::vector<Component*> comps;
    for (auto& c : go->components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!c->freed_ && c->enableCalled_) {
        c->enableCalled_ = false;
        Guard([&] { c->OnDisable(); }, c, "OnDisable");
      }
    }
  }
  // Reversing the pre-order list puts children first: root, A, A1, B becomes B, A1, A, root. The
  // transform is left out because its awoken_ flag was set without an Awake call.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    std::vector<Component*> comps;
    for (auto& c : (*it)->components_) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!c->freed_ && c->awoken_ && c != (*it)->transform_) Guard([&] { c->OnDestroy(); }, c, "OnDestroy");
    }
  }
  auto& sched = Application::Current()->scheduler();
  // The freed flags are set only after the callbacks of the whole tree, as code that tests freed_
  // would otherwise skip parts of it meanwhile.
  for (GameObject* go : all) {
    for (auto& c : go->components_) {
      sched.StopAllFor(c.get(), false);
      c->freed_ = true;
      NoteFreed(c.get());
    }
    go->freed_ = true;
  }
  Unlink(root);
  for (GameObject* go : all) {
    auto& slot = objects_[go->storeIndex_];
    // The slot is left null instead of being erased, so the other objects' storeIndex_ values stay
    // right. This is why loops over objects_ test for null until Collect closes the gaps.
    if (slot.get() == go) zombieObjects_.push_back(std::move(slot));
  }
  dirty_ = true;
}

// Marks the delayed objects that are due by scaledTime first, so that they are torn down in this
// same step along with what was queued before.
void ObjectStore::DestructionStep(double scaledTime) {
  if (!delayed_.empty()) {
    std::vector<Delayed> due;
    std::erase_if(delayed_, [&](Delayed& d) {
      if (!d.object.valid()) return true;
      if (d.due <= scaledTime) {
        due.push_back(d);
        return true;
      }
      return false;
    });
    for (auto& d : due)
      if (Object* o = d.object.get()) MarkDestroy(o, 0.0f);
  }
  // An OnDestroy may destroy further objects. Moving the queue out keeps those additions from
  // disturbing the inner loop, and the outer loop repeats until nothing new was queued.
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (Object* o : queue) {
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (!go->freed_) Teardown(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (!c->freed_) TeardownComponent(c);
      }
    }
  }
}

// Picks root objects only, since the children go with them; with all set, the scene handle is
// ignored. Every chosen tree is marked before the first callback, so a callback sees all of them
// as destroyed. The disabling pass clears enableCalled_, and Teardown therefore does not repeat
// those OnDisable calls.
void ObjectStore::DestroyScene(int sceneHandle, bool all) {
  std::vector<GameObject*> roots;
  for (auto& o : objects_) {
    if (!o || o->freed_) continue;
    if (o->transform_->parent_) continue;
    if (all || o->sceneHandle_ == sceneHandle) roots.push_back(o.get());
  }
  for (GameObject* r : roots) MarkSubtreeDestroyed(r);
  // Disable every object first, then destroy them.
  for (GameObject* r : roots) {
    std::vector<GameObject*> sub;
    CollectSubtree(r, sub);
    for (GameObject* go : sub) {
      for (auto& c : go->components_) {
        if (!c->freed_ && c->enableCalled_) {
          c->enableCalled_ = false;
          Component* raw = c.get();
          Guard([&] { raw->OnDisable(); }, raw, "OnDisable");
        }
      }
    }
  }
  for (GameObject* r : roots)
    if (!r->freed_) Teardown(r);
  // Drops queue entries that were freed above; anything a callback queued that is not freed yet
  // stays for the next DestructionStep.
  std::erase_if(destroyQueue_, [](Object* o) {
    auto* go = dynamic_cast<GameObject*>(o);
    if (go) return go->freed_;
    auto* c = dynamic_cast<Component*>(o);
    return c && c->freed_;
  });
}

void ObjectStore::StartPass() {
  // What waited at the last pass, switched off or inactive, waits on until a component is added, switched on or
  // (de)activated: only then can a pass start anything.
  if (pendingStart_.empty() || !pendingMayStart_) return;
  // Cleared before any Start runs, so that a Start which enables or activates something sets it
  // again for the next pass.
  pendingMayStart_ = false;
  auto batch = std::move(pendingStart_);
  pendingStart_.clear();
  // What waited last time comes first, still in order: only the components added since need sorting, then a merge.
  // The order is total (instance ids are unique), so this gives what sorting the whole batch would.
  const auto sortedEnd = std::is_sorted_until(batch.begin(), batch.end(), OrderLess);
  if (sortedEnd != batch.end()) {
    std::stable_sort(sortedEnd, batch.end(), OrderLess);
    std::inplace_merge(batch.begin(), sortedEnd, batch.end(), OrderLess);
  }
  std::vector<Component*> started, waiting;
  for (Component* c : batch) {
    if (c->freed_ || c->IsDestroyed() || c->started_) continue;
    if (!c->enabled_ || !c->gameObject_->activeInHierarchy_) {
      waiting.push_back(c);
      continue;
    }
    // Set before the call, so a Start that throws still counts as done: it is not tried again, and
    // the component goes on to the update lists.
    c->started_ = true;
    Guard([&] { c->Start(); }, c, "Start");
    started.push_back(c);
  }
  // Waiting components go in front of whatever the Start calls queued meanwhile, which keeps the
  // sorted beginning the next pass builds on.
  pendingStart_.insert(pendingStart_.begin(), waiting.begin(), waiting.end());
  AddToUpdateLists(started);
}

// Puts each started component into all three lists; RunList later blanks the entries that are not
// wanted. Both halves are in OrderLess order already, so a merge is enough.
void ObjectStore::AddToUpdateLists(std::vector<Component*>& started) {
  if (started.empty()) return;
  for (auto& list : lists_) {
    // Blanked entries have to go before the merge, because OrderLess reads through every pointer.
    std::erase(list, nullptr);
    std::size_t mid = list.size();
    for (Component* c : started)
      if (!c->freed_) list.push_back(c);
    std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(mid), list.end(), OrderLess);
  }
}

void ObjectStore::RunList(std::vector<Component*>& list, int which) {
  // Goes by index and reads the size again each turn, so no iterator is held across a callback.
  for (std::size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (!c) continue;
    if (c->freed_ || c->IsDestroyed()) continue;
    if (!c->enabled_ || !c->gameObject_->activeInHierarchy_) continue;
    try {
      switch (which) {
        case 0:
          c->FixedUpdate();
          break;
        case 1:
          c->Update();
          break;
        default:
          c->LateUpdate();
          break;
      }
    } catch (...) {
      static const char* names[] = {"FixedUpdate", "Update", "LateUpdate"};
      Log::CurrentException(fmt::format("{}.{}", c->TypeName(), names[which]), c);
    }
    // The flag is read after the call, so a component can drop out as a result of its first call.
    // The entry is blanked and not erased, which leaves the later indexes alone; comparing with c
    // makes sure the slot still holds the same component.
    bool wants = which == 0 ? c->wantsFixedUpdate_ : which == 1 ? c->wantsUpdate_ : c->wantsLateUpdate_;
    if (!wants && i < list.size() && list[i] == c) list[i] = nullptr;
  }
}

void ObjectStore::RunFixedUpdate() { RunList(lists_[0], 0); }
void ObjectStore::RunUpdate() { RunList(lists_[1], 1); }
void ObjectStore::RunLateUpdate() { RunList(lists_[2], 2); }

// Keeps just enough for Collect to tell which lists need compacting. A negative slot means that no
// registry has asked about the type, so none can list the component.
void ObjectStore::NoteFreed(const Component* c) {
  if (c->typeSlot_ >= 0) freedSlots_.push_back(c->typeSlot_);
  (c->started_ ? freedStarted_ : freedUnstarted_) = true;
}

bool ObjectStore::MayHoldFreed(const TypeRegistry& reg) const {
  // A component is listed only once its type's cast was asked and said yes.
  return std::any_of(freedSlots_.begin(), freedSlots_.end(), [&reg](int slot) {
    const auto at = static_cast<std::size_t>(slot);
    return at < reg.castsBySlot.size() && reg.castsBySlot[at] == 1;
  });
}

// Releases what teardown left behind. Every list is compacted before the zombie vectors are
// cleared, because the tests read freed_ through the raw pointers. It must not run inside a loop
// that still uses such pointers.
void ObjectStore::Collect() {
  if (!dirty_) return;
  dirty_ = false;
  auto dead = [](Component* c) { return c == nullptr || c->freed_; };
  // Only the lists that can hold a component freed since the last collection are compacted: the update lists hold
  // started components, the start queue unstarted ones, a type's registry those whose type casts to it.
  if (freedStarted_) {
    for (auto& list : lists_) std::erase_if(list, dead);
  }
  if (freedUnstarted_) std::erase_if(pendingStart_, dead);
  std::erase_if(buildList_, dead);
  std::sort(freedSlots_.begin(), freedSlots_.end());
  freedSlots_.erase(std::unique(freedSlots_.begin(), freedSlots_.end()), freedSlots_.end());
  for (auto& [type, reg] : registries_) {
    if (MayHoldFreed(reg)) std::erase_if(reg.items, dead);
  }
  freedSlots_.clear();
  freedStarted_ = freedUnstarted_ = false;
  if (!zombieObjects_.empty()) {
    // Freed objects left empty slots from the lowest one freed on.
    std::size_t first = objects_.size();
    // Freed objects still carry their old index. With five objects and 1 and 3 freed, first is 1:
    // the survivors at 2 and 4 move to 1 and 2, and slot 0 is not touched.
    for (const auto& go : zombieObjects_) first = std::min(first, go->storeIndex_);
    const auto from = objects_.begin() + static_cast<std::ptrdiff_t>(first);
    objects_.erase(std::remove_if(from, objects_.end(), [](const std::unique_ptr<GameObject>& o) { return !o; }),
                   objects_.end());
    for (std::size_t i = first; i < objects_.size(); ++i) objects_[i]->storeIndex_ = i;
  }
  std::erase_if(destroyQueue_, [](Object* o) {
    auto* go = dynamic_cast<GameObject*>(o);
    if (go) return go->freed_;
    auto* c = dynamic_cast<Component*>(o);
    return c && c->freed_;
  });
  zombieComponents_.clear();
  // Freed objects leave the name index list by list, each list in one pass.
  std::unordered_set<std::string_view> names;
  for (auto& go : zombieObjects_) names.insert(go->name());
  for (std::string_view name : names) {
    auto it = byName_.find(name);
    if (it == byName_.end()) continue;
    std::erase_if(it->second, [](const GameObject* o) { return o->freed_; });
    if (it->second.empty()) byName_.erase(it);
  }
  zombieObjects_.clear();
}

// Returns the index's own list, or null when no object has the name. It may include objects marked
// destroyed, and freed ones until Collect. Creating, renaming or collecting objects can change or
// remove it, so the pointer should not be kept across them.
const std::vector<GameObject*>* ObjectStore::Named(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &it->second;
}

std::vector<GameObject*> ObjectStore::NamedWithPrefix(std::string_view prefix) const {
  std::vector<GameObject*> out;
  // Names are sorted, so those sharing a prefix are neighbours: for "En" the walk takes "Enemy"
  // and "Engine" and stops at "Exit". The result is then sorted by id, as the walk went by name.
  for (auto it = byName_.lower_bound(prefix); it != byName_.end() && it->first.starts_with(prefix); ++it) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
  std::sort(out.begin(), out.end(),
            [](const GameObject* a, const GameObject* b) { return a->GetInstanceID() < b->GetInstanceID(); });
  return out;
}

// Expects name() to give the new name already, hence the old one as an argument. The object is
// inserted by id: 7 goes between 4 and 9.
void ObjectStore::Renamed(GameObject* go, const std::string& oldName) {
  Unname(go, oldName);
  auto& list = byName_[go->name()];
  auto at = std::upper_bound(list.begin(), list.end(), go, [](const GameObject* a, const GameObject* b) {
    return a->GetInstanceID() < b->GetInstanceID();
  });
  list.insert(at, go);
}

void ObjectStore::Unname(GameObject* go, const std::string& name) {
  auto it = byName_.find(name);
  if (it == byName_.end()) return;
  std::erase(it->second, go);
  // Dropping an empty list lets Named return null instead of a list without objects.
  if (it->second.empty()) byName_.erase(it);
}

// Remembers per concrete type whether it casts to the registry's type, so reg.cast runs once per
// type and not once per component. An entry is -1 while not asked, 0 for no and 1 for yes. For
// slot 6 in an empty table the table grows to seven entries of -1, the cast is asked once, and
// later components of that type read the answer.
bool ObjectStore::Casts(TypeRegistry& reg, Component* c) {
  if (c->typeSlot_ < 0) c->typeSlot_ = detail::ComponentTypeSlot(typeid(*c));
  const auto slot = static_cast<std::size_t>(c->typeSlot_);
  if (slot >= reg.castsBySlot.size()) reg.castsBySlot.resize(slot + 1, -1);
  std::int8_t& casts = reg.castsBySlot[slot];
  if (casts < 0) casts = reg.cast(c) ? 1 : 0;
  return casts != 0;
}

// Scans all objects on the first request for a type; afterwards CreateGameObject, Attach and
// Collect keep the list current and a call is just a lookup. The list may hold components already
// marked destroyed, and freed ones until Collect.
const std::vector<Component*>& ObjectStore::Registry(std::type_index type, detail::CastFn cast) {
  auto it = registries_.find(type);
  if (it != registries_.end()) return it->second.items;
  TypeRegistry reg{cast, {}};
  for (auto& o : objects_) {
    if (!o || o->freed_) continue;
    for (auto& c : o->components_)
      if (!c->freed_ && Casts(reg, c.get())) reg.items.push_back(c.get());
  }
  // The scan goes object by object, so a component added late to an old object turns up too early;
  // sorting by id puts it right.
  std::sort(reg.items.begin(), reg.items.end(),
            [](Component* a, Component* b) { return a->GetInstanceID() < b->GetInstanceID(); });
  return registries_.emplace(type, std::move(reg)).first->second.items;
}

// Walks a snapshot, so fn may attach or destroy components. Those it adds are not visited, and
// those it destroys are skipped when their turn comes.
void ObjectStore::ForEachLiveComponent(const std::function<void(Component&)>& fn) {
  for (Component* c : AllComponents())
    if (!c->freed_ && !c->IsDestroyed()) fn(*c);
}

// Includes components marked destroyed but not yet torn down; ForEachLiveComponent filters those
// out itself.
std::vector<Component*> ObjectStore::AllComponents() const {
  std::vector<Component*> out;
  for (auto& o : objects_) {
    if (!o || o->freed_) continue;
    for (auto& c : o->components_)
      if (!c->freed_) out.push_back(c.get());
  }
  return out;
}

}  // namespace engine
