#pragma once
// engine::GltfExport: writes the scene, or one hierarchy, as a single binary glTF (.glb) for inspection in any glTF
// viewer: object names and local transforms, each shared mesh's geometry once (positions, normals, texture
// coordinates, indices), each material's name and main colour, line renderers as line strips, and in each node's
// extras whether its object is inactive or its renderer disabled. The engine's left-handed frame is converted to
// glTF's right-handed one (z negated, triangle winding flipped).
#include <string>
#include <vector>

namespace engine {

class Transform;

class GltfExport {
 public:
  /// Every root object of the loaded scenes and the persistent set, inactive ones included.
  static bool ExportScene(const std::string& path);
  /// The hierarchy under `root` (root included) as the file's one scene.
  static bool ExportSubtree(const Transform& root, const std::string& path);
  /// The hierarchies under `roots`; false (and one error line) when the file cannot be written.
  static bool Export(const std::vector<const Transform*>& roots, const std::string& path);

  GltfExport() = delete;
};

}  // namespace engine
