/*
 * Holds one Detour navigation mesh with its query object, answers point and path questions on it,
 * and steps the registered agents. Build gets tile data from BuildData and hands it to Load, which
 * swaps a new mesh in only once it is complete. Queries snap a point to a polygon with
 * FindNearest, then continue from that polygon's reference, as PathFrom does. References belong to
 * the mesh that gave them; the generation counter, raised by Load and Clear, tells holders when
 * theirs are out of date.
 */
#include "engine/nav/NavMeshService.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourStatus.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/physics/Collider.h"

namespace engine {

namespace {

// Longest polygon chain findPath may return; a longer route is cut off and PathFrom reports it as
// partial.
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 2048;
constexpr int kQueryNodes = 8192;

struct NavMeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// Detour lets a polygon through when its flags share a bit with the include flags. Those are 16
// bits wide, so a mask of -1 becomes 0xffff and matches any flagged polygon, while 0 matches none.
dtQueryFilter FilterFor(int areaMask) {
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xffffu));
  f.setExcludeFlags(0);
  return f;
}

// Detour reads a point as three consecutive floats, so Vector3 must keep x, y and z adjacent and
// in that order.
const float* P(const Vector3& v) { return &v.x; }

}  // namespace

// The query keeps a raw pointer to the mesh. Members are destroyed in reverse order, so `mesh`
// must stay declared before `query`.
struct NavMeshService::Impl {
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  NavMeshBuildSettings settings;
  std::uint64_t generation = 1;
  std::vector<NavMeshAgent*> agents;  // creation order
  int hook = 0;
  EventToken unloadToken = 0;
};

NavMeshService::NavMeshService() : impl_(std::make_unique<Impl>()) {
  if (auto* app = Application::Current()) {
    impl_->hook = app->AddFrameHook(FramePhase::Presentation, [this] { StepAgents(); });
    // The mesh belongs to the scene it was made for: a scene switch lets it go before the next scene builds.
    impl_->unloadToken = SceneManager::sceneUnloaded().Add([this](Scene) { Clear(); });
  }
}

NavMeshService::~NavMeshService() {
  for (NavMeshAgent* a : impl_->agents) a->registered_ = false;
  if (impl_->unloadToken != 0 && Application::Current()) SceneManager::sceneUnloaded().Remove(impl_->unloadToken);
}

NavMeshService& NavMeshService::Get() { return Application::Current()->Service<NavMeshService>(); }

NavMeshService* NavMeshService::Find() {
  auto* app = Application::Current();
  return app ? app->FindService<NavMeshService>() : nullptr;
}

std::shared_ptr<NavMeshData> NavMeshService::BuildData(const NavMeshBuildSettings& settings,
                                                     const std::vector<const Collider*>& colliders) {
  NavMeshBuilder::Geometry geometry;
  for (const Collider* c : colliders) NavMeshBuilder::AddCollider(*c, geometry);
  NavMeshBuilder::Result built = NavMeshBuilder::Build(geometry, settings);
  if (!built.ok || !built.data) {
    Log::Error(fmt::format("NavMesh.Build failed: {}.", built.error));
    return nullptr;
  }
  // Not a failure: Load accepts data without tiles, giving a mesh on which every lookup misses.
  if (built.data->tiles.empty()) Log::Warning("NavMesh.Build: the geometry has no walkable surface.");
  return std::move(built.data);
}

bool NavMeshService::Build(const NavMeshBuildSettings& settings, const std::vector<const Collider*>& colliders) {
  const std::shared_ptr<NavMeshData> data = BuildData(settings, colliders);
  return data && Load(*data);
}

bool NavMeshService::Load(const NavMeshData& data) {
  // The new mesh is prepared in locals, so an early return frees it and leaves the current one as
  // it was.
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  if (!mesh || !query) {
    Log::Error("NavMesh.Load failed: out of memory.");
    return false;
  }
  // The negated comparison also turns away a NaN tile size. With tileBits at most 14 there are at
  // most 16384 tile slots.
  if (data.tileBits < 0 || data.tileBits > 14 || data.maxPolysPerTile <= 0 || !(data.tileWorldSize > 0.0f)) {
    Log::Error("NavMesh.Load failed: the data's tile grid is invalid.");
    return false;
  }
  dtNavMeshParams params{};
  params.orig[0] = data.origin.x;
  params.orig[1] = data.origin.y;
  params.orig[2] = data.origin.z;
  params.tileWidth = data.tileWorldSize;
  params.tileHeight = data.tileWorldSize;
  params.maxTiles = 1 << data.tileBits;
  params.maxPolys = data.maxPolysPerTile;
  if (dtStatusFailed(mesh->init(&params))) {
    Log::Error("NavMesh.Load failed: could not set up the mesh.");
    return false;
  }
  for (const NavMeshData::Tile& tile : data.tiles) {
    // The mesh takes ownership through DT_TILE_FREE_DATA and later releases the block with dtFree,
    // so it needs a dtAlloc copy, not the vector's buffer.
    auto* bytes = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.data.size()), DT_ALLOC_PERM));
    if (!bytes) {
      Log::Error("NavMesh.Load failed: out of memory.");
      return false;
    }
    std::memcpy(bytes, tile.data.data(), tile.data.size());
    if (dtStatusFailed(mesh->addTile(bytes, static_cast<int>(tile.data.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      // A failed addTile does not take ownership, so the copy is freed here; tiles added earlier
      // go with the local mesh.
      dtFree(bytes);
      Log::Error(fmt::format("NavMesh.Load failed: could not add tile ({}, {}).", tile.x, tile.z));
      return false;
    }
  }
  if (dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
    Log::Error("NavMesh.Load failed: could not set up queries.");
    return false;
  }
  // The old query points at the old mesh, so it has to be replaced first.
  impl_->query = std::move(query);
  impl_->mesh = std::move(mesh);
  impl_->settings = data.settings;
  ++impl_->generation;
  return true;
}

void NavMeshService::Clear() {
  impl_->query.reset();
  impl_->mesh.reset();
  ++impl_->generation;
}

bool NavMeshService::hasMesh() const { return impl_->mesh != nullptr; }
std::uint64_t NavMeshService::generation() const { return impl_->generation; }
const NavMeshBuildSettings& NavMeshService::settings() const { return impl_->settings; }

// Half extents of the search box. An agent radius of 0.4 gives 1 m sideways and 0.75 gives 1.5 m;
// vertically it is the agent height, but at least 2 m.
Vector3 NavMeshService::searchExtents() const {
  const float h = std::max(1.0f, 2.0f * impl_->settings.agentRadius);
  return Vector3(h, std::max(2.0f, impl_->settings.agentHeight), h);
}

bool NavMeshService::FindNearest(const Vector3& point, const Vector3& halfExtents, int areaMask, Vector3& nearest,
                                 PolyRef& poly) const {
  if (!impl_->query) return false;
  const dtQueryFilter filter = FilterFor(areaMask);
  dtPolyRef ref = 0;
  float out[3];
  // Detour reports success with a zero reference when the box holds no matching polygon, so both
  // are checked.
  if (dtStatusFailed(impl_->query->findNearestPoly(P(point), P(halfExtents), &filter, &ref, out)) || ref == 0) {
    return false;
  }
  nearest = Vector3(out[0], out[1], out[2]);
  poly = ref;
  return true;
}

bool NavMeshService::SamplePosition(const Vector3& point, NavMeshHit& hit, float maxDistance, int areaMask) const {
  hit = NavMeshHit{};
  if (!impl_->query || !(maxDistance >= 0.0f)) return false;
  // Keeps an infinite or huge distance from becoming a box size; the check below still uses the
  // caller's limit.
  const float reach = std::min(maxDistance, 1e5f);
  Vector3 nearest;
  PolyRef poly = 0;
  if (!FindNearest(point, Vector3(reach, reach, reach), areaMask, nearest, poly)) return false;
  const float d = Vector3::Distance(point, nearest);
  // The box reaches further at its corners than maxDistance: with a limit of 2, a point 1.9 away
  // along both x and z is about 2.69 away and is refused.
  if (d > maxDistance) return false;
  hit.position = nearest;
  hit.distance = d;
  hit.normal = Vector3::up();
  unsigned short flags = 0;
  impl_->mesh->getPolyFlags(static_cast<dtPolyRef>(poly), &flags);
  hit.mask = flags;
  hit.hit = true;
  return true;
}

bool NavMeshService::PathFrom(PolyRef startPoly, const Vector3& start, const Vector3& target, int areaMask,
                              NavMeshPath& path) const {
  path.ClearCorners();
  if (!impl_->query || startPoly == 0) return false;
  const dtQueryFilter filter = FilterFor(areaMask);
  Vector3 end;
  PolyRef endPoly = 0;
  // A target that misses the normal box gets one retry with four times the extents, for example
  // (4, 8, 4) after (1, 2, 1).
  if (!FindNearest(target, searchExtents(), areaMask, end, endPoly) &&
      !FindNearest(target, searchExtents() * 4.0f, areaMask, end, endPoly)) {
    return false;
  }
  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int count = 0;
  const dtStatus status = impl_->query->findPath(static_cast<dtPolyRef>(startPoly), static_cast<dtPolyRef>(endPoly),
                                                 P(start), P(end), &filter, polys.data(), &count, kMaxPathPolys);
  if (dtStatusFailed(status) || count == 0) return false;
  // findPath also succeeds when it cannot get to the target, ending at the nearest polygon it
  // found; comparing the last polygon with the wanted one tells the cases apart.
  bool partial = polys[static_cast<std::size_t>(count - 1)] != static_cast<dtPolyRef>(endPoly);
  if (partial) {
    float closest[3];
    impl_->query->closestPointOnPoly(polys[static_cast<std::size_t>(count - 1)], P(target), closest, nullptr);
    end = Vector3(closest[0], closest[1], closest[2]);
  }
  std::vector<float> corners(static_cast<std::size_t>(kMaxCorners) * 3);
  int cornerCount = 0;
  if (dtStatusFailed(impl_->query->findStraightPath(P(start), P(end), polys.data(), count, corners.data(), nullptr,
                                                    nullptr, &cornerCount, kMaxCorners)) ||
      cornerCount == 0) {
    return false;
  }
  for (int i = 0; i < cornerCount; ++i) {
    path.corners_.emplace_back(corners[static_cast<std::size_t>(i * 3)], corners[static_cast<std::size_t>(i * 3 + 1)],
                               corners[static_cast<std::size_t>(i * 3 + 2)]);
  }
  path.status_ = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

bool NavMeshService::CalculatePath(const Vector3& source, const Vector3& target, int areaMask,
                                   NavMeshPath& path) const {
  // PathFrom clears too, but is not reached when the start is off the mesh.
  path.ClearCorners();
  Vector3 start;
  PolyRef startPoly = 0;
  if (!FindNearest(source, searchExtents(), areaMask, start, startPoly)) return false;
  return PathFrom(startPoly, start, target, areaMask, path);
}

bool NavMeshService::MoveAlongSurface(PolyRef start, const Vector3& from, const Vector3& to, int areaMask,
                                      Vector3& result, PolyRef& end) const {
  if (!impl_->query || start == 0) return false;
  const dtQueryFilter filter = FilterFor(areaMask);
  constexpr int kMaxVisited = 16;
  dtPolyRef visited[kMaxVisited];
  int visitedCount = 0;
  float out[3];
  if (dtStatusFailed(impl_->query->moveAlongSurface(static_cast<dtPolyRef>(start), P(from), P(to), &filter, out,
                                                    visited, &visitedCount, kMaxVisited)) ||
      visitedCount == 0) {
    return false;
  }
  end = visited[visitedCount - 1];
  // moveAlongSurface does not fit the height to the surface, so y is looked up on the final
  // polygon; if that fails, the y from the move stays.
  float height = out[1];
  if (dtStatusSucceed(impl_->query->getPolyHeight(static_cast<dtPolyRef>(end), out, &height))) out[1] = height;
  result = Vector3(out[0], out[1], out[2]);
  return true;
}

// Tests only against the mesh now loaded. A reference from an earlier mesh may still pass, so its
// holder must compare generation() as well.
bool NavMeshService::IsValid(PolyRef poly) const {
  return impl_->mesh && poly != 0 && impl_->mesh->isValidPolyRef(static_cast<dtPolyRef>(poly));
}

void NavMeshService::AddAgent(NavMeshAgent& agent) {
  if (agent.registered_) return;
  agent.registered_ = true;
  auto& list = impl_->agents;
  // Kept sorted by instance ID, so an agent that is removed and added again returns to its former
  // place, not to the end.
  const auto at = std::lower_bound(list.begin(), list.end(), &agent, [](const NavMeshAgent* a, const NavMeshAgent* b) {
    return a->GetInstanceID() < b->GetInstanceID();
  });
  list.insert(at, &agent);
}

void NavMeshService::RemoveAgent(NavMeshAgent& agent) {
  if (!agent.registered_) return;
  agent.registered_ = false;
  auto& list = impl_->agents;
  list.erase(std::remove(list.begin(), list.end(), &agent), list.end());
}

void NavMeshService::StepAgents() {
  const float dt = Time::deltaTime();
  // Advance may add or remove agents, so the loop runs over a copy of the list; newcomers wait for
  // the next frame.
  std::vector<Ref<NavMeshAgent>> snapshot(impl_->agents.begin(), impl_->agents.end());
  for (auto& ref : snapshot) {
    NavMeshAgent* agent = ref.get();
    // Checked just before each turn, because an earlier agent's Advance may have destroyed,
    // removed or disabled this one.
    if (!agent || !agent->registered_ || !agent->isActiveAndEnabled()) continue;
    try {
      agent->Advance(*this, dt);
    } catch (...) {
      Log::CurrentException("NavMeshAgent", agent);
    }
  }
}

}  // namespace engine
