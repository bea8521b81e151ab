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

bool Usable(const Collider* c) {
  return c && !c->IsDestroyed() && !c->isTrigger() && dynamic_cast<const CharacterController*>(c) == nullptr;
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
  if (!nav) return false;
  const Scene active = SceneManager::GetActiveScene();
  std::vector<const Collider*> sources;
  for (Collider* c : FindObjectsOfType<Collider>()) {
    if (!Usable(c) || !c->isActiveAndEnabled() || c->attachedRigidbody()) continue;
    if (!(c->gameObject()->scene() == active)) continue;
    sources.push_back(c);
  }
  return nav->Build(settings, sources);
}

bool NavMesh::Build(const NavMeshBuildSettings& settings, std::span<Collider* const> colliders) {
  NavMeshService* nav = Service();
  if (!nav) return false;
  std::vector<const Collider*> sources;
  for (Collider* c : colliders)
    if (Usable(c)) sources.push_back(c);
  return nav->Build(settings, sources);
}

void NavMesh::Clear() {
  if (NavMeshService* nav = NavMeshService::Find()) nav->Clear();
}

bool NavMesh::SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  NavMeshService* nav = Service();
  return nav && nav->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(const Vector3& sourcePosition, const Vector3& targetPosition, int areaMask,
                            NavMeshPath& path) {
  path.ClearCorners();
  NavMeshService* nav = Service();
  return nav && nav->CalculatePath(sourcePosition, targetPosition, areaMask, path);
}

}  // namespace engine
