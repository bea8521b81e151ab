#pragma once
// SceneRendererCensus: the health probe's count of the live renderers (active in the hierarchy, over the loaded
// scenes and the persistent set) and, when asked, of their unsafe material slots (no material, no shader, or a
// shader that is unsupported or the error shader; sprite and particle renderers are not checked). A census keeps its
// last answer while the renderers' states and their material bindings stay the same.
#include <cstddef>
#include <cstdint>

namespace Zor::Diagnostics {

class SceneRendererCensus {
 public:
  struct Counts {
    std::size_t renderers = 0;
    int unsafeMaterials = 0;  // 0 unless the materials were checked
    bool operator==(const Counts&) const = default;
  };

  /// The counts now (material slots checked when `checkMaterials`), as Count gives them.
  Counts Take(bool checkMaterials);
  /// The counts worked out afresh from every renderer.
  static Counts Count(bool checkMaterials);

 private:
  bool kept_ = false;
  bool keptChecked_ = false;
  std::uint64_t stateVersion_ = 0;
  std::uint64_t bindingVersion_ = 0;
  Counts counts_;
};

}  // namespace Zor::Diagnostics
