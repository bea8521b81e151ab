/*
 * Turns colliders into one triangle list and builds a tiled navigation mesh from it with Recast
 * and Detour. AddCollider appends world-space triangles to a Geometry, and Build resolves the
 * settings, lays a tile grid over the bounds, marks triangles walkable by slope and sorts them
 * into tile jobs. Worker threads then run BuildTile on the jobs, sharing one read-only BuildConfig
 * and writing to separate output slots. Any failing tile fails the whole build with the first
 * error recorded, while tiles without polygons are simply left out.
 */
#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsGeometry.h"

namespace engine {

static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 arrays are passed to Recast as float triples");

namespace {

constexpr float kPi = 3.14159265358979f;

// Adds triangle a-b-c facing away from `inside`.
void AddOutward(NavMeshBuilder::Geometry& g, int a, int b, int c, const Vector3& inside) {
  const Vector3& pa = g.vertices[static_cast<std::size_t>(a)];
  const Vector3& pb = g.vertices[static_cast<std::size_t>(b)];
  const Vector3& pc = g.vertices[static_cast<std::size_t>(c)];
  const Vector3 n = Vector3::Cross(pb - pa, pc - pa);
  const Vector3 centroid = (pa + pb + pc) / 3.0f;
  // Swapping two corners reverses the normal. The winding matters because Recast judges slope by
  // the normal's upward part: a floor wound the wrong way would count as a ceiling and not be
  // walkable.
  if (Vector3::Dot(n, centroid - inside) < 0.0f) std::swap(b, c);
  g.indices.insert(g.indices.end(), {a, b, c});
}

void AddBox(const Collider::WorldShape& s, NavMeshBuilder::Geometry& g) {
  const int base = static_cast<int>(g.vertices.size());
  // The bits of i pick the signs of x, y and z: i = 5 (binary 101) is the corner at +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    const Vector3 local((i & 1) ? s.halfExtents.x : -s.halfExtents.x, (i & 2) ? s.halfExtents.y : -s.halfExtents.y,
                        (i & 4) ? s.halfExtents.z : -s.halfExtents.z);
    g.vertices.push_back(s.position + s.rotation * local);
  }
  // Each row lists a face's corners around its edge, so that splitting along the first and third
  // covers it without overlap. Their direction is free, since AddOutward corrects it.
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : kFaces) {
    AddOutward(g, base + f[0], base + f[1], base + f[2], s.position);
    AddOutward(g, base + f[0], base + f[2], base + f[3], s.position);
  }
}

// A sphere (start == end) or capsule as rings of points around the segment.
void AddRound(const Vector3& start, const Vector3& end, float radius, NavMeshBuilder::Geometry& g) {
  constexpr int kSegments = 12;
  constexpr int kHalfStacks = 4;
  Vector3 axis = end - start;
  // A sphere has no axis of its own, so up is used.
  axis = axis.sqrMagnitude() > 1e-10f ? axis.normalized() : Vector3::up();
  // The helper must not be nearly parallel to the axis, or the cross product would shrink towards
  // zero and have no usable direction.
  const Vector3 helper = std::fabs(axis.y) < 0.9f ? Vector3::up() : Vector3::right();
  const Vector3 u = Vector3::Cross(axis, helper).normalized();
  const Vector3 v = Vector3::Cross(axis, u);
  const int base = static_cast<int>(g.vertices.size());
  // Rings from the bottom pole (around `start`) to the top pole (around `end`); the equator is doubled.
  int rings = 0;
  for (int half = 0; half < 2; ++half) {
    const Vector3& c = half == 0 ? start : end;
    for (int i = 0; i <= kHalfStacks; ++i) {
      // The angle runs from -90 to 0 degrees around start, then from 0 to 90 around end. That
      // makes 5 rings each, 10 in all, with 120 vertices. The two equator rings span the straight
      // side of a capsule; for a sphere they coincide and the band between them has no area.
      const float phi = (half == 0 ? -kPi / 2 + kPi / 2 * static_cast<float>(i) / kHalfStacks
                                   : kPi / 2 * static_cast<float>(i) / kHalfStacks);
      for (int j = 0; j < kSegments; ++j) {
        const float theta = 2.0f * kPi * static_cast<float>(j) / kSegments;
        const Vector3 radial = u * std::cos(theta) + v * std::sin(theta);
        g.vertices.push_back(c + (axis * std::sin(phi) + radial * std::cos(phi)) * radius);
      }
      ++rings;
    }
  }
  for (int r = 0; r + 1 < rings; ++r) {
    for (int j = 0; j < kSegments; ++j) {
      const int a = base + r * kSegments + j;
      // The modulo closes the ring: after point 11 comes point 0.
      const int b = base + r * kSegments + (j + 1) % kSegments;
      const int c = base + (r + 1) * kSegments + (j + 1) % kSegments;
      const int d = base + (r + 1) * kSegments + j;
      const Vector3 mid = (g.vertices[static_cast<std::size_t>(a)] + g.vertices[static_cast<std::size_t>(c)]) * 0.5f;
      // The nearest point on the segment serves as the inside, not the capsule's centre, so
      // outward is judged locally along a long capsule.
      const Vector3 inside = PhysicsGeometry::ClosestPointOnSegment(start, end, mid);
      AddOutward(g, a, b, c, inside);
      AddOutward(g, a, c, d, inside);
    }
  }
}

void AddMesh(const Collider::WorldShape& s, NavMeshBuilder::Geometry& g) {
  if (!s.mesh) return;
  const auto& v = s.mesh->vertices;
  const auto& idx = s.mesh->indices;
  const int base = static_cast<int>(g.vertices.size());
  const int count = static_cast<int>(v.size());
  for (const Vector3& p : v) g.vertices.push_back(s.position + s.rotation * Vector3::Scale(p, s.scale));
  // An odd number of negative scale axes turns the triangles inside out: (-1, 1, 1) gives -1 and
  // needs the swap, while two negative axes cancel out.
  const bool mirrored = s.scale.x * s.scale.y * s.scale.z < 0.0f;
  for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
    int a = idx[t], b = idx[t + 1], c = idx[t + 2];
    // Must be checked before base is added; afterwards a bad index could land on a vertex of
    // another collider and pass the range check in Build.
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    if (mirrored) std::swap(b, c);
    g.indices.insert(g.indices.end(), {base + a, base + b, base + c});
  }
}

// One cell of the tile grid with the triangles that touch it or its border. A triangle may be
// listed in several jobs.
struct TileJob {
  int x = 0;
  int z = 0;
  std::vector<int> triangles;  // indices into the triangle list
};

// Read by all workers at once and not changed while they run. The pointers are borrowed from the
// Geometry and from the areas vector in Build, so both must outlive the last worker.
struct BuildConfig {
  rcConfig base{};
  const float* verts = nullptr;
  int vertCount = 0;
  const int* tris = nullptr;
  const unsigned char* areas = nullptr;
  Vector3 origin;
  float tileWorld = 0.0f;
  int maxPolys = 0;
  NavMeshBuildSettings settings;
  bool clip = false;  // walkable only inside clipMin..clipMax (x and z)
  Vector3 clipMin;
  Vector3 clipMax;
};

// Recast objects must be released by Recast's own functions. These deleters do so on each early
// return of BuildTile.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Builds one tile; false with `error` set on a failure, true with empty data when the tile has no polygons.
bool BuildTile(rcContext& ctx, const BuildConfig& bc, const TileJob& job, std::vector<std::uint8_t>& out,
               std::string& error) {
  out.clear();
  if (job.triangles.empty()) return true;
  rcConfig cfg = bc.base;
  // The tile is rasterised with a border so that erosion and regions at its edge take the
  // neighbouring geometry into account. With 16 m tiles and a border of 5 cells of 0.25 m, tile 1
  // covers 16 to 32 m from the origin but is rasterised from 14.75 to 33.25.
  cfg.bmin[0] = bc.origin.x + job.x * bc.tileWorld - cfg.borderSize * cfg.cs;
  cfg.bmin[2] = bc.origin.z + job.z * bc.tileWorld - cfg.borderSize * cfg.cs;
  cfg.bmax[0] = bc.origin.x + (job.x + 1) * bc.tileWorld + cfg.borderSize * cfg.cs;
  cfg.bmax[2] = bc.origin.z + (job.z + 1) * bc.tileWorld + cfg.borderSize * cfg.cs;

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "could not allocate a height field";
    return false;
  }
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(job.triangles.size() * 3);
  areas.reserve(job.triangles.size());
  for (int t : job.triangles) {
    // Only the indices and areas are gathered per tile; the vertex array stays shared, so the
    // indices need no renumbering.
    tris.insert(tris.end(), {bc.tris[t * 3], bc.tris[t * 3 + 1], bc.tris[t * 3 + 2]});
    areas.push_back(bc.areas[t]);
  }
  if (!rcRasterizeTriangles(&ctx, bc.verts, bc.vertCount, tris.data(), areas.data(),
                            static_cast<int>(job.triangles.size()), *solid, cfg.walkableClimb)) {
    error = "could not rasterise the triangles";
    return false;
  }
  // The first filter can make spans walkable, such as kerbs low enough to step over, and the next
  // two only take walkability away. They run last so that ledges and low ceilings have the final
  // say.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    error = "could not build the compact height field";
    return false;
  }
  // The compact field holds all that the later steps need, so the larger one is freed early to
  // limit memory while several tiles are built at once.
  solid.reset();
  if (bc.clip) {
    // Whatever of the tile and its border lies beyond the build bounds is not walkable.
    const float lo = cfg.bmin[1] - 1.0f;
    const float hi = cfg.bmax[1] + 1.0f;
    // Four boxes cover the strips to the left, right, near and far side of the bounds. Marking
    // them before the erosion makes the mesh keep the agent's radius from the bounds as it does
    // from walls.
    const float boxes[4][6] = {
        {cfg.bmin[0], lo, cfg.bmin[2], bc.clipMin.x, hi, cfg.bmax[2]},
        {bc.clipMax.x, lo, cfg.bmin[2], cfg.bmax[0], hi, cfg.bmax[2]},
        {cfg.bmin[0], lo, cfg.bmin[2], cfg.bmax[0], hi, bc.clipMin.z},
        {cfg.bmin[0], lo, bc.clipMax.z, cfg.bmax[0], hi, cfg.bmax[2]},
    };
    for (const auto& box : boxes) {
      // A strip is empty when the tile does not reach past that side of the bounds; its minimum
      // then lies at or beyond its maximum.
      if (box[0] < box[3] && box[2] < box[5]) rcMarkBoxArea(&ctx, box, box + 3, RC_NULL_AREA, *chf);
    }
  }
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    error = "could not erode the walkable area";
    return false;
  }
  // Regions are grown from the distance field, so it has to be built first.
  if (!rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "could not build regions";
    return false;
  }
  std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    error = "could not build contours";
    return false;
  }
  // Nothing walkable is no error: out stays empty and Build leaves the tile out.
  if (cset->nconts == 0) return true;
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    error = "could not build polygons";
    return false;
  }
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    error = "could not build the detail mesh";
    return false;
  }
  if (pmesh->npolys == 0) return true;
  // Polygons store vertex indices in 16 bits with 0xffff reserved, so Detour would refuse such a
  // tile. Checking here gives a message that says what to change.
  if (pmesh->nverts >= 0xffff) {
    error = "a tile has too many vertices; use a smaller tile size";
    return false;
  }
  if (pmesh->npolys > bc.maxPolys) {
    error = fmt::format("a tile has {} polygons, more than the {} a tile can hold; use a smaller tile size",
                        pmesh->npolys, bc.maxPolys);
    return false;
  }
  for (int i = 0; i < pmesh->npolys; ++i) {
    // One walkable area (index 0); its flag bit is what area masks select.
    pmesh->areas[i] = 0;
    pmesh->flags[i] = 1;
  }
  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // These three are in metres, unlike the cell counts of the same names in cfg.
  params.walkableHeight = bc.settings.agentHeight;
  params.walkableRadius = bc.settings.agentRadius;
  params.walkableClimb = bc.settings.agentClimb;
  params.tileX = job.x;
  // Detour's tile y is the second horizontal axis, which is z here.
  params.tileY = job.z;
  params.tileLayer = 0;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    error = "could not create the tile data";
    return false;
  }
  // Detour allocated the buffer, so it is copied out and then returned through dtFree.
  out.assign(data, data + size);
  dtFree(data);
  return true;
}

}  // namespace

// Appends to what the geometry already holds. Each shape offsets its indices by the current vertex
// count, so several colliders can share one Geometry.
void NavMeshBuilder::AddCollider(const Collider& collider, Geometry& geometry) {
  const Collider::WorldShape s = collider.worldShape();
  switch (s.kind) {
    case Collider::Kind::Box:
      AddBox(s, geometry);
      break;
    case Collider::Kind::Sphere:
      AddRound(s.position, s.position, s.radius, geometry);
      break;
    case Collider::Kind::Capsule:
      AddRound(s.SegmentStart(), s.SegmentEnd(), s.radius, geometry);
      break;
    case Collider::Kind::Mesh:
      AddMesh(s, geometry);
      break;
  }
}

NavMeshBuildSettings NavMeshBuilder::Resolve(const NavMeshBuildSettings& in) {
  NavMeshBuildSettings s = in;
  // NaN and infinity also become the minimum, so an infinite height turns into the smallest one,
  // not the largest.
  auto atLeast = [](float v, float min) { return std::isfinite(v) && v >= min ? v : min; };
  s.agentRadius = atLeast(s.agentRadius, 0.05f);
  s.agentHeight = atLeast(s.agentHeight, 0.1f);
  s.agentClimb = atLeast(s.agentClimb, 0.0f);
  s.agentSlope = std::isfinite(s.agentSlope) ? std::clamp(s.agentSlope, 0.0f, 89.0f) : 45.0f;
  // Follows the radius and precedes the voxel height because each default derives from the one
  // before: a radius of 0.5 gives voxels 0.167 wide and 0.083 high.
  if (!(s.voxelSize > 0.0f) || !std::isfinite(s.voxelSize)) s.voxelSize = s.agentRadius / 3.0f;
  s.voxelSize = std::max(s.voxelSize, 0.01f);
  if (!(s.voxelHeight > 0.0f) || !std::isfinite(s.voxelHeight)) s.voxelHeight = s.voxelSize * 0.5f;
  s.voxelHeight = std::max(s.voxelHeight, 0.005f);
  s.tileSize = std::clamp(s.tileSize, 16, 1024);
  s.minRegionArea = atLeast(s.minRegionArea, 0.0f);
  return s;
}

NavMeshBuilder::Result NavMeshBuilder::Build(const Geometry& geometry, const NavMeshBuildSettings& requested) {
  Result result;
  auto mesh = std::make_shared<NavMeshData>();
  mesh->settings = Resolve(requested);
  const NavMeshBuildSettings& s = mesh->settings;
  const int triCount = static_cast<int>(geometry.indices.size() / 3);
  if (triCount == 0 || geometry.vertices.empty()) {
    result.error = "there is no geometry to build from";
    return result;
  }
  Vector3 bmin = Vector3::positiveInfinity();
  Vector3 bmax = Vector3::negativeInfinity();
  for (const Vector3& v : geometry.vertices) {
    bmin = Vector3::Min(bmin, v);
    bmax = Vector3::Max(bmax, v);
  }
  if (s.useBuildBounds) {
    const Vector3 lo = s.buildBounds.min();
    const Vector3 hi = s.buildBounds.max();
    bmin.x = std::max(bmin.x, lo.x);
    bmin.z = std::max(bmin.z, lo.z);
    bmax.x = std::min(bmax.x, hi.x);
    bmax.z = std::min(bmax.z, hi.z);
    // Catches bounds that miss the geometry, where the clipped minimum passes the maximum, and NaN
    // as well.
    if (!(bmin.x < bmax.x) || !(bmin.z < bmax.z)) {
      result.error = "the build bounds hold no geometry";
      return result;
    }
  }
  const float cs = s.voxelSize;
  const float ch = s.voxelHeight;
  const float tileWorld = static_cast<float>(s.tileSize) * cs;
  mesh->origin = bmin;
  mesh->tileWorldSize = tileWorld;
  // Rounded up so that the grid covers everything: 50 m with 16 m tiles needs 4. Geometry without
  // width still gets one tile.
  mesh->tilesX = std::max(1, static_cast<int>(std::ceil((bmax.x - bmin.x) / tileWorld)));
  mesh->tilesZ = std::max(1, static_cast<int>(std::ceil((bmax.z - bmin.z) / tileWorld)));
  const long long tileCount = static_cast<long long>(mesh->tilesX) * mesh->tilesZ;
  // Finds the fewest bits that can number all tiles, at least one: 9 tiles need 4 bits, as 2^3 = 8
  // is too few.
  int tileBits = 1;
  while ((1LL << tileBits) < tileCount) ++tileBits;
  if (tileBits > 14) {
    result.error = fmt::format("the area needs {} tiles, too many; use a larger tile or voxel size", tileCount);
    return result;
  }
  mesh->tileBits = tileBits;
  // Tile and polygon numbers share 22 bits, so more tiles leave fewer polygons for each: 4 tile
  // bits allow 262144 per tile, the limit of 14 only 256.
  mesh->maxPolysPerTile = 1 << (22 - tileBits);

  BuildConfig bc;
  rcConfig& cfg = bc.base;
  cfg.cs = cs;
  cfg.ch = ch;
  cfg.walkableSlopeAngle = s.agentSlope;
  // Height and radius round up but climb rounds down, so the voxel grid never promises more room
  // or higher steps than asked for. With cells 0.083 high, a climb of 0.4 is 4.8 cells and becomes
  // 4.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cs);
  cfg.maxSimplificationError = 1.3f;
  // Converts square metres to cells: 2 m² with 0.25 m voxels is 2 / 0.0625 = 32 cells.
  cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cs * cs));
  cfg.mergeRegionArea = static_cast<int>(20.0f * 20.0f);
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.tileSize;
  // Erosion eats walkableRadius cells inward from the edge of the rasterised area; the 3 extra
  // cells keep that effect out of the tile proper.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = cs * 6.0f;
  cfg.detailSampleMaxError = ch * 1.0f;
  cfg.bmin[1] = bmin.y - 1.0f;
  cfg.bmax[1] = bmax.y + 1.0f;
  // Relies on the size check at the top: padding in Vector3 would shift every coordinate after the
  // first vertex.
  bc.verts = reinterpret_cast<const float*>(geometry.vertices.data());
  bc.vertCount = static_cast<int>(geometry.vertices.size());
  bc.tris = geometry.indices.data();
  bc.origin = bmin;
  bc.tileWorld = tileWorld;
  bc.maxPolys = mesh->maxPolysPerTile;
  bc.settings = s;
  // Whole tiles usually reach past the requested bounds, so the excess has to be marked unwalkable
  // in each tile.
  if (s.useBuildBounds) {
    bc.clip = true;
    bc.clipMin = bmin;
    bc.clipMax = bmax;
  }

  // Has to come before the slope marking and the tile sorting below, which both index the vertex
  // array without a check.
  for (int i : geometry.indices) {
    if (i < 0 || i >= bc.vertCount) {
      result.error = "a triangle refers to a vertex that does not exist";
      return result;
    }
  }
  // Triangles start as unwalkable and only those flatter than the slope limit are raised. The
  // steep ones are still rasterised, so they act as obstacles.
  std::vector<unsigned char> areas(static_cast<std::size_t>(triCount), RC_NULL_AREA);
  {
    rcContext ctx(false);
    rcMarkWalkableTriangles(&ctx, s.agentSlope, bc.verts, bc.vertCount, bc.tris, triCount, areas.data());
  }
  bc.areas = areas.data();

  // Each triangle goes to every tile its box (widened by the tile border) touches.
  std::vector<TileJob> jobs(static_cast<std::size_t>(tileCount));
  const int tilesX = mesh->tilesX;
  const int tilesZ = mesh->tilesZ;
  for (int z = 0; z < tilesZ; ++z)
    for (int x = 0; x < tilesX; ++x) {
      jobs[static_cast<std::size_t>(z * tilesX + x)].x = x;
      jobs[static_cast<std::size_t>(z * tilesX + x)].z = z;
    }
  const float spanX = static_cast<float>(tilesX) * tileWorld;
  const float spanZ = static_cast<float>(tilesZ) * tileWorld;
  const float border = static_cast<float>(cfg.borderSize) * cs;
  for (int t = 0; t < triCount; ++t) {
    const Vector3& a = geometry.vertices[static_cast<std::size_t>(geometry.indices[t * 3])];
    const Vector3& b = geometry.vertices[static_cast<std::size_t>(geometry.indices[t * 3 + 1])];
    const Vector3& c = geometry.vertices[static_cast<std::size_t>(geometry.indices[t * 3 + 2])];
    // Measured from the grid origin and widened by the border. With 16 m tiles and a 1.25 m
    // border, a triangle from 15 to 15.5 becomes 13.75 to 16.75 and goes to tiles 0 and 1.
    const float minX = std::min({a.x, b.x, c.x}) - border - bmin.x;
    const float maxX = std::max({a.x, b.x, c.x}) + border - bmin.x;
    const float minZ = std::min({a.z, b.z, c.z}) - border - bmin.z;
    const float maxZ = std::max({a.z, b.z, c.z}) + border - bmin.z;
    // A triangle wholly outside the tile grid (beyond the build bounds) adds nothing.
    if (maxX < 0.0f || maxZ < 0.0f || minX > spanX || minZ > spanZ) continue;
    // The border can push the range past the grid: -1.25 floors to tile -1 and is clamped to 0.
    const int x0 = std::clamp(static_cast<int>(std::floor(minX / tileWorld)), 0, tilesX - 1);
    const int x1 = std::clamp(static_cast<int>(std::floor(maxX / tileWorld)), 0, tilesX - 1);
    const int z0 = std::clamp(static_cast<int>(std::floor(minZ / tileWorld)), 0, tilesZ - 1);
    const int z1 = std::clamp(static_cast<int>(std::floor(maxZ / tileWorld)), 0, tilesZ - 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) jobs[static_cast<std::size_t>(z * tilesX + x)].triangles.push_back(t);
  }

  // One slot per job, allocated up front, lets workers store results without a lock because no two
  // write to the same element.
  std::vector<std::vector<std::uint8_t>> tileData(jobs.size());
  std::atomic<std::size_t> next{0};
  std::mutex errorMutex;
  std::string firstError;
  auto worker = [&] {
    rcContext ctx(false);
    std::string error;
    // The atomic counter hands out each index once, so a thread that draws small tiles simply
    // takes more of them.
    for (std::size_t i = next.fetch_add(1); i < jobs.size(); i = next.fetch_add(1)) {
      if (!BuildTile(ctx, bc, jobs[i], tileData[i], error)) {
        std::lock_guard<std::mutex> lock(errorMutex);
        // Keeps only the first failure to arrive; the remaining tiles are still processed before
        // Build gives up.
        if (firstError.empty()) firstError = fmt::format("tile ({}, {}): {}", jobs[i].x, jobs[i].z, error);
        tileData[i].clear();
      }
    }
  };
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  // The calling thread works too, so the pool gets one fewer: 3 jobs on 16 cores use 3 threads, 2
  // of them new. hardware_concurrency may return 0, hence the minimum of 1 above.
  const std::size_t threads = std::min<std::size_t>({jobs.size(), hw, 8});
  std::vector<std::thread> pool;
  for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(worker);
  worker();
  // Joining comes before firstError is read without the lock, and before the arrays that bc points
  // to go away.
  for (auto& t : pool) t.join();
  if (!firstError.empty()) {
    result.error = firstError;
    return result;
  }
  // Goes in job order, so the tile order does not depend on which thread finished first. The build
  // succeeds even if no tile has polygons.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (tileData[i].empty()) continue;
    mesh->tiles.push_back({jobs[i].x, jobs[i].z, std::move(tileData[i])});
  }
  result.ok = true;
  result.data = std::move(mesh);
  return result;
}

}  // namespace engine
