#pragma once
// IPlayerProfileStore: loading and saving the player's profile. Each operation is an awaited task that fails with the
// reason (a cancelled token fails it with engine::OperationCanceled).
#include <optional>
#include <string>

#include "backend/PlayerProfile.h"
#include "engine/core/Task.h"

namespace Zor::Backend {

class IPlayerProfileStore {
 public:
  virtual ~IPlayerProfileStore() = default;

  /// The profile, or none when there is none.
  virtual engine::Task<std::optional<Lobby::PlayerProfile>> LoadAsync(std::string playerId,
                                                                      engine::CancellationToken token = {}) = 0;
  /// Saves the profile's display name and character.
  virtual engine::Task<void> SaveAsync(std::optional<Lobby::PlayerProfile> profile,
                                       engine::CancellationToken token = {}) = 0;
};

}  // namespace Zor::Backend
