#pragma once
// engine::NavMeshService: the per-application navigation service (Application::Service<NavMeshService>()). It holds
// the current navigation mesh, answers NavMesh's queries, and advances every enabled NavMeshAgent once per frame in
// FramePhase::Presentation, in the agents' creation order. The mesh outlives the scene it was made for only until
// the next scene switch, which clears it (step (a) of the switch). Game code uses NavMesh and NavMeshAgent; the
// members below are the engine's side of those.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavMeshHit.h"
#include "engine/nav/NavMeshPath.h"

namespace engine {

class Collider;
class NavMeshAgent;

class NavMeshService {
 public:
  /// A polygon of the current mesh (0: none).
  using PolyRef = std::uint64_t;

  NavMeshService();
  ~NavMeshService();
  NavMeshService(const NavMeshService&) = delete;
  NavMeshService& operator=(const NavMeshService&) = delete;

  /// The current application's service, created on first use. Requires a live application.
  static NavMeshService& Get();
  /// The current application's service when one exists.
  static NavMeshService* Find();

  /// A mesh built from the colliders' surfaces, as data; null (the reason logged) on failure.
  static std::shared_ptr<NavMeshData> BuildData(const NavMeshBuildSettings& settings,
                                                const std::vector<const Collider*>& colliders);
  /// Replaces the mesh with one built from the colliders' surfaces; on failure the old mesh is kept, the reason is
  /// logged, and false is returned.
  bool Build(const NavMeshBuildSettings& settings, const std::vector<const Collider*>& colliders);
  /// Replaces the mesh with a copy of `data`; on failure the old mesh is kept, the reason is logged, and false is
  /// returned.
  bool Load(const NavMeshData& data);
  /// Removes the mesh.
  void Clear();
  bool hasMesh() const;
  /// Changes with every build, load and clear (agents re-place themselves when it does).
  std::uint64_t generation() const;
  /// The settings of the current mesh (with automatic values filled in).
  const NavMeshBuildSettings& settings() const;
  /// How far from a point an agent or path end is looked for on the mesh.
  Vector3 searchExtents() const;

  bool SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask) const;
  bool CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path) const;

  // Agent support.
  bool FindNearest(const Vector3& point, const Vector3& halfExtents, int areaMask, Vector3& nearest,
                   PolyRef& poly) const;
  /// Moves from `from` (on `start`) towards `to` over the surface, stopping at the mesh's edge; `result` is on the
  /// surface of `end`.
  bool MoveAlongSurface(PolyRef start, const Vector3& from, const Vector3& to, int areaMask, Vector3& result,
                        PolyRef& end) const;
  /// A path from a point on `startPoly` to `target`.
  bool PathFrom(PolyRef startPoly, const Vector3& start, const Vector3& target, int areaMask, NavMeshPath& path) const;
  bool IsValid(PolyRef poly) const;
  void AddAgent(NavMeshAgent& agent);
  void RemoveAgent(NavMeshAgent& agent);

 private:
  void StepAgents();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
