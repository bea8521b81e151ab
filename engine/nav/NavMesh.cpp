/*
 * Forwards the static NavMesh calls to the NavMeshService after checking that an application is
 * running and choosing which colliders take part. Building either scans the active scene or takes
 * a caller's list, and both are filtered before the service sees them. Queries and loading report
 * failure through their return value, while HasMesh and Clear quietly do nothing without a
 * service.
 */
#include "engine/nav/NavMesh.h"

#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/nav/NavMeshService.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

// The null test must come first, and a non-null pointer may still refer to a destroyed object. The
// cast excludes character controllers, which are colliders too.
bool Usable(const Collider* c) {
  return c && !c->IsDestroyed() && !c->isTrigger() && dynamic_cast<const CharacterController*>(c) == nullptr;
}

/// The static colliders of the active scene: enabled, on active objects, no trigger, no character controller, no
/// rigid body.
std::vector<const Collider*> SceneSources() {
  const Scene active = SceneManager::GetActiveScene();
  std::vector<const Collider*> sources;
  for (Collider* c : FindObjectsOfType<Collider>()) {
    // A collider with a rigid body can move, so it is left out of the static scene geometry.
    if (!Usable(c) || !c->isActiveAndEnabled() || c->attachedRigidbody()) continue;
    if (!(c->gameObject()->scene() == active)) continue;
    sources.push_back(c);
  }
  return sources;
}

std::vector<const Collider*> Sources(std::span<Collider* const> colliders) {
  std::vector<const Collider*> sources;
  // Only the basic filter applies here: inactive colliders, and ones with a rigid body or from
  // another scene, stay in because the caller named them.
  for (Collider* c : colliders)
    if (Usable(c)) sources.push_back(c);
  return sources;
}

NavMeshService* Service() {
  if (!Application::Current()) {
    Log::Error("NavMesh: no engine application is running.");
    return nullptr;
  }
  return &NavMeshService::Get();
}

}  // namespace

bool NavMesh::Build(const NavMeshBuildSettings& settings) {
  NavMeshService* nav = Service();
  // The service is checked first, so the scene is not scanned when no application is running.
  return nav && nav->Build(settings, SceneSources());
}

bool NavMesh::Build(const NavMeshBuildSettings& settings, std::span<Collider* const> colliders) {
  NavMeshService* nav = Service();
  return nav && nav->Build(settings, Sources(colliders));
}

std::shared_ptr<NavMeshData> NavMesh::BuildData(const NavMeshBuildSettings& settings) {
  if (!Service()) return nullptr;
  return NavMeshService::BuildData(settings, SceneSources());
}

std::shared_ptr<NavMeshData> NavMesh::BuildData(const NavMeshBuildSettings& settings,
                                                std::span<Collider* const> colliders) {
  // Needs neither the service instance nor a scene scan, so there is no application check.
  return NavMeshService::BuildData(settings, Sources(colliders));
}

bool NavMesh::Load(const std::shared_ptr<const NavMeshData>& data) {
  NavMeshService* nav = Service();
  if (!nav) return false;
  if (!data) {
    Log::Error("NavMesh.Load failed: there is no data.");
    return false;
  }
  return nav->Load(*data);
}

bool NavMesh::HasMesh() {
  NavMeshService* nav = NavMeshService::Find();
  // Uses Find instead of Service, so asking without a running application logs no error.
  return nav && nav->hasMesh();
}

void NavMesh::Clear() {
  if (NavMeshService* nav = NavMeshService::Find()) nav->Clear();
}

bool NavMesh::SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  // Reset before the service lookup, so a failed call does not leave an older hit with the caller.
  hit = NavMeshHit{};
  NavMeshService* nav = Service();
  return nav && nav->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                            NavMeshPath& path) {
  // Old corners are dropped first, so they do not survive when no service is available.
  path.ClearCorners();
  NavMeshService* nav = Service();
  return nav && nav->CalculatePath(sourcePosition, targetPosition, areaMask, path);
}

}  // namespace engine
