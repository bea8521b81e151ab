/*
 * Each squad operation is a coroutine that makes one exchange with the game API and hands the
 * outcome to the caller's callbacks. Posts whose reply body does not matter end in PostAndFinish,
 * the two reads of the current squad share LoadSquad, and the rest call QamReply::Exchange
 * themselves and parse the text with QamJson. Exchange reports a failure itself and then yields no
 * request, so the code after it only has to stop. No squad data is kept between calls: each read
 * fetches it anew.
 */
#include "backend/QamSquadClient.h"

#include "backend/QamGameSession.h"
#include "backend/QamJson.h"
#include "engine/net/Uri.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

namespace {

// A POST whose reply is not read: done(true, "") once the transfer succeeded.
engine::Task<void> PostAndFinish(std::string path, std::string body, QamDone done) {
  // Unlike path and body, done is not moved, because the success line below still needs it. On
  // failure Exchange has already called it, and the empty request keeps it from being called
  // twice.
  auto request = co_await QamReply::Exchange(std::move(path), "POST", std::move(body), done,
                                             QamSquadClient::RequestFailed);
  if (request) QamReply::Finish(done, true, "");
}

// GET "/squads/current" and its squad; `sent` false when nothing came back (failed has been told).
struct CurrentSquad {
  bool sent = false;
  // Empty while sent is true means that a reply came but gave no squad; both callers treat that as
  // not being in a squad.
  std::optional<QamSquadClient::SquadInfo> squad;
};

engine::Task<CurrentSquad> LoadSquad(QamSquadClient::Failed failed) {
  CurrentSquad out;
  QamDone onFailure = QamReply::FailureOnly(std::move(failed));
  auto request = co_await QamReply::Exchange("/squads/current", "", "", std::move(onFailure),
                                             QamSquadClient::RequestFailed);
  if (!request) co_return out;
  out.sent = true;
  // A body that cannot be parsed is not reported as a failure: it leaves the squad empty, just
  // like a reply without one.
  auto reply = QamJson::Read<QamSquadClient::SquadResponse>(request->text()).record;
  if (reply) out.squad = std::move(reply->squad);
  co_return out;
}

}  // namespace

std::vector<QamSquadClient::SquadMember> QamSquadClient::MembersOf(const SquadInfo& squad) {
  // The stamping works on a copy, so the squad passed in stays as parsed. A squad_id the server
  // sent with a member is overwritten.
  std::vector<SquadMember> members = squad.members.value_or(std::vector<SquadMember>{});
  for (auto& member : members) member.squad_id = squad.id;
  return members;
}

engine::Routine QamSquadClient::UpsertDirectory(std::string displayName, std::string characterId, QamDone done) {
  ProfileBody body;
  // Blankness is tested first, so a name of spaces becomes "Player" instead of being trimmed to
  // nothing.
  body.display_name = engine::IsBlank(displayName) ? "Player" : engine::Trim(displayName);
  body.character_id = engine::IsBlank(characterId) ? std::string(QamGameSession::DefaultCharacterId)
                                                    : engine::Trim(characterId);
  co_await PostAndFinish("/me/profile", QamJson::Write(body), std::move(done));
}

engine::Routine QamSquadClient::FindPlayerByName(std::optional<std::string> name,
                                                 std::function<void(const std::optional<DirectoryPlayer>&)> found,
                                                 Failed failed) {
  // failed can be given away here: once the transfer has succeeded, the answer goes to found, with
  // or without a player.
  QamDone onFailure = QamReply::FailureOnly(std::move(failed));
  auto request =
      co_await QamReply::Exchange("/friends", "", "", std::move(onFailure), RequestFailed);
  if (!request) co_return;
  // Only the wanted name is trimmed; the friends' names are compared as the server sent them.
  const std::string wanted = engine::Trim(name.value_or(""));
  std::optional<DirectoryPlayer> player;
  auto reply = QamJson::Read<FriendsResponse>(request->text()).record;
  if (reply && reply->friends) {
    for (const auto& entry : *reply->friends) {
      // The first match in reply order wins, so an earlier friend's display name beats a later
      // friend's username.
      if (engine::EqualsIgnoreCase(entry.username, wanted) || engine::EqualsIgnoreCase(entry.display_name, wanted)) {
        player = DirectoryPlayer{entry.user_id,      entry.username, entry.display_name,
                                 entry.character_id, entry.state,    entry.online};
        break;
      }
    }
  }
  if (found) found(player);
}

engine::Routine QamSquadClient::CreateSquad(std::function<void(const std::string&)> created, Failed failed) {
  // failed is copied, not moved, because it is called again below when the transfer worked but
  // brought no usable squad id.
  QamDone onFailure = QamReply::FailureOnly(failed);
  auto request =
      co_await QamReply::Exchange("/squads", "POST", "{}", std::move(onFailure), RequestFailed);
  if (!request) co_return;
  auto reply = QamJson::Read<SquadResponse>(request->text()).record;
  if (reply && reply->squad && !engine::IsBlank(reply->squad->id)) {
    if (created) created(reply->squad->id);
  } else if (failed) {
    failed(std::string(SquadResponseInvalid));
  }
}

engine::Routine QamSquadClient::Invite(std::string /*squadId*/, std::string inviteeUserId, QamDone done) {
  FriendBody body;
  body.friend_id = std::move(inviteeUserId);
  co_await PostAndFinish("/squads/invite", QamJson::Write(body), std::move(done));
}

engine::Routine QamSquadClient::GetPendingInvites(std::function<void(const std::vector<SquadInvite>&)> done,
                                                  Failed failed) {
  QamDone onFailure = QamReply::FailureOnly(std::move(failed));
  auto request = co_await QamReply::Exchange("/squads/invites", "", "", std::move(onFailure),
                                             RequestFailed);
  if (!request) co_return;
  auto reply = QamJson::Read<InvitesResponse>(request->text()).record;
  // A reply that cannot be parsed also gives the empty list, so done cannot tell it from having no
  // invites.
  if (done) done(reply && reply->invites ? *reply->invites : std::vector<SquadInvite>{});
}

engine::Routine QamSquadClient::RespondToInvite(std::optional<SquadInvite> invite, bool accept, QamDone done) {
  // This comes before the exchange, so a missing invite is reported even without a session, and
  // invite is dereferenced only past this point.
  if (!invite) {
    QamReply::Finish(done, false, std::string(InviteMissing));
    co_return;
  }
  // Escaping keeps the id within one path segment: "inv 1/2" is sent as
  // "/squads/invites/inv%201%2F2/accept".
  const std::string path =
      "/squads/invites/" + engine::Uri::EscapeDataString(invite->id) + (accept ? "/accept" : "/decline");
  co_await PostAndFinish(path, "{}", std::move(done));
}

engine::Routine QamSquadClient::SetReady(std::string /*squadId*/, bool ready, QamDone done) {
  ReadyBody body;
  body.ready = ready;
  co_await PostAndFinish("/squads/ready", QamJson::Write(body), std::move(done));
}

engine::Routine QamSquadClient::GetMembers(std::string /*squadId*/, MembersDone done, Failed failed) {
  const CurrentSquad current = co_await LoadSquad(std::move(failed));
  if (!current.sent) co_return;
  if (done) done(current.squad ? MembersOf(*current.squad) : std::vector<SquadMember>{});
}

engine::Routine QamSquadClient::LoadCurrent(
    std::function<void(const std::string& squadId, bool isLeader, const std::vector<SquadMember>&)> done,
    Failed failed) {
  const CurrentSquad current = co_await LoadSquad(std::move(failed));
  if (!current.sent || !done) co_return;
  if (!current.squad) {
    done("", false, {});
    co_return;
  }
  // The user id is read after the reply has arrived, from the session as it is then. Case is
  // ignored, so a leader "USER-5" matches the user "user-5".
  const bool leader = engine::EqualsIgnoreCase(current.squad->leader_user_id, QamGameSession::UserId());
  // The callback gets references to data of this coroutine, so it must copy what it wants to keep.
  done(current.squad->id, leader, MembersOf(*current.squad));
}

engine::Routine QamSquadClient::LeaveSquad(std::string /*squadId*/, QamDone done) {
  co_await PostAndFinish("/squads/leave", "{}", std::move(done));
}

}  // namespace Zor::Backend
