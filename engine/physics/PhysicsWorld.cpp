// The world's parts live in PhysicsWorldImpl.h and the PhysicsWorld*.cpp files it lists; this file builds the world,
// holds its settings and forwards the public members.
#include "engine/physics/PhysicsWorld.h"

#include <fmt/format.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectListing.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using namespace detail;

namespace {

// A contact on a triangle of a mesh (always the second object of the pair) gets the normal of the surface the
// triangle belongs to near an internal edge, instead of the edge's own normal that would trip a sliding body.
bool AdjustInternalEdgeContact(btManifoldPoint& cp, const btCollisionObjectWrapper* first, int, int,
                               const btCollisionObjectWrapper* second, int partId, int index) {
  // Bullet expects the mesh's wrapper first and the other object second, hence the swapped order;
  // partId and index are the mesh's triangle. Bullet ignores the returned value, as the contact
  // point is changed in place.
  btAdjustInternalEdgeContacts(cp, second, first, partId, index);
  return false;
}

}  // namespace

PhysicsWorld::Impl::Impl() {
  // This pointer is a global of Bullet, so it applies to every world in the process. Bullet calls
  // it only for pairs in which an object has the custom material callback flag set.
  gContactAddedCallback = &AdjustInternalEdgeContact;
  broadphase.changed = [this](const btVector3& mn, const btVector3& mx) { NoteChange(mn, mx); };
  world.setGravity(ToBt(gravity));
  // Bullet then refreshes only the boxes of active objects in a step, which saves work for static
  // and sleeping ones. Whoever moves such an object has to update its box explicitly.
  world.setForceUpdateAllAabbs(false);
  // Pairs the filter turns down never enter the pair cache, so they cost no narrow phase work.
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
  // After colliders settle into the fixed tree, Bullet reinserts a hundredth of that tree's leaves per pair update
  // until it has gone through them all, a cost per static collider in each step; the tree is rebuilt after batches
  // instead (RebuildTreesAfterBatch).
  broadphase.m_fupdates = 0;
  dispatcher.setNearCallback(&NearCallback);
  // Layers not named here, such as 3, can be given a name through SetLayerName.
  layerNames[0] = "Default";
  layerNames[1] = "TransparentFX";
  layerNames[2] = "Ignore Raycast";
  layerNames[4] = "Water";
  layerNames[5] = "UI";
}

// Takes everything out of the Bullet world while the objects still exist, then cuts the links from
// the components. Colliders and rigidbodies can outlive the world, and a stale entry_ would point
// at freed memory.
PhysicsWorld::Impl::~Impl() {
  for (ColliderEntry* e : entries) {
    if (e->object && e->inWorld) world.removeCollisionObject(e->object.get());
    e->inWorld = false;
    if (e->collider) e->collider->entry_ = nullptr;
  }
  // Bodies go through removeRigidBody, not removeCollisionObject, so that the dynamics world also
  // drops them from its own list of bodies.
  for (BodyEntry* b : bodyList) {
    if (b->inWorld) world.removeRigidBody(b->body.get());
    b->inWorld = false;
    if (b->rb) b->rb->entry_ = nullptr;
  }
  // What Bullet still removes as it goes notes nothing.
  broadphase.changed = nullptr;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  // With a current application, the fixed step runs from its physics phase. Without one no hook is
  // added, and the world advances only when Step is called directly.
  if (auto* app = Application::Current()) {
    app->AddFrameHook(FramePhase::Physics, [this] { Step(Time::fixedDeltaTime()); });
  }
}

// Defaulted here, not in the header, because deleting the Impl needs its complete type.
PhysicsWorld::~PhysicsWorld() = default;

// Needs a current application, as the pointer is used unchecked; Find is the call for code that
// may run without one.
PhysicsWorld& PhysicsWorld::Get() { return Application::Current()->Service<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::Find() {
  auto* app = Application::Current();
  return app ? app->FindService<PhysicsWorld>() : nullptr;
}

Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(const Vector3& gravity) {
  // Waking comes before the new value is set: Bullet hands a changed gravity only to active
  // bodies, so one still asleep would keep the old pull. Setting the same value again leaves
  // sleepers alone.
  if (gravity != impl_->gravity) impl_->WakeAllBodies();
  impl_->gravity = gravity;
  impl_->world.setGravity(ToBt(gravity));
}
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool value) { impl_->queriesHitTriggers = value; }

void PhysicsWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
    Log::Warning(fmt::format("IgnoreLayerCollision: layers must be 0-31 (got {} and {}).", layer1, layer2));
    return;
  }
  // Each row is a 32-bit mask of the layers that one layer ignores. Ignoring 4 and 5 sets bit 5
  // (value 32) in row 4 and bit 4 (value 16) in row 5. Both directions are written so that a
  // lookup gives the same answer in either order; for two equal layers the second write changes
  // nothing.
  auto set = [&](int a, int b) {
    auto& row = impl_->ignoreMatrix[static_cast<std::size_t>(a)];
    row = ignore ? (row | (1u << b)) : (row & ~(1u << b));
  };
  set(layer1, layer2);
  set(layer2, layer1);
  ++impl_->generation;
  // A layer rule has no place in the world, so the change is noted everywhere instead of within
  // one box.
  impl_->NoteChangeEverywhere();
  // Pairs that start or stop colliding may hold sleeping bodies.
  impl_->WakeAllBodies();
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layer1, int layer2) const {
  // A layer out of range counts as not ignored, without the warning that the setter logs.
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
  return !impl_->LayersCollide(layer1, layer2);
}

void PhysicsWorld::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
  impl_->SetIgnored(a, b, ignore);
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
  // Pairs are looked up by instance ID, not by address.
  return impl_->Ignored(a.GetInstanceID(), b.GetInstanceID());
}

std::string PhysicsWorld::LayerName(int layer) const {
  // Returns an empty string for a layer out of range, the same as for one without a name.
  if (layer < 0 || layer > 31) return {};
  return impl_->layerNames[static_cast<std::size_t>(layer)];
}

void PhysicsWorld::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer > 31) {
    Log::Warning(fmt::format("SetLayerName: layer {} is not in 0-31.", layer));
    return;
  }
  impl_->layerNames[static_cast<std::size_t>(layer)] = std::move(name);
}

int PhysicsWorld::NameToLayer(std::string_view name) const {
  // Unnamed layers hold an empty string, so without this check an empty name would match the first
  // of them.
  if (name.empty()) return -1;
  // Names are compared exactly, including case. Nothing keeps them unique, so when two layers
  // share a name the lowest number wins.
  for (int i = 0; i < 32; ++i)
    if (impl_->layerNames[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

void PhysicsWorld::Step(float dt) { impl_->Step(dt); }
void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

bool PhysicsWorld::RaycastClosest(const Ray& ray, float maxDistance, const Filter& filter, RaycastHit& hit) {
  return impl_->RaycastClosest(ray, maxDistance, filter, hit);
}

void PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, const Filter& filter, std::vector<RaycastHit>& out) {
  impl_->RaycastAll(ray, maxDistance, filter, out);
}

bool PhysicsWorld::CastClosest(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                               float maxDistance, const Filter& filter, RaycastHit& hit) {
  std::vector<RaycastHit> out;
  // Shapes the cast already touches at its start are skipped, so the result is a surface ahead.
  // The true asks for the closest hit alone, and `hit` keeps its old value when there is none.
  impl_->Cast(point0, point1, radius, direction, maxDistance, filter, Impl::StartInside::Skip, true, out);
  if (out.empty()) return false;
  hit = out.front();
  return true;
}

void PhysicsWorld::CastAll(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                           float maxDistance, const Filter& filter, std::vector<RaycastHit>& out) {
  // Unlike CastClosest, this keeps shapes the cast starts inside and reports them at distance
  // zero.
  impl_->Cast(point0, point1, radius, direction, maxDistance, filter, Impl::StartInside::ReportAtZero, false, out);
}

void PhysicsWorld::Overlap(const Vector3& point0, const Vector3& point1, float radius, const Filter& filter,
                           std::vector<Collider*>& out, std::size_t limit) {
  impl_->Overlap(point0, point1, radius, filter, out, limit);
}

bool PhysicsWorld::RaycastCollider(const Collider& collider, const Ray& ray, float maxDistance, RaycastHit& hit) {
  return impl_->RaycastCollider(collider, ray, maxDistance, hit);
}

void PhysicsWorld::GatherMoveCandidates(const Bounds& region, const Filter& filter) {
  impl_->GatherMoveCandidates(region, filter);
}

void PhysicsWorld::GatherMoveCandidatesFor(const CharacterController& controller, const Bounds& region,
                                           const Filter& filter) {
  // Passes the controller's own entry along with the region, which the plain GatherMoveCandidates
  // has no way to do.
  impl_->GatherMoveCandidatesFor(controller.entry_, region, filter);
}

void PhysicsWorld::SetKeptMoveCandidates(bool kept) { impl_->keptMoveCandidates = kept; }
std::uint64_t PhysicsWorld::keptMoveGatherings() const { return impl_->keptGathers; }

void PhysicsWorld::SetDirectMeshSweeps(bool direct) { impl_->directMeshSweeps = direct; }
void PhysicsWorld::SetRepeatedMovesReused(bool reused) { repeatedMovesReused_ = reused; }
std::uint64_t PhysicsWorld::moveGatherings() const { return impl_->move.gathers; }
void PhysicsWorld::MoveCandidatesState(std::vector<std::uint64_t>& out) const { impl_->MoveCandidatesState(out); }
// Pairs the world's change count with the layer version. A caller keeps the mark together with the
// state from MoveCandidatesState and later hands both to MoveCandidatesUnchanged to learn whether
// an earlier gathering still holds.
PhysicsWorld::MoveMark PhysicsWorld::moveMark() const {
  return MoveMark{impl_->changes, LayerVersion()};
}
bool PhysicsWorld::MoveCandidatesUnchanged(const MoveMark& mark, const Bounds& region,
                                           const std::vector<std::uint64_t>& state) {
  return impl_->MoveCandidatesUnchanged(mark, region, state);
}

// Takes no filter, and neither do CapsulePenetrations and RaycastMoveCandidates: for moves, the
// filter is given to the gathering calls, which therefore come first.
bool PhysicsWorld::SweepCapsule(const Vector3& point0, const Vector3& point1, float radius, const Vector3& direction,
                                float distance, RaycastHit& hit) {
  return impl_->SweepCapsule(point0, point1, radius, direction, distance, hit);
}

// Returns a reference, not a copy, so copy the list if it must outlast further calls on the world.
auto PhysicsWorld::CapsulePenetrations(const Vector3& point0, const Vector3& point1, float radius)
    -> const std::vector<Penetration>& {
  return impl_->CapsulePenetrations(point0, point1, radius);
}

bool PhysicsWorld::RaycastMoveCandidates(const Ray& ray, float maxDistance, RaycastHit& hit) {
  return impl_->RaycastMoveCandidates(ray, maxDistance, hit);
}

void PhysicsWorld::ControllerMoved(CharacterController& controller) { impl_->ControllerMoved(controller); }
bool PhysicsWorld::CarriesBody(const Transform& transform) const {
  // A cheap test before the map lookup: a count of zero means no record falls in this transform's
  // slot. A higher count proves nothing, since other transforms can share the slot, so the map
  // decides.
  if (impl_->recordsInSlot[Impl::TransformSlot(&transform)] == 0) return false;
  const auto it = impl_->byTransform.find(&transform);
  // A record may exist for colliders alone, so its body is checked too.
  return it != impl_->byTransform.end() && it->second.body;
}
void PhysicsWorld::WakeBodyOf(const Collider& collider) { impl_->WakeBodyOf(collider); }

void PhysicsWorld::AddCollider(Collider& collider) { impl_->Add(collider); }
void PhysicsWorld::RemoveCollider(Collider& collider) { impl_->Remove(collider); }
void PhysicsWorld::ColliderChanged(Collider& collider) { impl_->Changed(collider); }
void PhysicsWorld::AddBody(Rigidbody& body) { impl_->AddBody(body); }
void PhysicsWorld::RemoveBody(Rigidbody& body) { impl_->RemoveBody(body); }
void PhysicsWorld::BodyChanged(Rigidbody& body) { impl_->BodyChanged(body); }

}  // namespace engine
