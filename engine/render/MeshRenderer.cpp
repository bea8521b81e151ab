/*
 * Reads the local bounds from the sibling filter's shared mesh, caching the filter so later calls
 * skip the search.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/MeshFilter.h"

namespace engine {

Bounds MeshRenderer::localBounds() const {
  MeshFilter* filter = filter_.get();
  if (!filter) {
    filter = GetComponent<MeshFilter>();
    filter_ = filter;
  }
  if (!filter || !filter->sharedMesh()) return Bounds();
  return filter->sharedMesh()->bounds();
}

}  // namespace engine
