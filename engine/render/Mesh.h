#pragma once
// engine::Mesh: vertices, triangles (three indices each) and per-vertex normals, UVs and colours, with bounds.
// Meshes are assets held by shared ownership; mesh filters share them until asked for an instance.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/HideFlags.h"

namespace engine {

class Mesh final : public Asset {
 public:
  explicit Mesh(std::string name = "");
  /// A new mesh with the same name and data as `source`.
  static std::shared_ptr<Mesh> CopyOf(const Mesh& source);

  const std::vector<Vector3>& vertices() const { return vertices_; }
  /// Replaces the vertices and recalculates the bounds. Per-vertex lists of another length are cleared; triangles
  /// that index past the new vertices are cleared too (with a warning).
  void SetVertices(std::vector<Vector3> vertices);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<int>& triangles() const { return triangles_; }
  /// Replaces the triangles and recalculates the bounds. Refused (with an error) when the count is not a multiple of
  /// three or an index is out of range.
  bool SetTriangles(std::vector<int> triangles);
  const std::vector<Vector3>& normals() const { return normals_; }
  /// Per-vertex lists must match the vertex count (or be empty); others are refused with an error.
  bool SetNormals(std::vector<Vector3> normals);
  const std::vector<Vector2>& uv() const { return uv_; }
  bool SetUV(std::vector<Vector2> uv);
  const std::vector<Color>& colors() const { return colors_; }
  bool SetColors(std::vector<Color> colors);
  const std::vector<Vector4>& tangents() const { return tangents_; }
  bool SetTangents(std::vector<Vector4> tangents);

  /// The local bounds of the vertices (as last recalculated or set).
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& b) { bounds_ = b; }
  /// Recomputes the bounds from the vertices.
  void RecalculateBounds();
  /// Recomputes per-vertex normals as the normalised sum of the adjacent faces' area-weighted normals (faces wound
  /// clockwise seen from the front, as in a left-handed system).
  void RecalculateNormals();
  /// Removes every vertex, triangle and per-vertex list.
  void Clear();

  /// True while the data can be read (always, headless, unless marked otherwise).
  bool isReadable() const { return readable_; }
  void UploadMeshData(bool markNoLongerReadable) { readable_ = !markNoLongerReadable && readable_; }
  HideFlags hideFlags() const { return hideFlags_; }
  void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }
  std::string_view TypeName() const override { return "Mesh"; }

 private:
  template <class T>
  bool CheckLength(const std::vector<T>& v, const char* what) const;

  std::vector<Vector3> vertices_;
  std::vector<int> triangles_;
  std::vector<Vector3> normals_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<Vector4> tangents_;
  Bounds bounds_;
  bool readable_ = true;
  HideFlags hideFlags_ = HideFlags::None;
};

}  // namespace engine
