#include "backend/SupabaseProfileStore.h"

#include "backend/QamGameSession.h"
#include "backend/QamJson.h"
#include "backend/QamReply.h"

namespace Zor::Backend {

std::optional<Lobby::PlayerProfile> SupabaseProfileStore::ToProfile(const std::optional<ProfileData>& row) {
  if (!row) return std::nullopt;
  Lobby::PlayerProfile profile(row->user_id, row->display_name, row->character_id);
  profile.SetProgress(row->xp, row->rank_points, row->matches_played, row->wins, row->kills);
  return profile;
}

engine::Task<std::optional<Lobby::PlayerProfile>> SupabaseProfileStore::LoadAsync(
    std::string /*playerId*/, engine::CancellationToken cancellationToken) {
  if (!QamGameSession::IsAuthenticated()) co_return std::nullopt;
  auto request = QamGameSession::Get("/profile");
  co_await QamReply::SendAsync(*request, cancellationToken);
  const auto reply = QamJson::Read<ProfileResponse>(request->text()).record;
  co_return reply ? ToProfile(reply->profile) : std::nullopt;
}

engine::Task<void> SupabaseProfileStore::SaveAsync(std::optional<Lobby::PlayerProfile> profile,
                                                   engine::CancellationToken cancellationToken) {
  if (!QamGameSession::IsAuthenticated() || !profile) throw std::logic_error(std::string(NoSession));
  AppearanceBody body;
  body.display_name = profile->DisplayName();
  body.character_id = profile->CharacterId();
  auto request = QamGameSession::JsonRequest("/profile/appearance", "POST", QamJson::Write(body));
  co_await QamReply::SendAsync(*request, cancellationToken);
}

}  // namespace Zor::Backend
