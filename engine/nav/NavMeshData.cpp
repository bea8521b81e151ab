/*
 * Adds up the byte sizes of the tile blobs; no tiles gives zero.
 */
#include "engine/nav/NavMeshData.h"

namespace engine {

std::size_t NavMeshData::SizeBytes() const {
  std::size_t bytes = 0;
  for (const Tile& tile : tiles) bytes += tile.data.size();
  return bytes;
}

}  // namespace engine
