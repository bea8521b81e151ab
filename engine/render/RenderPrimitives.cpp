/*
 * Builds the meshes of six basic shapes in code and attaches them to objects. Each shape function
 * fills a Builder and turns it into a Mesh; Sphere, Capsule and the side of Cylinder share
 * Revolve, and the cylinder's ends come from Disc. GetMesh builds a shape on first request and
 * keeps it in the application's state. AddRenderer puts that shared mesh on an object, so a change
 * to the mesh affects every object using it.
 */
#include "engine/render/RenderPrimitives.h"

#include <array>

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderState.h"

namespace engine {
namespace {

// Collects vertices and triangles; every triangle is wound clockwise as seen from the side its vertex normals face.
struct Builder {
  std::vector<Vector3> v;
  std::vector<Vector3> n;
  std::vector<Vector2> uv;
  std::vector<int> t;

  // The three arrays grow together, so one index names a vertex's position, normal and texture
  // coordinate. Tri and QuadFace take the index returned here.
  int Add(const Vector3& p, const Vector3& normal, const Vector2& texcoord) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(texcoord);
    return static_cast<int>(v.size()) - 1;
  }
  void Tri(int a, int b, int c) {
    const Vector3 face = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    if (face.sqrMagnitude() < 1e-14f) return;  // degenerate (a pole): skipped
    // Only the sign of the dot product matters, so the sum needs no normalising. Quad's first
    // triangle has a cross product along +Z but normals along -Z, so b and c are swapped. Callers
    // can therefore list corners in either direction.
    const Vector3 outward = n[a] + n[b] + n[c];
    if (Vector3::Dot(face, outward) < 0.0f) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  // Corners must follow the outline, because the quad is split along a-c. At a pole two corners
  // coincide, so one half is dropped and the other remains.
  void QuadFace(int a, int b, int c, int d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  std::shared_ptr<Mesh> Finish(const char* name) {
    auto m = std::make_shared<Mesh>(name);
    // Vertices go first, because the mesh checks triangle indices and texture coordinates against
    // them. The arrays are moved out, so a Builder serves for one mesh.
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUV(std::move(uv));
    m->SetTriangles(std::move(t));
    m->SetHideFlags(HideFlags::DontSave);
    return m;
  }
};

std::shared_ptr<Mesh> Cube() {
  Builder b;
  const std::array<Vector3, 6> normals = {Vector3::right(), Vector3::left(),    Vector3::up(),
                                          Vector3::down(),  Vector3::forward(), Vector3::back()};
  // Each face gets its own four vertices, 24 in all, so that its normal stays flat up to the
  // edges.
  for (const Vector3& nrm : normals) {
    // Two axes spanning the face.
    const Vector3 u = Mathf::Abs(nrm.y) > 0.5f ? Vector3::right() : Vector3::up();
    // For the right face, nrm (1,0,0) and u (0,1,0) give w (0,0,1), and i0 lands at
    // (0.5,-0.5,-0.5). The up and down faces need the other u, since up would be parallel to their
    // normal and w would vanish.
    const Vector3 w = Vector3::Cross(nrm, u);
    const Vector3 c = nrm * 0.5f;
    const int i0 = b.Add(c - u * 0.5f - w * 0.5f, nrm, {0, 0});
    const int i1 = b.Add(c + u * 0.5f - w * 0.5f, nrm, {1, 0});
    const int i2 = b.Add(c + u * 0.5f + w * 0.5f, nrm, {1, 1});
    const int i3 = b.Add(c - u * 0.5f + w * 0.5f, nrm, {0, 1});
    b.QuadFace(i0, i1, i2, i3);
  }
  return b.Finish("Cube");
}

// A latitude-longitude surface of revolution around Y; `profile(k)` gives (radius, y, normal radial part, normal y)
// for ring k of `rings` + 1.
template <class Profile>
void Revolve(Builder& b, int segments, int rings, Profile profile, float vStart, float vEnd) {
  const int base = static_cast<int>(b.v.size());
  for (int k = 0; k <= rings; ++k) {
    const auto [r, y, nr, ny] = profile(k);
    // The first point is repeated at the end, so the texture runs on to 1 at the seam instead of
    // jumping back to 0.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
      const float ca = Mathf::Cos(a), sa = Mathf::Sin(a);
      const float vcoord = vStart + (vEnd - vStart) * static_cast<float>(k) / static_cast<float>(rings);
      b.Add({r * ca, y, r * sa}, Vector3(nr * ca, ny, nr * sa).normalized(),
            {static_cast<float>(s) / static_cast<float>(segments), vcoord});
    }
  }
  // With 24 segments a row is 25 vertices, so from base 0 the quad at k 1, s 2 joins 27, 28, 53
  // and 52.
  const int row = segments + 1;
  for (int k = 0; k < rings; ++k)
    for (int s = 0; s < segments; ++s)
      b.QuadFace(base + k * row + s, base + k * row + s + 1, base + (k + 1) * row + s + 1, base + (k + 1) * row + s);
}

std::shared_ptr<Mesh> Sphere() {
  Builder b;
  const int rings = 16;
  Revolve(
      b, 24, rings,
      [&](int k) {
        const float lat = -Mathf::PI / 2 + Mathf::PI * static_cast<float>(k) / rings;
        const float r = 0.5f * Mathf::Cos(lat), y = 0.5f * Mathf::Sin(lat);
        return std::array<float, 4>{r, y, Mathf::Cos(lat), Mathf::Sin(lat)};
      },
      0.0f, 1.0f);
  return b.Finish("Sphere");
}

std::shared_ptr<Mesh> Capsule() {
  Builder b;
  const int cap = 8;
  // Bottom hemisphere (centre y = -0.5), straight side, top hemisphere (centre y = 0.5): rings 0..2*cap+1.
  Revolve(
      b, 24, 2 * cap + 1,
      [&](int k) {
        float lat, cy;
        // Rings 8 and 9 both lie at latitude 0, at y -0.5 and 0.5, and the band between them is
        // the straight side. Ring 17 reaches y 1.
        if (k <= cap) {
          lat = -Mathf::PI / 2 + (Mathf::PI / 2) * static_cast<float>(k) / cap;
          cy = -0.5f;
        } else {
          lat = (Mathf::PI / 2) * static_cast<float>(k - cap - 1) / cap;
          cy = 0.5f;
        }
        return std::array<float, 4>{0.5f * Mathf::Cos(lat), cy + 0.5f * Mathf::Sin(lat), Mathf::Cos(lat),
                                    Mathf::Sin(lat)};
      },
      0.0f, 1.0f);
  return b.Finish("Capsule");
}

void Disc(Builder& b, int segments, float y, const Vector3& normal) {
  const int centre = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
  const int first = static_cast<int>(b.v.size());
  for (int s = 0; s <= segments; ++s) {
    const float a = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
    b.Add({0.5f * Mathf::Cos(a), y, 0.5f * Mathf::Sin(a)}, normal,
          {0.5f + 0.5f * Mathf::Cos(a), 0.5f + 0.5f * Mathf::Sin(a)});
  }
  for (int s = 0; s < segments; ++s) b.Tri(centre, first + s, first + s + 1);
}

std::shared_ptr<Mesh> Cylinder() {
  Builder b;
  const int segments = 24;
  Revolve(
      b, segments, 1,
      [](int k) {
        return std::array<float, 4>{0.5f, k == 0 ? -1.0f : 1.0f, 1.0f, 0.0f};
      },
      0.0f, 1.0f);
  // The ends add rim vertices of their own, since the side's normals point outward and theirs
  // point along Y; this keeps the edge sharp.
  Disc(b, segments, 1.0f, Vector3::up());
  Disc(b, segments, -1.0f, Vector3::down());
  return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> PlaneMesh() {
  Builder b;
  const int cells = 10;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      b.Add({-5.0f + x, 0.0f, -5.0f + z}, Vector3::up(),
            {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
  const int row = cells + 1;
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) b.QuadFace(z * row + x, z * row + x + 1, (z + 1) * row + x + 1, (z + 1) * row + x);
  return b.Finish("Plane");
}

std::shared_ptr<Mesh> Quad() {
  Builder b;
  const Vector3 n = Vector3::back();
  const int i0 = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
  const int i1 = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
  const int i2 = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
  const int i3 = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
  b.QuadFace(i0, i1, i2, i3);
  return b.Finish("Quad");
}

struct PrimitiveMeshes {
  std::array<std::shared_ptr<Mesh>, 6> meshes;
};

}  // namespace

std::shared_ptr<Mesh> RenderPrimitives::GetMesh(PrimitiveType type) {
  const int index = static_cast<int>(type);
  if (index < 0 || index >= 6) return nullptr;
  auto& slot = render_detail::State<PrimitiveMeshes>().meshes[index];
  // A destroyed mesh is built anew; whoever still holds the old pointer keeps the old mesh.
  if (slot && !slot->IsDestroyed()) return slot;
  switch (type) {
    case PrimitiveType::Sphere:
      slot = Sphere();
      break;
    case PrimitiveType::Capsule:
      slot = Capsule();
      break;
    case PrimitiveType::Cylinder:
      slot = Cylinder();
      break;
    case PrimitiveType::Cube:
      slot = Cube();
      break;
    case PrimitiveType::Plane:
      slot = PlaneMesh();
      break;
    case PrimitiveType::Quad:
      slot = Quad();
      break;
  }
  return slot;
}

MeshRenderer* RenderPrimitives::AddRenderer(GameObject* object, PrimitiveType type) {
  if (!object || object->IsDestroyed()) return nullptr;
  MeshFilter* filter = object->GetComponent<MeshFilter>();
  if (!filter) filter = object->AddComponent<MeshFilter>();
  MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
  if (!renderer) renderer = object->AddComponent<MeshRenderer>();
  if (!filter || !renderer) return nullptr;
  // The mesh is replaced even on a filter that had one, while a material already set stays.
  filter->SetSharedMesh(GetMesh(type));
  if (!renderer->sharedMaterial()) renderer->SetSharedMaterial(DefaultMaterials::standard());
  return renderer;
}

}  // namespace engine
