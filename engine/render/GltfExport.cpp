/*
 * Builds a glTF model in memory from transform hierarchies and writes it out as one binary file.
 * Export creates a Writer for a single call: AddNode walks each root depth first and pulls in
 * meshes, materials and lines, then Write encodes the result and passes it to AtomicFile. The
 * parts of the model refer to one another by index, with -1 for absent, and three maps keyed by
 * object address let objects that share a mesh or material share its entry in the file.
 */
#include "engine/render/GltfExport.h"

#include <tiny_gltf.h>

#include <cstring>
#include <sstream>
#include <unordered_map>

#include "engine/core/AtomicFile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

// Accessor indices of one mesh's geometry in the file.
struct MeshData {
  // -1 marks data the mesh lacks; MeshFor leaves out a normal or uv attribute whose index is
  // negative.
  int positions = -1;
  int normals = -1;
  int uvs = -1;
  int indices = -1;
};

class Writer {
 public:
  Writer() {
    model_.asset.version = "2.0";
    model_.asset.generator = "engine GltfExport";
    // AddView appends to buffers[0], so this one buffer must exist before any geometry is added.
    model_.buffers.emplace_back();
  }

  // Adds the object and its whole subtree, and returns the index of its node. The node is stored
  // before its children, so a parent's index is lower than those of its descendants.
  int AddNode(const Transform& t) {
    const GameObject* go = t.gameObject();
    tinygltf::Node node;
    node.name = go->name();
    const Vector3 p = t.localPosition();
    const Quaternion q = t.localRotation();
    const Vector3 s = t.localScale();
    if (p != Vector3::zero()) node.translation = {p.x, p.y, -p.z};
    // Mirroring z keeps the z and w parts of a rotation and negates x and y: a quarter turn about
    // y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). Identity values are left out, since
    // glTF assumes them for a missing property.
    if (q.x != 0 || q.y != 0 || q.z != 0 || q.w != 1) node.rotation = {-q.x, -q.y, q.z, q.w};
    if (s != Vector3::one()) node.scale = {s.x, s.y, s.z};
    tinygltf::Value::Object extras;
    if (!go->activeSelf()) extras["active"] = tinygltf::Value(false);
    // From here on the node is reached by index, because adding its descendants can reallocate the
    // node vector and would leave a reference dangling.
    const int index = static_cast<int>(model_.nodes.size());
    model_.nodes.push_back(std::move(node));
    // A MeshRenderer takes precedence: when an object has one, its LineRenderer is not looked at,
    // even if no mesh is found.
    if (auto* renderer = go->GetComponent<MeshRenderer>()) {
      if (auto* filter = go->GetComponent<MeshFilter>(); filter && filter->sharedMesh()) {
        const int mesh = MeshFor(*filter->sharedMesh(), MaterialFor(renderer->sharedMaterial().get()));
        if (mesh >= 0) model_.nodes[static_cast<std::size_t>(index)].mesh = mesh;
      }
      if (!renderer->enabled()) extras["rendererEnabled"] = tinygltf::Value(false);
    } else if (auto* line = go->GetComponent<LineRenderer>()) {
      const int mesh = LineMesh(*line);
      if (mesh >= 0) model_.nodes[static_cast<std::size_t>(index)].mesh = mesh;
      if (!line->enabled()) extras["rendererEnabled"] = tinygltf::Value(false);
    }
    if (!extras.empty()) model_.nodes[static_cast<std::size_t>(index)].extras = tinygltf::Value(std::move(extras));
    for (int i = 0; i < t.childCount(); ++i) {
      // The recursive call finishes before model_.nodes is indexed again; it may have moved the
      // vector's storage.
      const int child = AddNode(*t.GetChild(i));
      model_.nodes[static_cast<std::size_t>(index)].children.push_back(child);
    }
    return index;
  }

  // Call once, after the last AddNode: it appends the scene and may remove the buffer that AddView
  // depends on.
  bool Write(const std::vector<int>& roots, const std::string& path) {
    tinygltf::Scene scene;
    scene.name = "Scene";
    scene.nodes = roots;
    model_.scenes.push_back(std::move(scene));
    model_.defaultScene = 0;
    // A scene without geometry has an empty buffer, and glTF does not allow a buffer of zero
    // length.
    if (model_.buffers[0].data.empty()) model_.buffers.clear();
    std::ostringstream out;
    tinygltf::TinyGLTF gltf;
    // The last two arguments turn pretty printing off and binary output on. Encoding goes to
    // memory, so a failure here returns before the target path is touched.
    if (!gltf.WriteGltfSceneToStream(&model_, out, false, true)) {
      Log::Error("glTF export: could not encode the scene for " + path);
      return false;
    }
    AtomicFileOptions options;
    options.permissions = 0644;
    if (auto result = AtomicFile::Write(path, out.str(), options); !result) {
      Log::Error("glTF export: " + result.error);
      return false;
    }
    return true;
  }

 private:
  // Appends `bytes` to the buffer (4-byte aligned) as a view; answers the view's index.
  int AddView(const void* bytes, std::size_t size, int target) {
    // Padding comes before the new view, not after it: with 10 bytes present, two zeros are added
    // and the view starts at offset 12. Float and 32-bit index accessors need offsets that are
    // multiples of four.
    auto& data = model_.buffers[0].data;
    while (data.size() % 4 != 0) data.push_back(0);
    const std::size_t offset = data.size();
    data.resize(offset + size);
    if (size > 0) std::memcpy(data.data() + offset, bytes, size);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = size;
    view.target = target;
    model_.bufferViews.push_back(view);
    return static_cast<int>(model_.bufferViews.size()) - 1;
  }

  // Stores a flat array as one accessor; `components` must agree with `type`, as 12 floats with 3
  // components make 4 elements. `bounds` is set for positions, for which glTF demands minimum and
  // maximum values.
  int AddAccessor(const std::vector<float>& values, int components, int type, bool bounds) {
    tinygltf::Accessor accessor;
    accessor.bufferView = AddView(values.data(), values.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = values.size() / static_cast<std::size_t>(components);
    accessor.type = type;
    if (bounds && accessor.count > 0) {
      accessor.minValues.assign(static_cast<std::size_t>(components), 1e30);
      accessor.maxValues.assign(static_cast<std::size_t>(components), -1e30);
      for (std::size_t i = 0; i < values.size(); ++i) {
        // Values are interleaved, so the remainder picks the axis: value 4 of a three-component
        // array is the y of the second element.
        const std::size_t c = i % static_cast<std::size_t>(components);
        accessor.minValues[c] = std::min(accessor.minValues[c], static_cast<double>(values[i]));
        accessor.maxValues[c] = std::max(accessor.maxValues[c], static_cast<double>(values[i]));
      }
    }
    model_.accessors.push_back(std::move(accessor));
    return static_cast<int>(model_.accessors.size()) - 1;
  }

  // Also applies the z mirror, so it suits positions and directions but not scales, which keep
  // their sign.
  static std::vector<float> Flatten(const std::vector<Vector3>& points) {
    std::vector<float> out;
    out.reserve(points.size() * 3);
    for (const Vector3& v : points) out.insert(out.end(), {v.x, v.y, -v.z});
    return out;
  }

  // Writes a mesh's accessors on first use and returns the cached entry afterwards. The pointer
  // stays valid as the map grows, since unordered_map does not move its elements. An empty mesh
  // gives null and is not cached.
  const MeshData* GeometryFor(const Mesh& mesh) {
    if (auto it = geometry_.find(&mesh); it != geometry_.end()) return &it->second;
    const auto& vertices = mesh.vertices();
    if (vertices.empty()) return nullptr;
    MeshData data;
    data.positions = AddAccessor(Flatten(vertices), 3, TINYGLTF_TYPE_VEC3, true);
    // Normals and texture coordinates are written only when there is one per vertex, because the
    // attributes of a glTF primitive must have equal counts.
    if (mesh.normals().size() == vertices.size()) data.normals = AddAccessor(Flatten(mesh.normals()), 3, TINYGLTF_TYPE_VEC3, false);
    if (mesh.uv().size() == vertices.size()) {
      std::vector<float> uv;
      uv.reserve(vertices.size() * 2);
      // glTF's texture origin is the top left corner.
      for (const Vector2& t : mesh.uv()) uv.insert(uv.end(), {t.x, 1.0f - t.y});
      data.uvs = AddAccessor(uv, 2, TINYGLTF_TYPE_VEC2, false);
    }
    const auto& tri = mesh.triangles();
    if (tri.size() >= 3) {
      std::vector<std::uint32_t> indices;
      indices.reserve(tri.size());
      // Leftover indices that do not fill a triangle are dropped: 7 indices give 2 triangles.
      // Writing the test as i + 2 avoids an unsigned subtraction.
      for (std::size_t i = 0; i + 2 < tri.size(); i += 3) {
        // Mirroring z turns the winding over; swap two corners to keep the front faces.
        indices.insert(indices.end(), {static_cast<std::uint32_t>(tri[i]), static_cast<std::uint32_t>(tri[i + 2]),
                                       static_cast<std::uint32_t>(tri[i + 1])});
      }
      tinygltf::Accessor accessor;
      accessor.bufferView =
          AddView(indices.data(), indices.size() * sizeof(std::uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
      accessor.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
      accessor.count = indices.size();
      accessor.type = TINYGLTF_TYPE_SCALAR;
      model_.accessors.push_back(std::move(accessor));
      data.indices = static_cast<int>(model_.accessors.size()) - 1;
    }
    return &geometry_.emplace(&mesh, data).first->second;
  }

  // One glTF mesh per (mesh, material) pair; the pairs of one mesh share its accessors.
  int MeshFor(const Mesh& mesh, int material) {
    // The material index is part of the key, -1 included. One mesh used with materials 0 and 1
    // becomes two glTF meshes over a single set of accessors.
    const auto key = std::make_pair(&mesh, material);
    if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
    const MeshData* data = GeometryFor(mesh);
    if (!data) return -1;
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = data->positions;
    if (data->normals >= 0) primitive.attributes["NORMAL"] = data->normals;
    if (data->uvs >= 0) primitive.attributes["TEXCOORD_0"] = data->uvs;
    primitive.indices = data->indices;
    primitive.material = material;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    tinygltf::Mesh out;
    out.name = mesh.name();
    out.primitives.push_back(std::move(primitive));
    model_.meshes.push_back(std::move(out));
    const int index = static_cast<int>(model_.meshes.size()) - 1;
    meshes_.emplace(key, index);
    return index;
  }

  // Adds an entry on every call; sharing is left to MaterialFor.
  int AddMaterial(const std::string& name, const Color& color) {
    tinygltf::Material material;
    material.name = name;
    material.pbrMetallicRoughness.baseColorFactor = {color.r, color.g, color.b, color.a};
    // glTF takes a missing metallic factor as 1, which would make the surface fully metallic.
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    // The default mode, OPAQUE, ignores alpha, so a translucent colour needs blending to be named
    // explicitly.
    if (color.a < 1.0f) material.alphaMode = "BLEND";
    model_.materials.push_back(std::move(material));
    return static_cast<int>(model_.materials.size()) - 1;
  }

  int MaterialFor(const Material* material) {
    if (!material) return -1;
    if (auto it = materials_.find(material); it != materials_.end()) return it->second;
    const int index = AddMaterial(material->name(), material->color());
    materials_.emplace(material, index);
    return index;
  }

  // The line's points in its object's space (world-space lines are brought into it), a loop closed by repeating its
  // first point; coloured by its material, else by its start colour.
  int LineMesh(const LineRenderer& line) {
    // A strip needs two points; with fewer, -1 leaves the node without a mesh. Lines are not
    // cached, so each call adds a mesh of its own.
    std::vector<Vector3> points = line.GetPositions();
    if (points.size() < 2) return -1;
    if (line.useWorldSpace()) {
      // A viewer applies the node's transform to its mesh, so points left in world space would be
      // moved a second time.
      for (Vector3& p : points) p = line.transform()->InverseTransformPoint(p);
    }
    if (line.loop()) points.push_back(points.front());
    const Material* shared = line.sharedMaterial().get();
    const int material = shared ? MaterialFor(shared) : AddMaterial(line.gameObject()->name() + "_Line", line.startColor());
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = AddAccessor(Flatten(points), 3, TINYGLTF_TYPE_VEC3, true);
    primitive.material = material;
    primitive.mode = TINYGLTF_MODE_LINE_STRIP;
    tinygltf::Mesh out;
    out.name = line.gameObject()->name();
    out.primitives.push_back(std::move(primitive));
    model_.meshes.push_back(std::move(out));
    return static_cast<int>(model_.meshes.size()) - 1;
  }

  // The standard library has no hash for pairs. Multiplying the material index by a large odd
  // constant spreads small indices over the high bits before they are mixed with the address.
  struct PairHash {
    std::size_t operator()(const std::pair<const Mesh*, int>& k) const {
      return std::hash<const void*>()(k.first) ^ (std::hash<int>()(k.second) * 0x9e3779b97f4a7c15ull);
    }
  };

  tinygltf::Model model_;
  // The maps are keyed by address, so meshes and materials must stay alive while the Writer is in
  // use.
  std::unordered_map<const Mesh*, MeshData> geometry_;
  std::unordered_map<std::pair<const Mesh*, int>, int, PairHash> meshes_;
  std::unordered_map<const Material*, int> materials_;
};

}  // namespace

bool GltfExport::Export(const std::vector<const Transform*>& roots, const std::string& path) {
  // One Writer serves all the roots, so meshes and materials are shared across hierarchies as well
  // as within them.
  Writer writer;
  std::vector<int> nodes;
  for (const Transform* root : roots) {
    if (root) nodes.push_back(writer.AddNode(*root));
  }
  return writer.Write(nodes, path);
}

// The root keeps its local transform, so the subtree is placed relative to its parent and not at
// its world position.
bool GltfExport::ExportSubtree(const Transform& root, const std::string& path) { return Export({&root}, path); }

bool GltfExport::ExportScene(const std::string& path) {
  std::vector<const Transform*> roots;
  for (const Transform* t : FindObjectsOfType<Transform>(true)) {
    // The search returns children too; AddNode reaches those through their parents, and keeping
    // them here would export them twice.
    if (!t->parent()) roots.push_back(t);
  }
  return Export(roots, path);
}

}  // namespace engine
