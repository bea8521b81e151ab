/*
 * Loads, saves and reports the player's profile through the game API and turns reply rows into
 * PlayerProfile values. Load and report share one path: send, wait, ReadReply, ToProfile.
 * ReadReply first lets RowProblem check the kinds of the raw JSON values and only then fills the
 * records, so a mistyped field fails by name. Each operation checks the game session before it
 * builds a request.
 */
#include "backend/SupabaseProfileStore.h"

#include <stdexcept>

#include "backend/QamGameSession.h"
#include "backend/QamJson.h"
#include "backend/QamReply.h"
#include "engine/crypto/Guid.h"
#include "engine/net/JsonReader.h"
#include "engine/text/Text.h"

namespace Zor::Backend {
namespace {

// What is wrong with the kinds of a reply's profile row, or nothing. The row may be absent or null; its known keys
// may be null; every other value must be of the record's type.
std::optional<std::string> RowProblem(std::string_view body) {
  const std::string trimmed = engine::Trim(body);
  // An empty body and a bare null count as a reply without a row, so they must leave before the
  // reader demands an object.
  if (trimmed.empty() || trimmed == "null") return std::nullopt;
  engine::JsonReader reader(trimmed);
  if (reader.Peek() != engine::JsonKind::Object) return std::string("not a JSON object");
  reader.BeginObject();
  std::string_view key;
  for (bool first = true; reader.NextMember(key, first);) {
    if (key != "profile") {
      // Peek does not consume a value, so each member has to be skipped or entered before
      // NextMember can go on to the next key.
      reader.Skip();
      continue;
    }
    const engine::JsonKind kind = reader.Peek();
    if (kind == engine::JsonKind::Null) {
      reader.Skip();
      continue;
    }
    if (kind != engine::JsonKind::Object) return std::string("profile is not an object");
    reader.BeginObject();
    std::string_view field;
    for (bool firstField = true; reader.NextMember(field, firstField);) {
      const std::string name(field);
      const engine::JsonKind value = reader.Peek();
      // A field in neither list passes with any kind of value, so new keys from the server do not
      // break the client. A new field of ProfileData needs its name added here to be checked.
      const bool text = name == "user_id" || name == "display_name" || name == "character_id";
      const bool number =
          name == "xp" || name == "rank_points" || name == "matches_played" || name == "wins" || name == "kills";
      if (value != engine::JsonKind::Null) {
        if (text && value != engine::JsonKind::String) return "profile." + name + " is not a string";
        if (number && value != engine::JsonKind::Number) return "profile." + name + " is not a number";
      }
      reader.Skip();
    }
  }
  reader.Finish();
  return std::nullopt;
}

}  // namespace

SupabaseProfileStore::ProfileResponse SupabaseProfileStore::ReadReply(std::string_view body) {
  std::optional<std::string> problem;
  try {
    problem = RowProblem(body);
  } catch (const engine::JsonError& e) {
    // Broken JSON makes the reader throw; catching it here gives syntax errors and wrong kinds the
    // same QamRequestError with the same opening text.
    problem = e.what();
  }
  if (problem) throw QamRequestError(std::string(ReplyInvalid) + *problem);
  auto parsed = QamJson::Read<ProfileResponse>(body);
  if (parsed.error) throw QamRequestError(std::string(ReplyInvalid) + *parsed.error);
  // Without a record the result is a default response, whose profile is empty, so callers see "no
  // profile" instead of a failure.
  return parsed.record.value_or(ProfileResponse{});
}

std::optional<Lobby::PlayerProfile> SupabaseProfileStore::ToProfile(const std::optional<ProfileData>& row) {
  if (!row) return std::nullopt;
  Lobby::PlayerProfile profile(row->user_id, row->display_name, row->character_id);
  profile.SetProgress(row->xp, row->rank_points, row->matches_played, row->wins, row->kills);
  return profile;
}

engine::Task<std::optional<Lobby::PlayerProfile>> SupabaseProfileStore::LoadAsync(
    std::string /*playerId*/, engine::CancellationToken cancellationToken) {
  // Being signed out is an ordinary "no profile" when loading, whereas SaveAsync and
  // ReportMatchResultAsync treat it as an error.
  if (!QamGameSession::IsAuthenticated()) co_return std::nullopt;
  auto request = QamGameSession::Get("/profile");
  co_await QamReply::SendAsync(*request, cancellationToken);
  ProfileResponse reply = ReadReply(request->text());
  lastResultReply_ = reply;
  co_return ToProfile(reply.profile);
}

engine::Task<void> SupabaseProfileStore::SaveAsync(std::optional<Lobby::PlayerProfile> profile,
                                                   engine::CancellationToken cancellationToken) {
  if (!QamGameSession::IsAuthenticated() || !profile) throw std::logic_error(std::string(NoSession));
  // Only the appearance is sent; the progress held in the profile never leaves through this call.
  AppearanceBody body;
  body.display_name = profile->DisplayName();
  body.character_id = profile->CharacterId();
  auto request = QamGameSession::JsonRequest("/profile/appearance", "POST", QamJson::Write(body));
  co_await QamReply::SendAsync(*request, cancellationToken);
}

engine::Task<std::optional<Lobby::PlayerProfile>> SupabaseProfileStore::ReportMatchResultAsync(
    bool won, int kills, int placement, std::string roomId, std::string resultKey,
    engine::CancellationToken cancellationToken) {
  if (!QamGameSession::IsAuthenticated()) throw std::logic_error(std::string(NoSession));
  MatchResultBody body;
  body.won = won;
  body.kills = kills < 0 ? 0 : kills;
  body.placement = placement < 1 ? 1 : placement;
  body.room_id = std::move(roomId);
  // A generated key is new on each call. A caller that wants to repeat a report without it
  // counting twice must therefore pass the same non-blank key both times.
  body.result_key = engine::IsBlank(resultKey) ? engine::Guid::NewGuid().ToStringN() : std::move(resultKey);
  auto request = QamGameSession::JsonRequest("/profile/result", "POST", QamJson::Write(body));
  // Cleared before sending, so that a report that fails in transfer or reading does not leave an
  // earlier report's reply looking like its own.
  lastResultReply_.reset();
  co_await QamReply::SendAsync(*request, cancellationToken);
  ProfileResponse reply = ReadReply(request->text());
  lastResultReply_ = reply;
  co_return ToProfile(reply.profile);
}

}  // namespace Zor::Backend
