#pragma once
// engine::RendererVisibility: which renderers the scene's cameras see, as the cameras stand when it is captured. A
// camera sees the box between its near and far clip planes inside its field of view (or, orthographic, its
// orthographicSize and aspect), looking along its world forward axis from its world position (its scale ignored, as
// its point mappings do), on the layers of its culling mask.
#include <cstdint>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Plane.h"

namespace engine {

class Camera;

class RendererVisibility {
 public:
  /// Takes the view volumes of the enabled cameras on active objects, as they stand now.
  void Capture();
  /// True when the last capture found at least one camera.
  bool anyCamera() const { return !views_.empty(); }
  /// True when the box lies at least partly inside the view volume of a captured camera whose culling mask has one
  /// of the layers in `layerBits` (a bit per layer). False means that no box inside it on those layers is seen. A
  /// box outside the volume but across the lines where two of its planes meet counts as inside (each plane is tested
  /// on its own).
  bool SeesAny(const Bounds& worldBounds, std::uint32_t layerBits) const;

 private:
  struct View {
    Plane planes[6];  // facing inwards: a point inside has a distance of 0 or more to each
    int cullingMask = -1;
  };
  static View ViewOf(const Camera& camera);
  /// True when the box is on the inner side of every plane of the view (or across one).
  static bool Inside(const View& view, const Bounds& box);

  std::vector<View> views_;
};

}  // namespace engine
