#pragma once
// QamFriendsClient: the lobby's client of the game API's friends endpoints. Every operation returns a routine that
// the caller starts on a component of its own; the routine sends one request, waits for it and calls exactly one of
// its callbacks (each may be empty). Without a game session it answers "QAM session unavailable." at once and sends
// nothing; a failed transfer answers the shared failure text with "QAM request failed." as the last resort. A
// transfer that succeeded counts as success whatever the reply's ok, error and message say.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/QamReply.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class QamFriendsClient : public engine::Behaviour {
  ZOR_COMPONENT(QamFriendsClient)
 public:
  static constexpr std::string_view RequestFailed = "QAM request failed.";

  /// One friend.
  struct FriendEntry {
    std::string user_id;       ///< the friend's user id
    std::string username;      ///< unique login name
    std::string display_name;  ///< name shown to others
    std::string character_id;  ///< chosen soldier
    std::string state;         ///< presence state as the server reports it
    std::string last_seen;     ///< time of the last presence report, as the server formats it
    bool online = false;       ///< the server counts the friend as online
    ZOR_RECORD(user_id, username, display_name, character_id, state, last_seen, online)
  };
  /// One incoming friend request.
  struct FriendRequest {
    std::string id;              ///< used in the accept and decline paths
    std::string sender_user_id;  ///< the sender's user id
    std::string username;        ///< the sender's username
    std::string display_name;    ///< the sender's display name
    std::string character_id;    ///< the sender's soldier
    std::string created_at;      ///< as the server formats it
    ZOR_RECORD(id, sender_user_id, username, display_name, character_id, created_at)
  };
  struct FriendsResponse {
    bool ok = false;
    std::optional<std::vector<FriendEntry>> friends;
    std::string error;
    std::string message;
    ZOR_RECORD(ok, friends, error, message)
  };
  struct RequestsResponse {
    bool ok = false;
    std::optional<std::vector<FriendRequest>> requests;
    std::string error;
    std::string message;
    ZOR_RECORD(ok, requests, error, message)
  };
  /// Body of a friend request.
  struct UsernameBody {
    std::string username;
    ZOR_RECORD(username)
  };

  using Failed = std::function<void(const std::string& message)>;

  /// GET "/friends": done(friends), an empty list when the reply holds none.
  engine::Routine GetFriends(std::function<void(const std::vector<FriendEntry>&)> done, Failed failed);
  /// GET "/friends/requests": done(requests), an empty list when the reply holds none.
  engine::Routine GetRequests(std::function<void(const std::vector<FriendRequest>&)> done, Failed failed);
  /// POST "/friends/request" with {"username":…} (none: ""); done(true, "") without reading the reply.
  engine::Routine SendRequest(std::optional<std::string> username, QamDone done);
  /// POST "/friends/requests/<escaped id>/accept" (or "decline") with "{}"; done(true, "").
  engine::Routine Respond(std::string requestId, bool accept, QamDone done);
};

}  // namespace Zor::Backend
