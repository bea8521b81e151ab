/*
 * Sends the lobby's friends calls through QamReply::Exchange, one request per routine. Each
 * routine suspends until the exchange ends: a null request means the failure was already reported,
 * so it just returns; otherwise the listing calls parse the text and the POST calls report success
 * without reading it. Arguments are taken by value because a routine goes on after the statement
 * that started it.
 */
#include "backend/QamFriendsClient.h"

#include "backend/QamJson.h"
#include "engine/net/Uri.h"

namespace Zor::Backend {

engine::Routine QamFriendsClient::GetFriends(std::function<void(const std::vector<FriendEntry>&)> done,
                                             Failed failed) {
  QamDone onFailure = QamReply::FailureOnly(std::move(failed));
  auto request = co_await QamReply::Exchange("/friends", "", "", std::move(onFailure), RequestFailed);
  if (!request) co_return;
  auto reply = QamJson::Read<FriendsResponse>(request->text()).record;
  // An unreadable reply, a missing list and a null one all end here as an empty list.
  if (done) done(reply && reply->friends ? *reply->friends : std::vector<FriendEntry>{});
}

engine::Routine QamFriendsClient::GetRequests(std::function<void(const std::vector<FriendRequest>&)> done,
                                              Failed failed) {
  QamDone onFailure = QamReply::FailureOnly(std::move(failed));
  auto request =
      co_await QamReply::Exchange("/friends/requests", "", "", std::move(onFailure), RequestFailed);
  if (!request) co_return;
  auto reply = QamJson::Read<RequestsResponse>(request->text()).record;
  if (done) done(reply && reply->requests ? *reply->requests : std::vector<FriendRequest>{});
}

engine::Routine QamFriendsClient::SendRequest(std::optional<std::string> username, QamDone done) {
  UsernameBody body;
  body.username = username.value_or("");
  auto request = co_await QamReply::Exchange("/friends/request", "POST", QamJson::Write(body), done, RequestFailed);
  if (!request) co_return;
  QamReply::Finish(done, true, "");
}

engine::Routine QamFriendsClient::Respond(std::string requestId, bool accept, QamDone done) {
  // Escaping keeps the id within one path segment: "a b/c?" becomes "a%20b%2Fc%3F".
  const std::string path =
      "/friends/requests/" + engine::Uri::EscapeDataString(requestId) + (accept ? "/accept" : "/decline");
  auto request = co_await QamReply::Exchange(path, "POST", "{}", done, RequestFailed);
  if (!request) co_return;
  QamReply::Finish(done, true, "");
}

}  // namespace Zor::Backend
