/*
 * Keeps a player's progress totals and records match results, each counted once per player and
 * result key. RecordResult checks the whole body first, then does its lookups and writes in one
 * transaction. Get, SetAppearance and RecordResult answer through Reply, which reads the profile
 * back from the database, so the totals sent are the stored ones.
 */
#include "backend/service/ProfileService.h"

#include "backend/service/AccountService.h"
#include "backend/service/ApiError.h"
#include "backend/service/Clock.h"
#include "backend/service/Database.h"
#include "backend/service/Progression.h"
#include "backend/service/RequestBody.h"
#include "backend/service/RoomService.h"
#include "backend/service/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Zor::Backend::Service {

namespace {

// Upper limit for both kills and placement.
constexpr std::int64_t kMaxCount = 1000;

} // namespace

ProfileService::ProfileService(Database& db, const Clock& clock, AccountService& accounts, RoomService& rooms)
    : db_(db), clock_(clock), accounts_(accounts), rooms_(rooms)
{
}

// An existing profile is left as it is, so this can be called before any write without resetting
// totals.
void ProfileService::EnsureProfile(const std::string& userId)
{
    db_.Execute("INSERT INTO profiles (user_id, updated_at) VALUES (?, ?) ON CONFLICT (user_id) DO NOTHING",
                {userId, clock_.NowMs()});
}

// The name and character come from the users table, the totals from profiles. Without a profile
// row the join finds nothing and the reply has no `profile` key.
nlohmann::json ProfileService::Reply(const std::string& userId, bool duplicate, std::int64_t xpDelta,
                                     std::int64_t rankDelta)
{
    nlohmann::json reply = {{"duplicate", duplicate}, {"xp_delta", xpDelta}, {"rank_delta", rankDelta}};
    const auto rows = db_.Query("SELECT u.id, u.display_name, u.character_id, p.xp, p.rank_points, "
                                "p.matches_played, p.wins, p.kills FROM profiles p JOIN users u ON u.id = p.user_id "
                                "WHERE p.user_id = ?",
                                {userId});
    if (!rows.empty()) {
        const DbRow& row = rows.front();
        reply["profile"] = {{"user_id", row.Text(0)},   {"display_name", row.Text(1)}, {"character_id", row.Text(2)},
                            {"xp", row.Int(3)},         {"rank_points", row.Int(4)},   {"matches_played", row.Int(5)},
                            {"wins", row.Int(6)},       {"kills", row.Int(7)}};
    }
    return reply;
}

nlohmann::json ProfileService::Get(const std::string& userId) { return Reply(userId, false, 0, 0); }

nlohmann::json ProfileService::SetAppearance(const std::string& userId, const RequestBody& body)
{
    // One transaction, so that the appearance and the profile row are stored together.
    db_.Transaction([&] {
        accounts_.StoreAppearance(userId, body);
        EnsureProfile(userId);
    });
    return Reply(userId, false, 0, 0);
}

nlohmann::json ProfileService::RecordResult(const std::string& userId, const RequestBody& body)
{
    const bool won = body.RequireBool("won");
    const std::int64_t kills = body.Int("kills").value_or(0);
    const auto sentPlacement = body.Int("placement");
    // A win counts as 1st place and may leave the placement out; a loss must say where the player placed.
    if (!won && !sentPlacement) {
        throw ApiError(400, "invalid_result", "A lost match needs a placement of 1-1000.");
    }
    // The default is reached only by a win, since a loss without a placement was refused above.
    const std::int64_t placement = sentPlacement.value_or(1);
    if (kills < 0 || kills > kMaxCount || placement < 1 || placement > kMaxCount) {
        throw ApiError(400, "invalid_result", "Kills must be 0-1000 and placement 1-1000.");
    }
    const std::string roomId = Text::Trim(body.String("room_id").value_or(""));
    if (!roomId.empty() && !Text::IsPlainId(roomId, 1, 64)) {
        throw ApiError(400, "invalid_room_id", "Room id must be empty or 1-64 letters, digits, '_' or '-'.");
    }
    // The key is required: an absent one becomes empty and fails the minimum length of 1.
    const std::string key = Text::Trim(body.String("result_key").value_or(""));
    if (!Text::IsPlainId(key, 1, 128)) {
        throw ApiError(400, "invalid_result_key", "Result key must be 1-128 letters, digits, '_' or '-'.");
    }

    bool duplicate = false;
    std::int64_t xpDelta = 0;
    std::int64_t rankDelta = 0;
    db_.Transaction([&] {
        // Looked up in the same transaction as the insert, before anything is written. The return
        // leaves only the lambda; the reply then carries zero deltas and the current profile.
        if (!db_.Query("SELECT 1 FROM match_results WHERE user_id = ? AND result_key = ?", {userId, key}).empty()) {
            duplicate = true;
            return;
        }
        // Guarantees the row that current.front() reads and the UPDATE changes.
        EnsureProfile(userId);
        const auto current = db_.Query("SELECT rank_points FROM profiles WHERE user_id = ?", {userId});
        const std::int64_t rank = current.front().Int(0);
        xpDelta = Progression::ExperienceFor(won, kills, placement);
        // The change is cut so that the total stops at 0: with 5 points and a change of -10 it is
        // max(-5, 0) - 5 = -5. The cut value is what gets stored, added and sent.
        rankDelta = std::max<std::int64_t>(rank + Progression::RankPointsFor(won, kills, placement), 0) - rank;
        const std::int64_t now = clock_.NowMs();
        db_.Execute("INSERT INTO match_results (user_id, result_key, room_id, won, kills, placement, xp_delta, "
                    "rank_delta, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {userId, key, roomId, static_cast<std::int64_t>(won ? 1 : 0), kills, placement, xpDelta,
                     rankDelta, now});
        db_.Execute("UPDATE profiles SET xp = xp + ?, rank_points = rank_points + ?, matches_played = matches_played "
                    "+ 1, wins = wins + ?, kills = kills + ?, updated_at = ? WHERE user_id = ?",
                    {xpDelta, rankDelta, static_cast<std::int64_t>(won ? 1 : 0), kills, now, userId});
        // Reached only for a new result, so a repeated key does not finish the room's match again.
        if (!roomId.empty()) {
            rooms_.FinishMatch(userId, roomId);
        }
    });
    return Reply(userId, duplicate, xpDelta, rankDelta);
}

} // namespace Zor::Backend::Service
