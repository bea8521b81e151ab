/*
 * Keeps friendships and pending friend requests. A friendship is stored as two rows, one in each
 * direction, so every lookup can start from user_id alone; a request is one row from sender to
 * receiver. Request and Respond do their checks and writes inside one transaction, and both turn a
 * request into a friendship through MakeFriends, which also removes the request. Refusals are
 * thrown as ApiError, which rolls the transaction back.
 */
#include "backend/service/FriendService.h"

#include "backend/service/ApiError.h"
#include "backend/service/Clock.h"
#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/PresenceService.h"
#include "backend/service/RequestBody.h"
#include "backend/service/Text.h"

#include <nlohmann/json.hpp>

namespace Zor::Backend::Service {

FriendService::FriendService(Database& db, const Clock& clock, const PresenceService& presence)
    : db_(db), clock_(clock), presence_(presence)
{
}

nlohmann::json FriendService::Friends(const std::string& userId)
{
    nlohmann::json friends = nlohmann::json::array();
    // The LEFT JOIN keeps friends who have no presence row; their state and updated_at come back
    // as NULL.
    const auto rows = db_.Query(
        "SELECT u.id, u.username, u.display_name, u.character_id, p.state, p.updated_at FROM friendships f "
        "JOIN users u ON u.id = f.friend_id LEFT JOIN presence p ON p.user_id = f.friend_id "
        "WHERE f.user_id = ? ORDER BY u.username",
        {userId});
    for (const auto& row : rows) {
        nlohmann::json entry = {{"user_id", row.Text(0)},
                                {"username", row.Text(1)},
                                {"display_name", row.Text(2)},
                                {"character_id", row.Text(3)}};
        // 4 is the position of p.state in the SELECT above, followed by p.updated_at. A column
        // added before them has to move this number.
        presence_.Describe(entry, row, 4, true);
        friends.push_back(std::move(entry));
    }
    return {{"friends", std::move(friends)}};
}

nlohmann::json FriendService::Requests(const std::string& userId)
{
    nlohmann::json requests = nlohmann::json::array();
    // Lists incoming requests only, oldest first; the id settles the order of requests made in the
    // same millisecond.
    const auto rows = db_.Query("SELECT r.id, r.sender_id, u.username, u.display_name, u.character_id, r.created_at "
                                "FROM friend_requests r JOIN users u ON u.id = r.sender_id "
                                "WHERE r.receiver_id = ? ORDER BY r.created_at, r.id",
                                {userId});
    for (const auto& row : rows) {
        requests.push_back({{"id", row.Text(0)},
                            {"sender_user_id", row.Text(1)},
                            {"username", row.Text(2)},
                            {"display_name", row.Text(3)},
                            {"character_id", row.Text(4)},
                            {"created_at", Text::FormatTime(row.Int(5))}});
    }
    return {{"requests", std::move(requests)}};
}

bool FriendService::AreFriends(const std::string& userId, const std::string& otherId)
{
    // One direction is enough, because MakeFriends writes both.
    return !db_.Query("SELECT 1 FROM friendships WHERE user_id = ? AND friend_id = ?", {userId, otherId}).empty();
}

void FriendService::MakeFriends(const std::string& a, const std::string& b)
{
    const std::int64_t now = clock_.NowMs();
    // Runs once for a to b and once for b to a, so requests pending either way are gone once the
    // two are friends. An existing friendship row keeps its created_at. Call it inside a
    // transaction, or a failure halfway could leave a friendship in one direction.
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        db_.Execute("INSERT INTO friendships (user_id, friend_id, created_at) VALUES (?, ?, ?) "
                    "ON CONFLICT (user_id, friend_id) DO NOTHING",
                    {from, to, now});
        db_.Execute("DELETE FROM friend_requests WHERE sender_id = ? AND receiver_id = ?", {from, to});
    }
}

nlohmann::json FriendService::Request(const std::string& userId, const RequestBody& body)
{
    const std::string username = Text::Trim(body.String("username").value_or(""));
    if (username.empty()) {
        throw ApiError(400, "invalid_username", "Enter a username.");
    }
    // Gives the same answer as an unknown name, without querying the database for it.
    if (username.size() > 64) {
        throw ApiError(404, "user_not_found", "No player has this username.");
    }
    // Declared outside the transaction because the work function returns nothing; the reply is
    // built after the commit.
    std::string message;
    db_.Transaction([&] {
        const auto target = db_.Query("SELECT id FROM users WHERE username = ?", {username});
        if (target.empty()) {
            throw ApiError(404, "user_not_found", "No player has this username.");
        }
        const std::string otherId = target.front().Text(0);
        if (otherId == userId) {
            throw ApiError(400, "cannot_befriend_self", "You cannot send a friend request to yourself.");
        }
        if (AreFriends(userId, otherId)) {
            throw ApiError(409, "already_friends", "You are already friends.");
        }
        // If the other player has already asked, this request counts as accepting theirs, so two
        // crossing requests make a friendship and not two open rows.
        if (!db_.Query("SELECT 1 FROM friend_requests WHERE sender_id = ? AND receiver_id = ?", {otherId, userId})
                 .empty()) {
            MakeFriends(userId, otherId);
            message = "Friend request accepted";
            // Leaves only the lambda, so the transaction commits and the reply is still sent.
            return;
        }
        // A repeated request meets the existing row and changes 0 rows, which selects the "already
        // sent" message below; the first request's id and time remain.
        const auto inserted = db_.Execute(
            "INSERT INTO friend_requests (id, sender_id, receiver_id, created_at) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (sender_id, receiver_id) DO NOTHING",
            {Crypto::NewId(), userId, otherId, clock_.NowMs()});
        message = inserted > 0 ? "Friend request sent" : "Friend request already sent";
    });
    return {{"message", message}};
}

nlohmann::json FriendService::Respond(const std::string& userId, const std::string& requestId, bool accept)
{
    db_.Transaction([&] {
        // Matching the receiver as well means a player can answer only requests sent to them;
        // another player's request id gives the same 404 as an unknown one.
        const auto rows =
            db_.Query("SELECT sender_id FROM friend_requests WHERE id = ? AND receiver_id = ?", {requestId, userId});
        if (rows.empty()) {
            throw ApiError(404, "request_not_found", "No such friend request for you.");
        }
        if (accept) {
            // No separate DELETE is needed here, since MakeFriends removes the request along with
            // any in the opposite direction.
            MakeFriends(userId, rows.front().Text(0));
        } else {
            // Declining leaves no trace of the request, so the sender can ask again later.
            db_.Execute("DELETE FROM friend_requests WHERE id = ?", {requestId});
        }
    });
    return {{"message", accept ? "Friend request accepted" : "Friend request declined"}};
}

} // namespace Zor::Backend::Service
