#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Zor::Backend::Service {

class Clock;
class Database;
class FriendService;
class PresenceService;
class RequestBody;
struct ServiceSettings;

// Squads: one leader, members with a ready flag, invites to friends. A player is in at most one squad; only the
// leader invites; an invite can be answered only by its invitee and lapses after the invite lifetime. When the
// leader leaves, the longest-standing member leads; an empty squad is deleted.
class SquadService {
public:
    SquadService(Database& db, const Clock& clock, const ServiceSettings& settings, const PresenceService& presence,
                 FriendService& friends);

    // GET "/squads/current": `squad`, absent when the caller is in none.
    nlohmann::json Current(const std::string& userId);
    // POST "/squads": a new squad led by the caller, who leaves any squad it was in; returns `squad`.
    nlohmann::json Create(const std::string& userId);
    // POST "/squads/invite": the leader invites the friend in the body's `friend_id`.
    nlohmann::json Invite(const std::string& userId, const RequestBody& body);
    // GET "/squads/invites": pending invites addressed to the caller, newest first.
    nlohmann::json Invites(const std::string& userId);
    // POST "/squads/invites/" + id + "/accept" or "/decline".
    nlohmann::json Respond(const std::string& userId, const std::string& inviteId, bool accept);
    // POST "/squads/ready": stores the body's `ready` flag.
    nlohmann::json SetReady(const std::string& userId, const RequestBody& body);
    // POST "/squads/leave".
    nlohmann::json Leave(const std::string& userId);

    // Takes the user out of its squad (leadership passes on, an empty squad is deleted).
    void RemoveMember(const std::string& userId);
    // The leader invites a friend into its current squad; returns `invite`. Refusals as for "/squads/invite".
    nlohmann::json InviteFriend(const std::string& userId, const std::string& friendId);
    // Makes the user a member of the squad (not ready unless `ready`), out of any other squad; 409 "squad_full"
    // when the squad is full. Call inside a transaction.
    void Join(const std::string& squadId, const std::string& userId, bool ready);
    // Deletes the squads the user leads that have no member.
    void DropMemberlessSquads(const std::string& leaderId);
    // Before the user is deleted: out of its squad, and every squad it still leads goes to its longest-standing
    // member or, without members, is deleted.
    void ForgetUser(const std::string& userId);
    // The id of the user's squad, or empty.
    std::string SquadOf(const std::string& userId);

private:
    nlohmann::json SquadRecord(const std::string& squadId);

    Database& db_;
    const Clock& clock_;
    const ServiceSettings& settings_;
    const PresenceService& presence_;
    FriendService& friends_;
};

} // namespace Zor::Backend::Service
