/*
 * Holds a mesh's vertices, triangle indices and optional per-vertex data, and keeps them
 * consistent with each other. Setters check input before storing it, so a refused call leaves the
 * old data in place. Vertices come first: triangles and per-vertex lists are checked against the
 * current vertex count. Setting vertices or triangles also refreshes the bounds, while normals
 * change only on request or when their count no longer fits.
 */
#include "engine/render/Mesh.h"

#include "engine/core/Log.h"

namespace engine {

Mesh::Mesh(std::string name) : Asset(std::move(name)) {}

std::shared_ptr<Mesh> Mesh::CopyOf(const Mesh& source) {
  auto m = std::make_shared<Mesh>(source.name());
  m->vertices_ = source.vertices_;
  m->triangles_ = source.triangles_;
  m->normals_ = source.normals_;
  m->uv_ = source.uv_;
  m->colors_ = source.colors_;
  m->tangents_ = source.tangents_;
  m->bounds_ = source.bounds_;
  m->hideFlags_ = source.hideFlags_;
  return m;
}

template <class T>
bool Mesh::CheckLength(const std::vector<T>& v, const char* what) const {
  // An empty list is accepted whatever the vertex count, which is how a caller removes the data.
  if (v.empty() || v.size() == vertices_.size()) return true;
  Log::Error("Mesh: '" + name() + "' got " + std::to_string(v.size()) + " " + what + " for " +
             std::to_string(vertices_.size()) + " vertices");
  return false;
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
  vertices_ = std::move(vertices);
  const std::size_t n = vertices_.size();
  // Data of an unchanged length is kept, so moving the vertices of an animated mesh doesn't lose
  // its uvs; normals kept this way still describe the old shape until recalculated.
  if (normals_.size() != n) normals_.clear();
  if (uv_.size() != n) uv_.clear();
  if (colors_.size() != n) colors_.clear();
  if (tangents_.size() != n) tangents_.clear();
  for (int i : triangles_) {
    if (i < 0 || static_cast<std::size_t>(i) >= n) {
      Log::Warning("Mesh: '" + name() + "' triangles index past the new vertices and were cleared");
      triangles_.clear();
      // The loop must end here, because clearing the list invalidates the iterators it runs on.
      // Going from 4 vertices to 3 with an index of 3 takes this path and drops every triangle.
      break;
    }
  }
  RecalculateBounds();
}

bool Mesh::SetTriangles(std::vector<int> triangles) {
  if (triangles.size() % 3 != 0) {
    Log::Error("Mesh: '" + name() + "' triangle index count must be a multiple of 3");
    return false;
  }
  // The whole list is checked before the move, so one bad index keeps the previous triangles.
  for (int i : triangles) {
    if (i < 0 || static_cast<std::size_t>(i) >= vertices_.size()) {
      Log::Error("Mesh: '" + name() + "' triangle index " + std::to_string(i) + " is out of range");
      return false;
    }
  }
  triangles_ = std::move(triangles);
  RecalculateBounds();
  return true;
}

bool Mesh::SetNormals(std::vector<Vector3> normals) {
  if (!CheckLength(normals, "normals")) return false;
  normals_ = std::move(normals);
  return true;
}

bool Mesh::SetUV(std::vector<Vector2> uv) {
  if (!CheckLength(uv, "uvs")) return false;
  uv_ = std::move(uv);
  return true;
}

bool Mesh::SetColors(std::vector<Color> colors) {
  if (!CheckLength(colors, "colours")) return false;
  colors_ = std::move(colors);
  return true;
}

bool Mesh::SetTangents(std::vector<Vector4> tangents) {
  if (!CheckLength(tangents, "tangents")) return false;
  tangents_ = std::move(tangents);
  return true;
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Both corners start at a real vertex, so a mesh far from the origin doesn't get a box stretched
  // back to it.
  Vector3 mn = vertices_[0], mx = vertices_[0];
  for (const Vector3& v : vertices_) {
    mn = Vector3::Min(mn, v);
    mx = Vector3::Max(mx, v);
  }
  bounds_.SetMinMax(mn, mx);
}

void Mesh::RecalculateNormals() {
  std::vector<Vector3> n(vertices_.size(), Vector3::zero());
  for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    const int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
    // Clockwise winding seen from the front in a left-handed frame: (b - a) x (c - a) points to the front.
    const Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    // The cross product's length is twice the triangle's area, so larger faces weigh more in a
    // shared vertex's normal. For a (0,0,0), b (0,1,0) and c (1,0,0) it is (0,0,-1).
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (Vector3& v : n) v = v.normalized();
  normals_ = std::move(n);
}

// The name and hide flags are kept; just the geometry goes.
void Mesh::Clear() {
  vertices_.clear();
  triangles_.clear();
  normals_.clear();
  uv_.clear();
  colors_.clear();
  tangents_.clear();
  bounds_ = Bounds();
}

}  // namespace engine
