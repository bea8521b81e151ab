/*
 * Keeps game rooms, their members and the matchmaking queue in the database, and answers the
 * requests that open, join, leave or look up a room. A player enters a room by creating one, by
 * code, through a squad leader's room, or by RunQueue, which turns waiting tickets into rooms. No
 * background job appears here: the queue advances when a player joins it or polls. Answers that
 * carry a room go through Reply, which also marks the room as picked up by that player, and
 * MatchmakingCancel later relies on that mark. A room counts as live only while its status is
 * 'open' and it is younger than roomMaxAgeMs, so lookups of live rooms test both.
 */
#include "backend/service/RoomService.h"

#include "backend/service/ApiError.h"
#include "backend/service/Clock.h"
#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/PresenceService.h"
#include "backend/service/RequestBody.h"
#include "backend/service/ServiceSettings.h"
#include "backend/service/Text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace Zor::Backend::Service {

namespace {

// The queries below spell 'open' out in their SQL, so this value must stay equal to that text.
constexpr const char* kOpen = "open";
constexpr const char* kClassic = "classic";
// Room codes avoid letters and digits that read alike (0/O, 1/I).
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// Join accepts codes of 4 to 12 characters, so a new length outside that range would make rooms
// nobody can join by code.
constexpr std::size_t kCodeLength = 6;

} // namespace

RoomService::RoomService(Database& db, const Clock& clock, const ServiceSettings& settings,
                         const PresenceService& presence)
    : db_(db),
      clock_(clock),
      settings_(settings),
      presence_(presence),
      codeFailures_(settings.roomCodeFailureLimit, settings.roomCodeFailureWindowMs)
{
}

// Builds the room settings from the body; a field that is absent, null or blank takes its default.
// Create and MatchmakingJoin differ in the default mode and in the rulesets they accept.
RoomService::Shape RoomService::ReadShape(const RequestBody& body, const char* defaultMode, bool matchmaking) const
{
    Shape shape;
    shape.mode = Text::Trim(body.String("mode").value_or(""));
    if (shape.mode.empty()) {
        shape.mode = defaultMode;
    }
    if (shape.mode != "solo" && shape.mode != "squad") {
        throw ApiError(400, "invalid_mode", "Mode must be \"solo\" or \"squad\".");
    }
    shape.region = Text::Trim(body.String("region").value_or(""));
    if (shape.region.empty()) {
        shape.region = "me";
    }
    if (!Text::IsPlainId(shape.region, 1, 16)) {
        throw ApiError(400, "invalid_region", "Region must be 1-16 letters, digits, '_' or '-'.");
    }
    shape.ruleset = Text::Trim(body.String("ruleset").value_or(""));
    if (shape.ruleset.empty()) {
        shape.ruleset = kClassic;
    }
    // A queue ticket stores no ruleset and RunQueue creates classic rooms, so another ruleset
    // would be lost on the way through matchmaking.
    const bool known = shape.ruleset == kClassic || (!matchmaking && shape.ruleset == "combat_v1");
    if (!known) {
        throw ApiError(400, "invalid_ruleset",
                       matchmaking ? "Matchmaking offers the \"classic\" ruleset only."
                                   : "Ruleset must be \"classic\" or \"combat_v1\".");
    }
    const std::int64_t wanted = body.Int("max_players").value_or(32);
    // An out-of-range count is moved to the nearest bound, not refused. The clamp runs in 64 bits
    // before the cast, since 5000000000 would not fit an int.
    shape.maxPlayers = static_cast<int>(std::clamp<std::int64_t>(wanted, kMinPlayers, kMaxPlayers));
    return shape;
}

// Rooms created after this moment are still live. At time 10000 with a maximum age of 4000 the
// result is 6000: a room created at 6001 is live, one created at exactly 6000 is not. Ageing out
// does not change the stored status, so a query for live rooms has to compare created_at as well.
std::int64_t RoomService::LiveSince() const { return clock_.NowMs() - settings_.roomMaxAgeMs; }

// Picks the newest live room in which the user has not finished; a room whose match the user has
// finished no longer counts as current.
std::optional<std::string> RoomService::CurrentRoomId(const std::string& userId)
{
    const auto rows = db_.Query(
        "SELECT m.room_id FROM room_members m JOIN rooms r ON r.id = m.room_id "
        "WHERE m.user_id = ? AND m.finished = 0 AND r.status = 'open' AND r.created_at > ? "
        "ORDER BY r.created_at DESC LIMIT 1",
        {userId, LiveSince()});
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front().Text(0);
}

// Returns an empty string for a user without a squad, and AddMember stores that value as it is.
std::string RoomService::SquadOf(const std::string& userId)
{
    const auto rows = db_.Query("SELECT squad_id FROM squad_members WHERE user_id = ?", {userId});
    return rows.empty() ? std::string() : rows.front().Text(0);
}

// Draws codes until one is not held by a live room. A code may therefore return once its old room
// has closed, finished or aged out, and code alone does not identify a row in rooms.
std::string RoomService::NewCode()
{
    for (;;) {
        const std::string random = Crypto::RandomHex(kCodeLength);
        std::string code;
        for (std::size_t i = 0; i < kCodeLength; ++i) {
            // Two hex digits make one byte, so six characters use up twelve digits. The alphabet
            // has 32 characters and 256 divides evenly by 32, which keeps each character equally
            // likely. For example "4b" is 75, 75 % 32 is 11, and index 11 is 'M'.
            const int byte = std::stoi(random.substr(i * 2, 2), nullptr, 16);
            code.push_back(kCodeAlphabet[static_cast<std::size_t>(byte) % kCodeAlphabet.size()]);
        }
        const auto clash =
            db_.Query("SELECT 1 FROM rooms WHERE code = ? AND status = 'open' AND created_at > ?", {code, LiveSince()});
        if (clash.empty()) {
            return code;
        }
    }
}

// Writes the room only: the host is not a member until AddMember runs, so callers must do both in
// one transaction. The origin matters later, because MatchmakingCancel removes players only from
// rooms marked "matchmaking".
std::string RoomService::CreateRoomRow(const Shape& shape, const std::string& hostId, const char* origin)
{
    const std::string id = Crypto::NewId();
    db_.Execute("INSERT INTO rooms (id, code, mode, region, ruleset, max_players, host_user_id, origin, status, "
                "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, NewCode(), shape.mode, shape.region, shape.ruleset, static_cast<std::int64_t>(shape.maxPlayers),
                 hostId, std::string(origin), std::string(kOpen), clock_.NowMs()});
    return id;
}

// Adds the user at the end of the join order: with orders 1, 2 and 5 present the newcomer gets 6.
// A user who already has a row keeps the old place and join time, but plays again, is no longer
// marked as picked up and takes on the current squad. Capacity is not checked here; Enter does
// that.
void RoomService::AddMember(const std::string& roomId, const std::string& userId)
{
    db_.Execute("INSERT INTO room_members (room_id, user_id, squad_id, finished, joined_at, join_order) "
                "VALUES (?, ?, ?, 0, ?, (SELECT COALESCE(MAX(join_order), 0) + 1 FROM room_members WHERE room_id = ?)) "
                "ON CONFLICT (room_id, user_id) DO UPDATE SET finished = 0, picked_up = 0, "
                "squad_id = excluded.squad_id",
                {roomId, userId, SquadOf(userId), clock_.NowMs(), roomId});
}

// Moves a user into an existing room. The capacity check comes before the ticket and the other
// rooms are given up, so a refusal happens while the user still has both. Callers run it inside a
// transaction, which keeps the count and the insert together.
void RoomService::Enter(const std::string& roomId, std::int64_t maxPlayers, const std::string& userId,
                        const char* fullMessage)
{
    const auto membership = db_.Query("SELECT 1 FROM room_members WHERE room_id = ? AND user_id = ?", {roomId, userId});
    const auto count = db_.Query("SELECT COUNT(*) FROM room_members WHERE room_id = ?", {roomId});
    // Players who have finished still hold their seats in the count. Someone who already has a row
    // takes no new seat, so they may return even to a full room.
    if (membership.empty() && count.front().Int(0) >= maxPlayers) {
        throw ApiError(409, "room_full", fullMessage);
    }
    db_.Execute("DELETE FROM matchmaking_queue WHERE user_id = ?", {userId});
    LeaveOpenRooms(userId, roomId);
    AddMember(roomId, userId);
}

// Takes the user out and then repairs the room: an empty one is closed, a departed host is
// replaced, and a room where nobody plays any more is finished.
void RoomService::RemoveMembership(const std::string& roomId, const std::string& userId)
{
    db_.Execute("DELETE FROM room_members WHERE room_id = ? AND user_id = ?", {roomId, userId});
    const auto remaining = db_.Query(
        "SELECT user_id, finished FROM room_members WHERE room_id = ? ORDER BY join_order", {roomId});
    if (remaining.empty()) {
        db_.Execute("UPDATE rooms SET status = 'closed' WHERE id = ?", {roomId});
        return;
    }
    // The condition on host_user_id makes this a no-op when a guest leaves. Otherwise the member
    // with the lowest join order takes over, finished or not: if host A leaves B (2, finished) and
    // C (3), B becomes host.
    db_.Execute("UPDATE rooms SET host_user_id = ? WHERE id = ? AND host_user_id = ?",
                {remaining.front().Text(0), roomId, userId});
    const bool anyPlaying =
        std::any_of(remaining.begin(), remaining.end(), [](const DbRow& row) { return row.Int(1) == 0; });
    // The leaver may have been the last one still playing, in which case no later FinishMatch call
    // would end the room.
    if (!anyPlaying) {
        db_.Execute("UPDATE rooms SET status = 'finished' WHERE id = ? AND status = 'open'", {roomId});
    }
}

// Age is not tested, so rooms that are past their time but still marked 'open' are left too.
// Memberships in finished rooms stay. A caller moving the user into a room passes it as the
// exception, which keeps the user's row and join order there.
void RoomService::LeaveOpenRooms(const std::string& userId, const std::string& exceptRoomId)
{
    const auto rooms = db_.Query("SELECT m.room_id FROM room_members m JOIN rooms r ON r.id = m.room_id "
                                 "WHERE m.user_id = ? AND r.status = 'open' AND m.room_id <> ?",
                                 {userId, exceptRoomId});
    for (const auto& row : rooms) {
        RemoveMembership(row.Text(0), userId);
    }
}

// Returns none for a room that is missing, no longer open or too old. The member list is in join
// order and includes players who have finished.
std::optional<RoomService::LiveRoom> RoomService::FindLiveRoom(const std::string& roomId)
{
    const auto rooms = db_.Query("SELECT id, ruleset, created_at FROM rooms WHERE id = ? AND status = 'open' AND "
                                 "created_at > ?",
                                 {roomId, LiveSince()});
    if (rooms.empty()) {
        return std::nullopt;
    }
    LiveRoom room;
    room.id = rooms.front().Text(0);
    room.ruleset = rooms.front().Text(1);
    room.createdAtMs = rooms.front().Int(2);
    // This is the same moment at which LiveSince drops the room: created at 1000 with a maximum
    // age of 500, it is gone from 1500 on.
    room.endsAtMs = room.createdAtMs + settings_.roomMaxAgeMs;
    for (const auto& row : db_.Query("SELECT user_id FROM room_members WHERE room_id = ? ORDER BY join_order", {roomId})) {
        room.members.push_back(row.Text(0));
    }
    return room;
}

// Reads the room whatever its status or age, so callers decide beforehand whether it should be
// shown.
nlohmann::json RoomService::RoomRecord(const std::string& roomId)
{
    const auto rooms = db_.Query(
        "SELECT id, code, mode, region, status, ruleset, max_players, host_user_id FROM rooms WHERE id = ?", {roomId});
    // The result is then a JSON null, which Reply passes on in its "room" field.
    if (rooms.empty()) {
        return nullptr;
    }
    const DbRow& room = rooms.front();
    nlohmann::json members = nlohmann::json::array();
    // The left join keeps members who have no presence row; a plain join would hide them from the
    // list.
    const auto rows = db_.Query(
        "SELECT m.user_id, u.username, u.display_name, u.character_id, m.squad_id, p.state, p.updated_at "
        "FROM room_members m JOIN users u ON u.id = m.user_id LEFT JOIN presence p ON p.user_id = m.user_id "
        "WHERE m.room_id = ? ORDER BY m.join_order",
        {roomId});
    for (const auto& row : rows) {
        nlohmann::json member = {{"user_id", row.Text(0)},      {"username", row.Text(1)},
                                 {"display_name", row.Text(2)}, {"character_id", row.Text(3)},
                                 {"squad_id", row.Text(4)}};
        // The 5 matches the zero-based position of p.state in the SELECT above, so a column added
        // before it means changing this number too.
        presence_.Describe(member, row, 5, false);
        members.push_back(std::move(member));
    }
    return {{"id", room.Text(0)},       {"code", room.Text(1)},        {"mode", room.Text(2)},
            {"region", room.Text(3)},   {"status", room.Text(4)},      {"ruleset", room.Text(5)},
            {"max_players", room.Int(6)}, {"host_user_id", room.Text(7)}, {"members", std::move(members)}};
}

// Not a pure read: it records that this user has been told about the room. After that,
// MatchmakingCancel no longer takes them out of it. Call it only when the answer really goes to
// this user.
nlohmann::json RoomService::Reply(const char* status, const std::string& roomId, const std::string& userId)
{
    db_.Execute("UPDATE room_members SET picked_up = 1 WHERE room_id = ? AND user_id = ? AND picked_up = 0",
                {roomId, userId});
    return {{"status", status}, {"room", RoomRecord(roomId)}};
}

// Opens a new room and makes the caller its host. When the caller leads a squad and the mode is
// "squad", the whole squad is moved in at once; a squad member who is not the leader gets a
// "direct" room alone.
nlohmann::json RoomService::Create(const std::string& userId, const RequestBody& body)
{
    Shape shape = ReadShape(body, "squad", false);
    std::string roomId;
    nlohmann::json reply;
    db_.Transaction([&] {
        db_.Execute("DELETE FROM matchmaking_queue WHERE user_id = ?", {userId});
        // This runs before the new room exists, so no exception has to be named; the squadmates
        // below are moved after its creation and need one.
        LeaveOpenRooms(userId);
        std::vector<DbRow> squadmates;
        const std::string squadId = SquadOf(userId);
        const auto led = db_.Query("SELECT 1 FROM squads WHERE id = ? AND leader_id = ?", {squadId, userId});
        const bool squadRoom = shape.mode == "squad" && !led.empty();
        if (squadRoom) {
            squadmates = db_.Query(
                "SELECT user_id FROM squad_members WHERE squad_id = ? AND user_id <> ? ORDER BY join_order",
                {squadId, userId});
            // The room grows to hold the whole squad, since AddMember does not check capacity:
            // with 4 seats asked for and 5 squadmates, it gets 6.
            shape.maxPlayers = std::max(shape.maxPlayers, static_cast<int>(squadmates.size()) + 1);
        }
        roomId = CreateRoomRow(shape, userId, squadRoom ? "squad" : "direct");
        AddMember(roomId, userId);
        for (const auto& mate : squadmates) {
            // A squadmate's waiting ticket has to go, or a later RunQueue would place them in a
            // second room.
            db_.Execute("DELETE FROM matchmaking_queue WHERE user_id = ?", {mate.Text(0)});
            LeaveOpenRooms(mate.Text(0), roomId);
            AddMember(roomId, mate.Text(0));
        }
        // Only the caller is marked as picked up; squadmates learn of the room through their own
        // next request.
        reply = Reply("matched", roomId, userId);
    });
    return reply;
}

// Joins by code, with a limit on wrong guesses per user. The attempt is charged before the lookup
// and refunded on each outcome except an unknown code.
nlohmann::json RoomService::Join(const std::string& userId, const RequestBody& body)
{
    // Generated codes are upper case, so typed lower-case letters have to be raised before the
    // comparison.
    const std::string code = Text::AsciiUpper(Text::Trim(body.RequireString("code")));
    if (code.empty()) {
        throw ApiError(400, "invalid_code", "A room code is required.");
    }
    if (!Text::IsPlainId(code, 4, 12)) {
        throw ApiError(400, "invalid_code", "Room codes are 4-12 letters and digits.");
    }
    // Every try counts against the caller until it turns out the code named an open room.
    const std::int64_t now = clock_.NowMs();
    if (const std::int64_t waitMs = codeFailures_.Take(userId, now); waitMs > 0) {
        // Rounds up, so the caller is not told to return too early: 1 ms gives 1 s and 1001 ms
        // gives 2 s.
        const std::int64_t seconds = (waitMs + 999) / 1000;
        throw ApiError(429, "too_many_attempts",
                       fmt::format("Too many room codes matched no room; try again in {} s.", seconds),
                       {{"retry_after", seconds}});
    }
    bool unknownCode = false;
    nlohmann::json reply;
    try {
        db_.Transaction([&] {
            const auto rooms = db_.Query("SELECT id, max_players FROM rooms WHERE code = ? AND status = 'open' AND "
                                         "created_at > ? ORDER BY created_at DESC LIMIT 1",
                                         {code, LiveSince()});
            if (rooms.empty()) {
                // The flag tells the handler below that this was a wrong guess, since a full room
                // also arrives there as an ApiError.
                unknownCode = true;
                throw ApiError(404, "room_not_found", "No open room has this code.");
            }
            const std::string roomId = rooms.front().Text(0);
            const auto playing = db_.Query(
                "SELECT 1 FROM room_members WHERE room_id = ? AND user_id = ? AND finished = 0", {roomId, userId});
            // A player still in the match skips Enter and simply gets the room again, so repeating
            // the request changes no seat. One who has finished goes through Enter, which puts
            // them back into play.
            if (playing.empty()) {
                Enter(roomId, rooms.front().Int(1), userId, "The room is full.");
            }
            reply = Reply("joined", roomId, userId);
        });
    } catch (...) {
        // A full room or a database error says nothing about guessing, so the attempt is handed
        // back with the same time that was given to Take.
        if (!unknownCode) {
            codeFailures_.GiveBack(userId, now);
        }
        throw;
    }
    codeFailures_.GiveBack(userId, now);
    return reply;
}

// Answers "left" even when the user was in no room. A matchmaking ticket is not touched;
// MatchmakingCancel removes that.
nlohmann::json RoomService::Leave(const std::string& userId)
{
    db_.Transaction([&] { LeaveOpenRooms(userId); });
    return {{"status", "left"}};
}

// Polled by clients to learn where they stand, and each poll of a waiting player also drives the
// queue for that player's mode and region.
nlohmann::json RoomService::Current(const std::string& userId)
{
    nlohmann::json reply;
    db_.Transaction([&] {
        const auto queued = db_.Query("SELECT mode, region FROM matchmaking_queue WHERE user_id = ?", {userId});
        if (!queued.empty()) {
            // The refresh must precede RunQueue, which starts by deleting stale tickets and could
            // otherwise drop the one being polled.
            db_.Execute("UPDATE matchmaking_queue SET refreshed_at = ? WHERE user_id = ?", {clock_.NowMs(), userId});
            RunQueue(queued.front().Text(0), queued.front().Text(1));
        }
        // The room is looked up after RunQueue, so a match formed by this very call is reported at
        // once.
        if (const auto roomId = CurrentRoomId(userId)) {
            reply = Reply("matched", *roomId, userId);
        } else if (!db_.Query("SELECT 1 FROM matchmaking_queue WHERE user_id = ?", {userId}).empty()) {
            reply = {{"status", "waiting"}};
        } else {
            reply = {{"status", "none"}};
        }
    });
    return reply;
}

nlohmann::json RoomService::MatchmakingJoin(const std::string& userId, const RequestBody& body)
{
    return Matchmake(userId, ReadShape(body, "solo", true));
}

// Squad members in squad mode go straight to their leader's room and never queue here. Everyone
// else keeps a current room that already fits the request, or gets a ticket and one run of the
// queue. MatchmakeTicket calls this from inside its own transaction, so the Transaction call below
// can be nested.
nlohmann::json RoomService::Matchmake(const std::string& userId, const Shape& shape)
{
    nlohmann::json reply;
    db_.Transaction([&] {
        const std::string squadId = shape.mode == "squad" ? SquadOf(userId) : std::string();
        if (!squadId.empty()) {
            // A squad plays in the room its leader opened.
            const auto leaderRoom = db_.Query(
                "SELECT r.id, r.max_players FROM squads s JOIN rooms r ON r.host_user_id = s.leader_id "
                "JOIN room_members m ON m.room_id = r.id AND m.user_id = s.leader_id "
                "WHERE s.id = ? AND r.mode = 'squad' AND r.status = 'open' AND r.created_at > ? AND m.finished = 0 "
                "ORDER BY r.created_at DESC LIMIT 1",
                {squadId, LiveSince()});
            // The query wants the leader still playing in a live squad room that they host, so a
            // leader who has finished or moved on leads to this refusal.
            if (leaderRoom.empty()) {
                throw ApiError(409, "squad_room_missing", "The squad leader has not opened a squad room yet.");
            }
            const std::string roomId = leaderRoom.front().Text(0);
            // The leader may come through here as well: being a member already, they pass the
            // capacity check and keep their place.
            Enter(roomId, leaderRoom.front().Int(1), userId, "The squad room is full.");
            reply = Reply("matched", roomId, userId);
            return;
        }
        if (const auto current = CurrentRoomId(userId)) {
            const auto same = db_.Query("SELECT 1 FROM rooms WHERE id = ? AND mode = ? AND region = ? AND ruleset = ?",
                                        {*current, shape.mode, shape.region, std::string(kClassic)});
            // A repeated request thus returns the same room instead of leaving it and queueing
            // again. The seat count is not compared.
            if (!same.empty()) {
                db_.Execute("DELETE FROM matchmaking_queue WHERE user_id = ?", {userId});
                reply = Reply("matched", *current, userId);
                return;
            }
        }
        // A current room that does not fit must be left before queueing, or CurrentRoomId below
        // would report it as the match.
        LeaveOpenRooms(userId);
        // The upsert overwrites the squad and party size, so values stored earlier by QueueTicket
        // are read first and carried over. A new ticket starts with no squad and a party of 1.
        const auto ticket = db_.Query("SELECT squad_id, party_size FROM matchmaking_queue WHERE user_id = ?", {userId});
        UpsertQueueRow(userId, shape, ticket.empty() ? std::string() : ticket.front().Text(0),
                       ticket.empty() ? 1 : static_cast<int>(ticket.front().Int(1)));
        RunQueue(shape.mode, shape.region);
        if (const auto roomId = CurrentRoomId(userId)) {
            reply = Reply("matched", *roomId, userId);
        } else {
            reply = {{"status", "waiting"}};
        }
    });
    return reply;
}

// Creates the ticket or updates the one the user has; there is one per user. The queue time
// survives while mode and region stay the same, so polling does not cost the player their place. A
// solo ticket queued at 1000 and sent again at 9000 keeps 1000 and is refreshed at 9000; with
// another region it starts over at 9000.
void RoomService::UpsertQueueRow(const std::string& userId, const Shape& shape, const std::string& squadId,
                                 int partySize)
{
    const std::int64_t now = clock_.NowMs();
    db_.Execute("INSERT INTO matchmaking_queue (user_id, mode, region, max_players, queued_at, refreshed_at, squad_id, "
                "party_size) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (user_id) DO UPDATE SET "
                "queued_at = CASE WHEN matchmaking_queue.mode = excluded.mode AND "
                "matchmaking_queue.region = excluded.region THEN matchmaking_queue.queued_at "
                "ELSE excluded.queued_at END, "
                "mode = excluded.mode, region = excluded.region, max_players = excluded.max_players, "
                "refreshed_at = excluded.refreshed_at, squad_id = excluded.squad_id, party_size = excluded.party_size",
                {userId, shape.mode, shape.region, static_cast<std::int64_t>(shape.maxPlayers), now, now, squadId,
                 static_cast<std::int64_t>(partySize)});
}

// Only stores the ticket, with the same 32 seats ReadShape uses as its default. Matching happens
// when RunQueue next runs for this mode and region.
void RoomService::QueueTicket(const std::string& userId, const std::string& mode, const std::string& region,
                              const std::string& squadId, int partySize)
{
    UpsertQueueRow(userId, Shape{mode, region, kClassic, 32}, squadId, partySize);
}

// Polls for a user who should already hold a ticket, repeating the request stored in it.
nlohmann::json RoomService::MatchmakeTicket(const std::string& userId)
{
    nlohmann::json reply;
    db_.Transaction([&] {
        // The values are read before Matchmake runs, because a match deletes the row they come
        // from.
        const auto ticket = db_.Query("SELECT mode, region, max_players FROM matchmaking_queue WHERE user_id = ?",
                                      {userId});
        if (!ticket.empty()) {
            reply = Matchmake(userId, Shape{ticket.front().Text(0), ticket.front().Text(1), kClassic,
                                            static_cast<int>(ticket.front().Int(2))});
            if (reply.value("status", "") == "waiting") {
                reply["players"] = QueuedPlayers(ticket.front().Text(0), ticket.front().Text(1));
            }
        } else if (const auto roomId = CurrentRoomId(userId)) {
            reply = Reply("matched", *roomId, userId);
        } else {
            throw ApiError(409, "no_ticket", "Join the matchmaking queue first.");
        }
    });
    return reply;
}

// Counts tickets, the caller's own included, and does not add up party sizes.
int RoomService::QueuedPlayers(const std::string& mode, const std::string& region)
{
    const auto rows = db_.Query("SELECT COUNT(*) FROM matchmaking_queue WHERE mode = ? AND region = ?", {mode, region});
    return static_cast<int>(rows.front().Int(0));
}

// Withdraws the user from matchmaking, and also from a room the queue formed before they heard of
// it. Rooms already handed out through Reply stay, as do rooms joined by code or opened by a
// squad. The answer is the same whether or not there was anything to cancel.
nlohmann::json RoomService::MatchmakingCancel(const std::string& userId)
{
    db_.Transaction([&] {
        db_.Execute("DELETE FROM matchmaking_queue WHERE user_id = ?", {userId});
        const auto formed = db_.Query("SELECT m.room_id FROM room_members m JOIN rooms r ON r.id = m.room_id "
                                      "WHERE m.user_id = ? AND m.finished = 0 AND m.picked_up = 0 AND "
                                      "r.status = 'open' AND r.origin = 'matchmaking'",
                                      {userId});
        for (const auto& row : formed) {
            RemoveMembership(row.Text(0), userId);
        }
    });
    return {{"status", "cancelled"}};
}

// Forms as many rooms as the waiting tickets of one mode and region allow, oldest first. Each pass
// that forms a room deletes at least one ticket, so the loop ends when the queue is empty or the
// rest must wait. It needs a surrounding transaction, which its callers provide.
void RoomService::RunQueue(const std::string& mode, const std::string& region)
{
    const std::int64_t now = clock_.NowMs();
    // This sweep covers all modes and regions, not just the one being matched. Tickets stay alive
    // only through refreshed_at, so a player who stops polling drops out.
    db_.Execute("DELETE FROM matchmaking_queue WHERE refreshed_at < ?", {now - settings_.matchQueueStaleMs});
    for (;;) {
        const auto queue = db_.Query("SELECT user_id, max_players, queued_at FROM matchmaking_queue "
                                     "WHERE mode = ? AND region = ? ORDER BY queued_at, user_id",
                                     {mode, region});
        if (queue.empty()) {
            return;
        }
        // The longest-waiting player's ticket sets the room size; the sizes wished for by the
        // others are not consulted.
        const int size = static_cast<int>(std::clamp<std::int64_t>(queue.front().Int(1), kMinPlayers, kMaxPlayers));
        // Capped at the room size, so a minimum of 10 with a room of 4 needs just 4 players. The
        // size must be at least 1 for this clamp to be valid.
        const std::size_t needed = static_cast<std::size_t>(std::clamp(settings_.matchMinPlayers, 1, size));
        // Once the oldest ticket has waited for the fill window, a room is formed with whoever is
        // there, even one player. With a window of 15000, a ticket queued at 100000 forces a room
        // from 115000 on.
        const bool windowOver = now - queue.front().Int(2) >= settings_.matchFillWindowMs;
        if (queue.size() < needed && !windowOver) {
            return;
        }
        const Shape shape{mode, region, kClassic, size};
        const std::string roomId = CreateRoomRow(shape, queue.front().Text(0), "matchmaking");
        // With 40 waiting and a size of 32, this pass takes 32 and the next one judges the
        // remaining 8 by their own oldest ticket.
        const std::size_t taken = std::min(queue.size(), static_cast<std::size_t>(size));
        for (std::size_t i = 0; i < taken; ++i) {
            AddMember(roomId, queue[i].Text(0));
            db_.Execute("DELETE FROM matchmaking_queue WHERE user_id = ?", {queue[i].Text(0)});
        }
    }
}

// Marks the user's match as over and ends the room once nobody is playing. The member row stays,
// so the player is still listed and still holds a seat.
void RoomService::FinishMatch(const std::string& userId, const std::string& roomId)
{
    // Zero changed rows means that the user is not in the room or has finished already, so a
    // repeated report has no effect.
    if (db_.Execute("UPDATE room_members SET finished = 1 WHERE room_id = ? AND user_id = ? AND finished = 0",
                    {roomId, userId}) == 0) {
        return;
    }
    const auto playing = db_.Query("SELECT COUNT(*) FROM room_members WHERE room_id = ? AND finished = 0", {roomId});
    if (playing.front().Int(0) == 0) {
        db_.Execute("UPDATE rooms SET status = 'finished' WHERE id = ? AND status = 'open'", {roomId});
    }
}

// Removes the user from the queue and from rooms of any status, not only open ones.
void RoomService::ForgetUser(const std::string& userId)
{
    db_.Execute("DELETE FROM matchmaking_queue WHERE user_id = ?", {userId});
    const auto memberships = db_.Query("SELECT room_id FROM room_members WHERE user_id = ?", {userId});
    // This has to come before the rooms are deleted: RemoveMembership hands hosting to a remaining
    // member, which spares shared rooms from the delete by host below.
    for (const auto& row : memberships) {
        RemoveMembership(row.Text(0), userId);
    }
    // Rooms the user hosted and that nobody else is left in.
    db_.Execute("DELETE FROM rooms WHERE host_user_id = ?", {userId});
}

} // namespace Zor::Backend::Service
