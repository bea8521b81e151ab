/*
 * Keeps squads, their members and their invites in database tables and answers the squad requests
 * with JSON. No squad state is held in memory; the user's squad is looked up through SquadOf.
 * Membership changes go through RemoveMember and Join, which use join_order to decide who leads
 * next. Create, InviteFriend, Respond and Leave wrap their writes in a transaction, and refusals
 * are thrown as ApiError with a status and an error code.
 */
#include "backend/service/SquadService.h"

#include "backend/service/ApiError.h"
#include "backend/service/Clock.h"
#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/FriendService.h"
#include "backend/service/PresenceService.h"
#include "backend/service/RequestBody.h"
#include "backend/service/ServiceSettings.h"
#include "backend/service/Text.h"

#include <nlohmann/json.hpp>

namespace Zor::Backend::Service {

SquadService::SquadService(Database& db, const Clock& clock, const ServiceSettings& settings,
                           const PresenceService& presence, FriendService& friends)
    : db_(db), clock_(clock), settings_(settings), presence_(presence), friends_(friends)
{
}

// Reads one row at most: Join removes the user's old membership row before it adds a new one.
std::string SquadService::SquadOf(const std::string& userId)
{
    const auto rows = db_.Query("SELECT squad_id FROM squad_members WHERE user_id = ?", {userId});
    return rows.empty() ? std::string() : rows.front().Text(0);
}

nlohmann::json SquadService::SquadRecord(const std::string& squadId)
{
    const auto squad = db_.Query("SELECT id, leader_id FROM squads WHERE id = ?", {squadId});
    if (squad.empty()) {
        return nullptr;
    }
    nlohmann::json members = nlohmann::json::array();
    // The LEFT JOIN keeps members that have no presence row; their state and updated_at come back
    // as NULL.
    const auto rows = db_.Query(
        "SELECT u.id, u.username, u.display_name, u.character_id, m.is_ready, p.state, p.updated_at "
        "FROM squad_members m JOIN users u ON u.id = m.user_id LEFT JOIN presence p ON p.user_id = m.user_id "
        "WHERE m.squad_id = ? ORDER BY m.join_order",
        {squadId});
    for (const auto& row : rows) {
        nlohmann::json member = {{"user_id", row.Text(0)},      {"username", row.Text(1)},
                                 {"display_name", row.Text(2)}, {"character_id", row.Text(3)},
                                 {"is_ready", row.Int(4) != 0}};
        // 5 is the index of p.state in the select list, with p.updated_at right after it, so a
        // change to the column order must change this number.
        presence_.Describe(member, row, 5, false);
        members.push_back(std::move(member));
    }
    return {{"id", squad.front().Text(0)}, {"leader_user_id", squad.front().Text(1)}, {"members", std::move(members)}};
}

nlohmann::json SquadService::Current(const std::string& userId)
{
    const std::string squadId = SquadOf(userId);
    if (squadId.empty()) {
        return nlohmann::json::object();
    }
    return {{"squad", SquadRecord(squadId)}};
}

void SquadService::RemoveMember(const std::string& userId)
{
    const std::string squadId = SquadOf(userId);
    if (squadId.empty()) {
        return;
    }
    db_.Execute("DELETE FROM squad_members WHERE user_id = ?", {userId});
    const auto next = db_.Query("SELECT user_id FROM squad_members WHERE squad_id = ? ORDER BY join_order "
                                "LIMIT 1",
                                {squadId});
    if (next.empty()) {
        db_.Execute("DELETE FROM squads WHERE id = ?", {squadId});
        return;
    }
    // The leader_id condition makes this a no-op unless the one who left was leading. With join
    // orders 1, 2 and 3, the departure of leader 1 promotes 2, while that of 2 leaves 1 in charge.
    db_.Execute("UPDATE squads SET leader_id = ? WHERE id = ? AND leader_id = ?", {next.front().Text(0), squadId, userId});
}

nlohmann::json SquadService::Create(const std::string& userId)
{
    const std::string squadId = Crypto::NewId();
    db_.Transaction([&] {
        RemoveMember(userId);
        // Must come before the insert: the new squad is led by the user and has no member yet, so
        // it would be deleted as well.
        DropMemberlessSquads(userId);
        db_.Execute("INSERT INTO squads (id, leader_id, created_at) VALUES (?, ?, ?)", {squadId, userId, clock_.NowMs()});
        // Join calls RemoveMember again, but the user is in no squad by now, so the new empty
        // squad is left alone.
        Join(squadId, userId, false);
    });
    return {{"squad", SquadRecord(squadId)}, {"message", "Squad created"}};
}

nlohmann::json SquadService::Invite(const std::string& userId, const RequestBody& body)
{
    return InviteFriend(userId, Text::Trim(body.String("friend_id").value_or("")));
}

nlohmann::json SquadService::InviteFriend(const std::string& userId, const std::string& friendId)
{
    if (!Text::IsPlainId(friendId, 1, 64)) {
        throw ApiError(400, "invalid_friend_id", "Choose a friend to invite.");
    }
    nlohmann::json invite;
    // Checks and write share a transaction, so that the invite rests on the state the checks read.
    db_.Transaction([&] {
        const std::string squadId = SquadOf(userId);
        if (squadId.empty()) {
            throw ApiError(409, "no_squad", "Create a squad first.");
        }
        if (db_.Query("SELECT 1 FROM squads WHERE id = ? AND leader_id = ?", {squadId, userId}).empty()) {
            throw ApiError(403, "not_squad_leader", "Only the squad leader can invite players.");
        }
        if (friendId == userId || !friends_.AreFriends(userId, friendId)) {
            throw ApiError(403, "not_friends", "You can invite only your friends.");
        }
        if (SquadOf(friendId) == squadId) {
            throw ApiError(409, "already_in_squad", "This player is already in your squad.");
        }
        const auto count = db_.Query("SELECT COUNT(*) FROM squad_members WHERE squad_id = ?", {squadId});
        // Counts members, not pending invites. With a limit of 2 and only the leader inside, two
        // invites both pass since 1 < 2; Join counts again when they are accepted.
        if (count.front().Int(0) >= settings_.squadMaxMembers) {
            throw ApiError(409, "squad_full", "The squad is full.");
        }
        const std::int64_t now = clock_.NowMs();
        const std::int64_t expiresAt = now + settings_.squadInviteLifetimeMs;
        // Expiry is not part of the condition, so a lapsed invite still marked pending is found
        // and renewed under its old id instead of getting a twin. Its created_at stays as it was,
        // so renewal does not move it in the order of Invites.
        const auto pending = db_.Query("SELECT id FROM squad_invites WHERE squad_id = ? AND invitee_id = ? AND "
                                       "status = 'pending'",
                                       {squadId, friendId});
        std::string inviteId;
        if (!pending.empty()) {
            inviteId = pending.front().Text(0);
            db_.Execute("UPDATE squad_invites SET expires_at = ?, inviter_id = ? WHERE id = ?",
                        {expiresAt, userId, inviteId});
        } else {
            inviteId = Crypto::NewId();
            db_.Execute("INSERT INTO squad_invites (id, squad_id, inviter_id, invitee_id, status, expires_at, "
                        "created_at) VALUES (?, ?, ?, ?, 'pending', ?, ?)",
                        {inviteId, squadId, userId, friendId, expiresAt, now});
        }
        invite = {{"id", inviteId},
                  {"squad_id", squadId},
                  {"inviter_user_id", userId},
                  {"invitee_user_id", friendId},
                  {"status", "pending"},
                  {"expires_at", Text::FormatTime(expiresAt)}};
    });
    return {{"invite", std::move(invite)}, {"message", "Invite sent"}};
}

nlohmann::json SquadService::Invites(const std::string& userId)
{
    nlohmann::json invites = nlohmann::json::array();
    // Passing time alone does not change the status, so a lapsed invite can still be 'pending' and
    // the time must be tested here. The id settles the order of invites created in the same
    // millisecond.
    const auto rows = db_.Query(
        "SELECT i.id, i.squad_id, i.inviter_id, i.invitee_id, i.status, i.expires_at, u.username, u.display_name "
        "FROM squad_invites i JOIN users u ON u.id = i.inviter_id "
        "WHERE i.invitee_id = ? AND i.status = 'pending' AND i.expires_at > ? ORDER BY i.created_at DESC, i.id",
        {userId, clock_.NowMs()});
    for (const auto& row : rows) {
        invites.push_back({{"id", row.Text(0)},
                           {"squad_id", row.Text(1)},
                           {"inviter_user_id", row.Text(2)},
                           {"invitee_user_id", row.Text(3)},
                           {"status", row.Text(4)},
                           {"expires_at", Text::FormatTime(row.Int(5))},
                           {"username", row.Text(6)},
                           {"display_name", row.Text(7)}});
    }
    return {{"invites", std::move(invites)}};
}

nlohmann::json SquadService::Respond(const std::string& userId, const std::string& inviteId, bool accept)
{
    nlohmann::json reply;
    db_.Transaction([&] {
        // An unknown id, another player's invite and one already answered all give the same 404.
        const auto rows = db_.Query("SELECT squad_id, expires_at FROM squad_invites WHERE id = ? AND invitee_id = ? "
                                    "AND status = 'pending'",
                                    {inviteId, userId});
        if (rows.empty()) {
            throw ApiError(404, "invite_not_found", "No such squad invite for you.");
        }
        const std::string squadId = rows.front().Text(0);
        // Tested before the answer is looked at, so declining a lapsed invite also ends in 410. An
        // invite has lapsed at the very millisecond of expires_at, matching the strict comparison
        // in Invites.
        if (rows.front().Int(1) <= clock_.NowMs()) {
            db_.Execute("UPDATE squad_invites SET status = 'expired' WHERE id = ?", {inviteId});
            // Throwing here would roll back the 'expired' status. The marker in the reply lets the
            // transaction commit first, and the error is thrown after it.
            reply = {{"message", "The invite has expired."}, {"expired", true}};
            return;
        }
        if (!accept) {
            db_.Execute("UPDATE squad_invites SET status = 'declined' WHERE id = ?", {inviteId});
            reply = {{"message", "Invite declined"}};
            return;
        }
        // A user already in this squad is left in place: Join would remove and re-add them, which
        // can cost a leader the lead, resets the ready flag and in a squad of one deletes the
        // squad itself.
        if (SquadOf(userId) != squadId) {
            // When Join throws squad_full, the invite stays pending and can be accepted later
            // while it lasts.
            Join(squadId, userId, false);
        }
        db_.Execute("UPDATE squad_invites SET status = 'accepted', used = 1 WHERE id = ?", {inviteId});
        reply = {{"squad", SquadRecord(squadId)}, {"message", "Invite accepted"}};
    });
    if (reply.contains("expired")) {
        throw ApiError(410, "invite_expired", "The invite has expired.");
    }
    return reply;
}

nlohmann::json SquadService::SetReady(const std::string& userId, const RequestBody& body)
{
    const bool ready = body.RequireBool("ready");
    const std::string squadId = SquadOf(userId);
    if (squadId.empty()) {
        throw ApiError(409, "no_squad", "You are not in a squad.");
    }
    db_.Execute("UPDATE squad_members SET is_ready = ? WHERE user_id = ?",
                {static_cast<std::int64_t>(ready ? 1 : 0), userId});
    return {{"squad", SquadRecord(squadId)}, {"message", ready ? "Ready" : "Not ready"}};
}

nlohmann::json SquadService::Leave(const std::string& userId)
{
    const bool inSquad = !SquadOf(userId).empty();
    db_.Transaction([&] { RemoveMember(userId); });
    return {{"message", inSquad ? "Left squad" : "Not in a squad"}};
}

void SquadService::Join(const std::string& squadId, const std::string& userId, bool ready)
{
    const auto count = db_.Query("SELECT COUNT(*) FROM squad_members WHERE squad_id = ?", {squadId});
    if (count.front().Int(0) >= settings_.squadMaxMembers) {
        throw ApiError(409, "squad_full", "The squad is full.");
    }
    RemoveMember(userId);
    // The first member gets 1 and later ones the current maximum plus 1, so with 1 and 3 left the
    // newcomer gets 4 and stands last in line for the lead.
    db_.Execute("INSERT INTO squad_members (squad_id, user_id, is_ready, joined_at, join_order) VALUES (?, ?, ?, ?, "
                "(SELECT COALESCE(MAX(join_order), 0) + 1 FROM squad_members WHERE squad_id = ?))",
                {squadId, userId, static_cast<std::int64_t>(ready ? 1 : 0), clock_.NowMs(), squadId});
}

void SquadService::DropMemberlessSquads(const std::string& leaderId)
{
    db_.Execute("DELETE FROM squads WHERE leader_id = ? AND NOT EXISTS "
                "(SELECT 1 FROM squad_members m WHERE m.squad_id = squads.id)",
                {leaderId});
}

void SquadService::ForgetUser(const std::string& userId)
{
    RemoveMember(userId);
    // Has to run before the update: for a squad without members the subquery finds no row and
    // would set leader_id to NULL.
    DropMemberlessSquads(userId);
    db_.Execute("UPDATE squads SET leader_id = (SELECT m.user_id FROM squad_members m WHERE m.squad_id = squads.id "
                "ORDER BY m.join_order LIMIT 1) WHERE leader_id = ?",
                {userId});
}

} // namespace Zor::Backend::Service
