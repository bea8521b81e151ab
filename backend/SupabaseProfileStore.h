#pragma once
// SupabaseProfileStore: the client of the game API's three profile endpoints: it loads the signed-in player's profile
// ("/profile"), saves the appearance (display name and soldier, "/profile/appearance", which creates the profile) and
// reports a finished match ("/profile/result"), whose reply carries the new totals. A stateless scene component;
// several operations may run at once, each with its own request, sent through QamReply::SendAsync (a cancelled token
// aborts the request and fails the task with engine::OperationCanceled).
//
// Failures fail the task: the request's own time-out with engine::TimeoutError; any other failed transfer with
// QamRequestError (the reply body, capped to 200 UTF-16 code units, else the HTTP client's error text); a reply that
// is not one JSON object, or whose profile row is not an object or holds a value of the wrong type, with
// QamRequestError "QAM profile reply invalid: " and the reason. A reply without a profile row is not an error: no
// profile. Only the row is read (not `ok`). Nothing is retried and nothing is logged here. Main thread only.
#include <optional>
#include <string>
#include <string_view>

#include "backend/IPlayerProfileStore.h"
#include "backend/PlayerProfile.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"

namespace Zor::Backend {

class SupabaseProfileStore : public engine::Behaviour, public IPlayerProfileStore {
  ZOR_COMPONENT(SupabaseProfileStore)
 public:
  static constexpr std::string_view NoSession = "No QAM game session.";
  /// The start of the failure text of a reply that cannot be read.
  static constexpr std::string_view ReplyInvalid = "QAM profile reply invalid: ";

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
  /// Reply of "/profile" and "/profile/result" (only `profile` is read).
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
  /// Body of "/profile/result".
  struct MatchResultBody {
    bool won = false;
    int kills = 0;           ///< at least 0
    int placement = 1;       ///< at least 1
    std::string room_id;     ///< empty for an offline match
    std::string result_key;  ///< names this result; the server records each key once
    ZOR_RECORD(won, kills, placement, room_id, result_key)
  };

  /// GET "/profile" for the signed-in player (the id plays no part); none without a game session (nothing sent) or
  /// when the reply holds no profile.
  engine::Task<std::optional<Lobby::PlayerProfile>> LoadAsync(
      std::string playerId, engine::CancellationToken cancellationToken = {}) override;
  /// Posts the profile's display name and soldier to "/profile/appearance" (the reply body is not read). Without a
  /// game session or a profile it fails with std::logic_error "No QAM game session." and sends nothing.
  engine::Task<void> SaveAsync(std::optional<Lobby::PlayerProfile> profile,
                               engine::CancellationToken cancellationToken = {}) override;
  /// Posts a result to "/profile/result" (kills raised to 0, placement to 1, a blank result key replaced by a fresh
  /// 32-digit GUID) and gives the reply's row as a profile (none without one). Without a game session it fails with
  /// std::logic_error "No QAM game session." and sends nothing.
  engine::Task<std::optional<Lobby::PlayerProfile>> ReportMatchResultAsync(
      bool won, int kills, int placement, std::string roomId, std::string resultKey,
      engine::CancellationToken cancellationToken = {});

  /// The reply of the last result this store saved (none before one was read).
  const std::optional<ProfileResponse>& LastResultReply() const { return lastResultReply_; }

  /// None for no row; otherwise a profile of the row's id, name and soldier with its progress.
  static std::optional<Lobby::PlayerProfile> ToProfile(const std::optional<ProfileData>& row);
  /// Reads a reply of "/profile" or "/profile/result" (an empty body or "null" is an empty reply); throws
  /// QamRequestError "QAM profile reply invalid: ..." when it cannot be read.
  static ProfileResponse ReadReply(std::string_view body);

  ZOR_FIELDS()

 private:
  std::optional<ProfileResponse> lastResultReply_;
};

}  // namespace Zor::Backend
