#pragma once
// Zor::World::RoadNetworkDefinition: a map's road graph as authored data (nodes and the links between them). No code
// reads it; it travels with the map's content.
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::World {

class RoadNetworkDefinition : public engine::Asset {
 public:
  struct RoadNode {
    std::string id;
    engine::Vector3 position;
    ZOR_RECORD(id, position)
  };
  struct RoadLink {
    std::string fromId;            ///< a node's id
    std::string toId;              ///< a node's id
    float width = 7.0f;            ///< m; authored at least 2
    bool vehiclePreferred = true;
    ZOR_RECORD(fromId, toId, width, vehiclePreferred)
  };

  RoadNetworkDefinition() : engine::Asset("RoadNetworkDefinition") {}
  std::string_view TypeName() const override { return "RoadNetworkDefinition"; }

  std::vector<RoadNode> nodes;
  std::vector<RoadLink> links;

  ZOR_RECORD(nodes, links)
};

}  // namespace Zor::World
