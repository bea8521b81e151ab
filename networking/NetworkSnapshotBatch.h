#pragma once
// NetworkSnapshotBatch ("snapshot_batch", in): several snapshots at once, handled as that many "snapshot" messages in
// array order. Used only when the array exists and holds 1 to 96 entries.
#include <optional>
#include <vector>

#include "engine/core/FieldMacros.h"
#include "networking/NetworkPlayerSnapshot.h"

namespace Zor::Networking {

struct NetworkSnapshotBatch {
  static constexpr int kMaxEntries = 96;
  std::optional<std::vector<NetworkPlayerSnapshot>> snapshots;
  ZOR_RECORD(snapshots)
};

}  // namespace Zor::Networking
