#pragma once

#include "backend/service/AttemptLimiter.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zor::Backend::Service {

class Clock;
class Database;
class PresenceService;
class RequestBody;
struct ServiceSettings;

// Match rooms and the matchmaking queue.
//
// A room is live while its status is "open" and it is younger than the room age limit. A player's current
// room is the newest live room in which the player is a member who has not yet recorded a result for it.
// Matchmaking queues players by (mode, region); a queue becomes a room when it holds the minimum number of
// players (at most the room size) or when its longest-waiting player has waited the fill window. The check runs
// on every "/matchmaking/join" and "/rooms/current", so a waiting player finds the room on the next poll.
class RoomService {
public:
    // A live room as the match relay needs it.
    struct LiveRoom {
        std::string id;
        std::string ruleset;
        std::vector<std::string> members;  // user ids, in join order
        std::int64_t createdAtMs = 0;
        std::int64_t endsAtMs = 0;  // it stops being live at this time (the room age limit)
    };

    RoomService(Database& db, const Clock& clock, const ServiceSettings& settings, const PresenceService& presence);

    // POST "/rooms": a new room hosted by the caller; a squad leader's "squad" room takes in the whole squad.
    nlohmann::json Create(const std::string& userId, const RequestBody& body);
    // POST "/rooms/join": joins the live room with the body's `code`. An account whose codes matched no open
    // room `roomCodeFailureLimit` times within the window is refused with 429 and `retry_after` (seconds).
    nlohmann::json Join(const std::string& userId, const RequestBody& body);
    // POST "/rooms/leave": ends the caller's membership of every open room.
    nlohmann::json Leave(const std::string& userId);
    // GET "/rooms/current": status "matched" with the room, "waiting" while queued, else "none".
    nlohmann::json Current(const std::string& userId);
    // POST "/matchmaking/join": status "matched" with a room, or "waiting".
    nlohmann::json MatchmakingJoin(const std::string& userId, const RequestBody& body);
    // POST "/matchmaking/cancel": leaves the queue and any room matchmaking formed for the caller that the
    // caller was never answered with (a room it picked up stays until "/rooms/leave" or a result).
    nlohmann::json MatchmakingCancel(const std::string& userId);

    // The hosted mode's ticket: the caller's queue row for (mode, region) with its squad and party size (joining
    // again replaces it; the waiting time runs on while mode and region stay). Call inside a transaction.
    void QueueTicket(const std::string& userId, const std::string& mode, const std::string& region,
                     const std::string& squadId, int partySize);
    // The hosted "matchmake" function: the matchmaking rule of "/matchmaking/join" for the caller's ticket;
    // "matched" with the room, or "waiting" with the `players` queued for the ticket's mode and region. Without a
    // ticket or a current room: 409 "no_ticket".
    nlohmann::json MatchmakeTicket(const std::string& userId);
    // Players queued for (mode, region).
    int QueuedPlayers(const std::string& mode, const std::string& region);

    // The caller's match in this room is over (a result was recorded for it); a room whose members are all
    // done is closed.
    void FinishMatch(const std::string& userId, const std::string& roomId);
    // Removes the user from queue and rooms and hands hosted rooms to another member (or deletes them).
    void ForgetUser(const std::string& userId);
    // The live room with this id and its members, or none (the match relay asks before it lets a player in).
    std::optional<LiveRoom> FindLiveRoom(const std::string& roomId);

    // Room sizes are limited to this range.
    static constexpr int kMinPlayers = 2;
    static constexpr int kMaxPlayers = 64;

private:
    struct Shape {
        std::string mode;
        std::string region;
        std::string ruleset;
        int maxPlayers = 32;
    };
    Shape ReadShape(const RequestBody& body, const char* defaultMode, bool matchmaking) const;
    nlohmann::json Matchmake(const std::string& userId, const Shape& shape);
    void UpsertQueueRow(const std::string& userId, const Shape& shape, const std::string& squadId, int partySize);
    std::int64_t LiveSince() const;
    std::optional<std::string> CurrentRoomId(const std::string& userId);
    std::string SquadOf(const std::string& userId);
    std::string NewCode();
    std::string CreateRoomRow(const Shape& shape, const std::string& hostId, const char* origin);
    void AddMember(const std::string& roomId, const std::string& userId);
    // Makes the user a playing member of the room, out of the queue and every other open room; a newcomer to a
    // room holding `maxPlayers` is refused with 409 "room_full" and `fullMessage`.
    void Enter(const std::string& roomId, std::int64_t maxPlayers, const std::string& userId, const char* fullMessage);
    void LeaveOpenRooms(const std::string& userId, const std::string& exceptRoomId = {});
    void RemoveMembership(const std::string& roomId, const std::string& userId);
    void RunQueue(const std::string& mode, const std::string& region);
    nlohmann::json RoomRecord(const std::string& roomId);
    // The reply that hands `roomId` to `userId`; marks the room picked up by that member.
    nlohmann::json Reply(const char* status, const std::string& roomId, const std::string& userId);

    Database& db_;
    const Clock& clock_;
    const ServiceSettings& settings_;
    const PresenceService& presence_;
    AttemptLimiter codeFailures_;
};

} // namespace Zor::Backend::Service
