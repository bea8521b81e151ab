#pragma once
// SupabaseProfileStore: the client of the game API's profile endpoints. So far it loads the signed-in player's
// profile and saves the player's appearance (display name and soldier). Each operation is a task that completes on
// the main thread; a failed transfer fails it with QamRequestError (the reply body, else the HTTP client's error
// text); a cancelled token aborts the request and fails it with engine::OperationCanceled.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backend/PlayerProfile.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"

namespace Zor::Backend {

class SupabaseProfileStore : public engine::Behaviour {
  ZOR_COMPONENT(SupabaseProfileStore)
 public:
  static constexpr std::string_view NoSession = "No QAM game session.";

  /// The profile row in replies.
  struct ProfileData {
    std::string user_id;
    std::string display_name;
    std::string character_id;
    int xp = 0;
    int rank_points = 0;
    int matches_played = 0;
    int wins = 0;
    int kills = 0;
    ZOR_RECORD(user_id, display_name, character_id, xp, rank_points, matches_played, wins, kills)
  };
  /// Reply of "/profile" (only `profile` is read).
  struct ProfileResponse {
    bool ok = false;
    bool duplicate = false;
    int xp_delta = 0;
    int rank_delta = 0;
    std::optional<ProfileData> profile;
    std::string error;
    ZOR_RECORD(ok, duplicate, xp_delta, rank_delta, profile, error)
  };
  /// Body of "/profile/appearance".
  struct AppearanceBody {
    std::string display_name;
    std::string character_id;
    ZOR_RECORD(display_name, character_id)
  };

  /// GET "/profile" for the signed-in player (the id plays no part); none without a game session (nothing sent) or
  /// when the reply holds no profile.
  engine::Task<std::optional<Lobby::PlayerProfile>> LoadAsync(std::string playerId,
                                                               engine::CancellationToken cancellationToken);
  /// Posts the profile's display name and soldier to "/profile/appearance". Without a game session or a profile it
  /// fails with std::logic_error "No QAM game session." and sends nothing.
  engine::Task<void> SaveAsync(std::optional<Lobby::PlayerProfile> profile,
                               engine::CancellationToken cancellationToken);

  /// None for no row; otherwise a profile of the row's id, name and soldier with its progress.
  static std::optional<Lobby::PlayerProfile> ToProfile(const std::optional<ProfileData>& row);
};

}  // namespace Zor::Backend
